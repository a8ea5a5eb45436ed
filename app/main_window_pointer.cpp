// The pointer on the picture panes: pan and glide, the crop selection, the
// context menus, the caption drag and the brush calls, the full-screen view.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/full_screen.h"
#include "app/main_window.h"
#include "app/program.h"
#include "imaging/filters.h"
#include "imaging/resample.h"
#include "imaging/tone.h"
#include "links/window_links.h"
#include "panel/effect_panel.h"

namespace {

void MoveBy(TImage& image, int dx, int dy) {
  image.SetBounds(image.Left() + dx, image.Top() + dy, image.Width(), image.Height());
}

}  // namespace

// Pan positions are kept in screen coordinates because the picture moves under the pointer: a
// position relative to the picture would shift with each step of the pan.
TPoint TForm1::ScreenPos(const TControl& control, int x, int y) const { return control.ClientToScreen(TPoint{x, y}); }

// Without an effect panel nothing renders; otherwise any effect number but 0 counts as a running
// preview.
bool TForm1::PreviewRendering() const {
  const EffectPanelLink* panel = program_.EffectPanel();
  return panel && panel->RenderingEffectNumber() != 0;
}

// Takes picture pixels, so callers divide the zoom out first. All four edges count as inside, and
// a missing callback or an empty box is no hit.
bool TForm1::CaptionHit(int px, int py) const {
  if (!CaptionDrag.Box) return false;
  const std::optional<TRect> box = CaptionDrag.Box();
  if (!box) return false;
  return px >= box->Left && px <= box->Right && py >= box->Top && py <= box->Bottom;
}

// ----------------------------------------------------------- source pane

void TForm1::Image1MouseDown(TMouseButton button, TShiftState, int x, int y) {
  if (FullScreenShown) return;
  // In crop mode a press goes to the selection alone and cannot start a pan.
  if (CropMode) {
    CropPress(Image1, x, y);
    return;
  }
  // Any button stops a glide, since AccelTimerTimer switches itself off once it finds both
  // velocities at 0, but just the left one starts a pan.
  if (button == mbLeft) Panning = true;
  PanVelocityX = PanVelocityY = 0;
  const TPoint p = ScreenPos(Image1, x, y);
  LastMouseX = p.X;
  LastMouseY = p.Y;
  if (button == mbRight && !program_.Run.Busy) PopupActionBar1.Popup(p.X, p.Y);
}

void TForm1::Image1MouseMove(TShiftState, int x, int y) {
  if (program_.Run.Finalizing) return;
  // RubberBandStep ignores the call when the selection was begun on the other pane.
  if (CropMode && CropSelecting) RubberBandStep(Image1, ScrollBox1, x, y);
  if (Panning) {
    const TPoint p = ScreenPos(Image1, x, y);
    PanStep(p.X, p.Y);
  }
}

void TForm1::Image1MouseUp(TMouseButton, TShiftState, int x, int y) {
  if (CropMode) {
    CropEnd(Image1, x, y);
    return;
  }
  Panning = false;
  // PanStep stores twice the last step, so the glide needs a last move of at least 6 pixels on
  // both axes: 6 gives 12 and passes, 5 gives 10 and does not. Setting the interval is what starts
  // the timer.
  if (std::abs(PanVelocityX) > 10 && std::abs(PanVelocityY) > 10) AccelTimer.SetInterval(100);
}

// ----------------------------------------------------------- result pane

void TForm1::Image2MouseDown(TMouseButton button, TShiftState, int x, int y) {
  if (FullScreenShown) return;
  Image2.SetShowHint(false);
  ResultHintEnabled = false;
  // The zoom is a percentage and x and y count from the picture's own corner: at zoom 200 the
  // position 301 is picture pixel 150, the half being cut off.
  const int z = Zoom();
  const int px = x * 100 / z, py = y * 100 / z;
  // This comes before the Busy test below, so panning and dragging the caption still work during a
  // run, while the brush, the crop and the menu do not.
  if (button == mbLeft && !ManualBrushActive && !CropMode) {
    Panning = true;
    PanVelocityX = PanVelocityY = 0;
    const TPoint p = ScreenPos(Image2, x, y);
    LastMouseX = p.X;
    LastMouseY = p.Y;
    // A press on the caption turns the pan just begun into a caption drag, so the two flags are
    // not both set when the press ends.
    if (CaptionHit(px, py)) {
      Panning = false;
      DraggingCaption = true;
      if (CaptionDrag.BeginDrag) CaptionDrag.BeginDrag();
    }
  }
  if (program_.Run.Busy || PreviewRendering()) return;
  if (ManualBrushActive) {
    LiftCaption();
    if (Brush.Begin) Brush.Begin();
  } else if (CropMode) {
    CropPress(Image2, x, y);
  } else if (button == mbRight) {
    const TPoint p = ScreenPos(Image2, x, y);
    PopupActionBar2.Popup(p.X, p.Y);
  }
}

void TForm1::Image2MouseMove(TShiftState shift, int x, int y) {
  if (program_.Run.Finalizing) return;
  Image2.SetShowHint(!program_.Run.Busy && ResultHintEnabled);
  const int z = Zoom();
  const int px = x * 100 / z, py = y * 100 / z;
  // The caption drag is handled first and leaves the method, so neither a pan nor the brush reacts
  // to the same move.
  if (DraggingCaption) {
    if (CaptionDrag.Box && CaptionDrag.MoveTo) {
      if (const std::optional<TRect> box = CaptionDrag.Box()) {
        // The box is placed with its middle at the pointer: a box 40 wide and 10 high with the
        // pointer at 100, 50 gets the corner 80, 45.
        CaptionDrag.MoveTo(px - (box->Right - box->Left) / 2, py - (box->Bottom - box->Top) / 2);
      }
    }
    EdgeScrollStep(Image2, ScrollBox2, x, y);
    ScrollBox1.Repaint();
    return;
  }
  if (Panning) {
    const TPoint p = ScreenPos(Image2, x, y);
    PanStep(p.X, p.Y);
    return;
  }
  if (program_.Run.Busy || PreviewRendering()) return;
  if (ManualBrushActive) {
    // The stamp is given picture pixels and needs the left button held, while the edge scroll
    // below takes the control's own coordinates and follows each move.
    if ((shift & ssLeft) && Brush.Stamp) Brush.Stamp(px, py);
    BrushEdgeScroll(x, y);
  } else if (CropMode && CropSelecting) {
    RubberBandStep(Image2, ScrollBox2, x, y);
  } else if (!CropMode) {
    // Cursor 3 is the hand that LoadWindowArtwork puts into that slot.
    Image2.SetCursor(CaptionHit(px, py) ? crSizeAll : 3);
  }
}

void TForm1::Image2MouseUp(TMouseButton, TShiftState, int x, int y) {
  // Both flags fall before the Busy test, so a release during a run still ends the drag.
  Panning = false;
  DraggingCaption = false;
  if (program_.Run.Busy || PreviewRendering()) {
    // A selection never crops while something runs: the picture is
    // restored and the mode ends.
    if (CropMode) CancelCrop();
    return;
  }
  const int z = Zoom();
  if (ManualBrushActive) {
    if (Brush.End) Brush.End(x * 100 / z, y * 100 / z);
  } else if (CropMode) {
    // The glide below is the last choice: a release that ends a brush stroke or a selection does
    // not start it. Here 4 pixels on both axes are enough, as 8 is above 7.
    CropEnd(Image2, x, y);
  } else if (std::abs(PanVelocityX) > 7 && std::abs(PanVelocityY) > 7) {
    AccelTimer.SetInterval(100);
  }
}

void TForm1::Image2MouseEnter() { HideZoomBox(); }

void TForm1::PaintBox1MouseEnter() {
  HideZoomBox();
  highlight.Hide();
}

void TForm1::PaintBox2MouseEnter() {
  HideZoomBox();
  highlight.Hide();
}

// Moves both pictures by 4 pixels when the pointer is within 10 pixels of
// the pane's edge and the picture reaches beyond it.
void TForm1::EdgeScrollStep(TImage& picture, TScrollBox& pane, int x, int y) {
  // Adding the picture's corner turns the position into one relative to the pane. With the picture
  // at -50, x = 55 is 5 pixels from the pane's left edge, so the pictures move 4 to the right.
  const int sx = picture.Left() + x, sy = picture.Top() + y;
  const int bw = pane.Width(), bh = pane.Height();
  int dx = 0, dy = 0;
  if (sx < 10 && picture.Left() < 0) dx += 4;
  if (sx > bw - 10 && picture.Left() > bw - picture.Width()) dx -= 4;
  if (sy < 10 && picture.Top() < 0) dy += 4;
  if (sy > bh - 10 && picture.Top() > bh - picture.Height()) dy -= 4;
  if (dx == 0 && dy == 0) return;
  // Both move by the same amount, so the two panes keep showing matching parts.
  MoveBy(Image1, dx, dy);
  MoveBy(Image2, dx, dy);
}

void TForm1::BrushEdgeScroll(int x, int y) {
  const int sx = Image2.Left() + x, sy = Image2.Top() + y;
  const int bw = ScrollBox2.Width(), bh = ScrollBox2.Height();
  int left = Image2.Left(), top = Image2.Top();
  // The step grows with the depth inside the 50 pixel margin: at 20 pixels from the top it is 30 /
  // 3 + 1 = 11. The bottom and right sides mirror this, and a side scrolls just while the picture
  // reaches beyond it.
  if (sy < 50 && top < 0) top += (50 - sy) / 3 + 1;
  if (sx < 50 && left < 0) left += (50 - sx) / 3 + 1;
  if (sy > bh - 50 && top + Image2.Height() > bh) top -= std::abs((bh - sy - 50) / 3) + 1;
  if (sx > bw - 50 && left + Image2.Width() > bw) left -= std::abs((bw - sx - 50) / 3) + 1;
  if (left == Image2.Left() && top == Image2.Top()) return;
  Image2.SetBounds(left, top, Image2.Width(), Image2.Height());
  // The source picture is placed so that its middle has the same position in its pane as the
  // result's has in the other, even when the sizes differ: a result at -20 and 400 wide puts a
  // source 300 wide at 30.
  Image1.SetBounds(Image2.Left() + (Image2.Width() - Image1.Width()) / 2,
                   Image2.Top() + (Image2.Height() - Image1.Height()) / 2, Image1.Width(), Image1.Height());
  ScrollBox1.Repaint();
  ScrollBox2.Repaint();
}

// ------------------------------------------------------------------ crop

void TForm1::CropStart() {
  // Armed during a run, the release of a refused press would clear the
  // run's Busy; a run ends the mode anyway.
  if (program_.Run.Busy) return;
  if (Brush.PaletteVisible && Brush.ClosePalette) Brush.ClosePalette();
  Image1.SetCursor(crCross);
  Image2.SetCursor(crCross);
  CropMode = true;
  program_.Run.Busy = true;  // until the next idle moment
  // RubberBandStep draws the outline on the picture with this dotted pen.
  for (TImage* image : {&Image1, &Image2}) {
    TCanvas& c = image->Canvas();
    c.Pen.Style = psDot;
    c.Pen.Color = clBlack;
    c.Brush.Color = clWhite;
  }
}

void TForm1::CropPress(TImage& picture, int x, int y) {
  // A selection while something runs could shrink a picture a renderer
  // reads; it is refused.
  if (program_.Run.Busy) return;
  // Must come before the copy below, so that CropOriginal holds the picture as this call leaves
  // it.
  if (&picture == &Image2) LiftCaption();
  const int z = Zoom();
  // The start is kept in picture pixels, so it stays on the same spot when the picture is scrolled
  // during the selection.
  CropStartX = x * 100 / z;
  CropStartY = y * 100 / z;
  CropSelecting = true;
  cropPicture_ = &picture;
  // CropOriginal is the unmarked picture that wipes the selection off again; CropHighlight is its
  // brightened copy, which fills the inside of the selection. Both live until CropEnd or
  // CancelCrop.
  CropOriginal.Assign(picture.Picture());
  CropOriginal.SetPixelFormat(pf24bit);
  CropHighlight.Assign(CropOriginal);
  ChangeBrightness(CropHighlight, 55);
  // Relative to the picture here, not to the screen as while panning; RubberBandStep divides the
  // zoom out itself.
  LastMouseX = x;
  LastMouseY = y;
}

void TForm1::RubberBandStep(TImage& pane, TScrollBox& box, int x, int y) {
  // Moves over the pane where the selection did not begin are ignored.
  if (&pane != cropPicture_ || CropOriginal.Empty()) return;
  EdgeScrollStep(pane, box, x, y);
  const int z = Zoom();
  TBitmap& picture = pane.Picture();
  TCanvas& canvas = picture.Canvas();
  const int lx = LastMouseX * 100 / z, ly = LastMouseY * 100 / z;
  {
    const int x1 = std::min(CropStartX, lx), x2 = std::max(CropStartX, lx);
    const int y1 = std::min(CropStartY, ly), y2 = std::max(CropStartY, ly);
    // The old band is wiped one pixel wider on each side because a rectangle excludes its right
    // and bottom edge: for a band from 10 to 50 the outline also lies on column 50, which a copy
    // ending at 50 would leave behind.
    const TRect old = Rect(x1 - 1, y1 - 1, x2 + 1, y2 + 1);
    canvas.CopyRect(old, CropOriginal.Canvas(), old);
  }
  LastMouseX = x;
  LastMouseY = y;
  const int px = x * 100 / z, py = y * 100 / z;
  // The control's size with the zoom divided out limits the band to the picture: 800 pixels at
  // zoom 200 are 400 picture pixels, so the last column is 399.
  const int wp = pane.Width() * 100 / z, hp = pane.Height() * 100 / z;
  const int x1 = std::max(std::min(CropStartX, px), 0), x2 = std::min(std::max(CropStartX, px), wp - 1);
  const int y1 = std::max(std::min(CropStartY, py), 0), y2 = std::min(std::max(CropStartY, py), hp - 1);
  const TRect band = Rect(x1, y1, x2, y2);
  // The brightened part goes in first; the outline drawn afterwards would otherwise be covered by
  // it.
  canvas.CopyRect(band, CropHighlight.Canvas(), band);
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y1);
  canvas.LineTo(x2, y2);
  canvas.LineTo(x1, y2);
  canvas.LineTo(x1, y1);
  pane.PictureChanged();
}

// May be called in any state: Timer1Timer does so before each run. Without a selection there is
// nothing to restore and just the mode, the cursors and the copies are reset. Busy is left to the
// caller.
void TForm1::CancelCrop() {
  if (CropSelecting && cropPicture_ && !CropOriginal.Empty()) {
    cropPicture_->Canvas().Draw(0, 0, CropOriginal);
    cropPicture_->PictureChanged();
  }
  if (CropMode) {
    Image1.SetCursor(3);
    // While the manual brush is active the result pane keeps its cursor.
    if (!ManualBrushActive) Image2.SetCursor(3);
  }
  CropMode = CropSelecting = false;
  cropPicture_ = nullptr;
  CropOriginal = TBitmap();
  CropHighlight = TBitmap();
}

void TForm1::CropEnd(TImage& pane, int x, int y) {
  const bool sourcePane = &pane == &Image1;
  // Has to be read before the flags are cleared further down.
  const bool selected = CropSelecting && cropPicture_ == &pane && !CropOriginal.Empty();
  const int z = Zoom();
  const int px = x * 100 / z, py = y * 100 / z;
  // The end lies one past the released pixel: from 10 to 50 the selection runs from 10 to 51.
  int ex = px + 1, ey = py + 1;
  if (ex < CropStartX) {
    // A drag to the left swaps the ends: pressed at 50 and released at 10, ex is 11, below the
    // start, so ex becomes 50 and the start 9. The 0 limit below catches a start that falls off
    // the picture.
    ex = std::exchange(CropStartX, px - 1);
  }
  if (ey < CropStartY) {
    ey = std::exchange(CropStartY, py - 1);
  }
  CropStartX = std::max(CropStartX, 0);
  CropStartY = std::max(CropStartY, 0);
  ex = std::min(ex, pane.Width() * 100 / z - 1);
  ey = std::min(ey, pane.Height() * 100 / z - 1);
  CropMode = false;
  CropSelecting = false;
  Image1.SetCursor(3);
  if (!ManualBrushActive)
    Image2.SetCursor(3);
  else if (sourcePane)
    Image2.SetCursor(crCross);
  PaintBox1.SetCursor(crDefault);
  PaintBox2.SetCursor(crDefault);
  if (!selected) {
    // The release ends an armed mode whose press was refused or went to
    // the other pane: nothing to ask.
    CancelCrop();
    program_.Run.Busy = false;
    return;
  }
  // A selection on the last column or row comes out empty after the
  // clamping: it is dropped rather than leave an empty picture.
  const bool empty = ex <= CropStartX || ey <= CropStartY;
  // An empty selection keeps this answer and so takes the cancel path without a question.
  int answer = IDCANCEL;
  if (!empty) {
    TApplication& app = program_.App;
    TForm4* panel = program_.Form4Ptr();
    const bool panelShown = panel && panel->Visible();
    if (panelShown) panel->Close();
    if (!sourcePane) app.NormalizeTopMosts();
    answer = app.MessageBox(program_.Strings.CropQuestion, "?",
                            MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND);
    if (!sourcePane) app.RestoreTopMosts();
    if (panelShown) panel->Show();
  }
  // Wipes the band and the brightening off before the cut, which would otherwise keep them in the
  // cropped picture.
  pane.Canvas().Draw(0, 0, CropOriginal);
  CropOriginal = TBitmap();
  CropHighlight = TBitmap();
  cropPicture_ = nullptr;
  if (answer == IDOK) {
    // Remembered because ShowNaturalSize sets the zoom to 100.
    const int zoom = Zoom();
    // The order matters: automatic size must be on while the picture is cut, so that the control
    // takes the new size and TakeNaturalSizes can read it.
    ShowNaturalSize();
    CropBitmap(pane.Picture(), CropStartX, CropStartY, ex, ey);
    pane.PictureChanged();
    TakeNaturalSizes();
    if (sourcePane) StatusLine();
    // TrackBar3Change does not resize the pictures while Busy is set, so it is cleared before the
    // zoom returns.
    program_.Run.Busy = false;
    SetZoom(zoom);
    CenterImages();
    SaveToHistory(sourcePane ? 1 : 2);
    if (sourcePane) {
      const TForm4* window = program_.Form4Ptr();
      if (EffectPanelLink* panel = program_.EffectPanel()) {
        panel->CentrePreviewPan();
        if (window && window->Visible()) panel->ArmPreview(500);
      }
    }
  } else {
    pane.PictureChanged();
  }
  program_.Run.Busy = false;
}

// ----------------------------------------------------------- full screen

TRect TForm1::FullScreenFit(int w, int h, int mw, int mh) {
  // Both sides must be above zero; ShowFullScreen sees to that.
  const double r = static_cast<double>(w) / h;
  const double screen = static_cast<double>(mw) / mh;
  // A picture more than 100 times wider than high (or higher than wide)
  // would get a zero side from the percent arithmetic: keep one pixel.
  const auto byWidth = [&](int width) { return std::max(1, static_cast<int>(std::floor(100 / r)) * width / 100); };
  const auto byHeight = [&](int height) { return std::max(1, static_cast<int>(std::floor(r * 100)) * height / 100); };
  // Nearly equal shapes fill the whole screen and are slightly stretched: on 1920 by 1080 (1.78) a
  // picture of 1600 by 1000 (1.6) does.
  if (std::fabs(screen - r) < 0.2) return Bounds(0, 0, mw, mh);
  // A wide picture first tries the full width: on 1920 by 1080 one of 3000 by 1000 gets 33 percent
  // of 1920, a height of 633, at top 223. One of 1000 by 800 would be 1536 high, so it takes the
  // full height and a width of 1350 at left 285.
  if (w > h) {
    int width = mw, height = byWidth(width);
    if (height <= mh) return Bounds(0, (mh - height) / 2, width, height);
    height = mh;
    width = byHeight(height);
    return Bounds((mw - width) / 2, 0, width, height);
  }
  int height = mh, width = byHeight(height);
  if (width <= mw) return Bounds((mw - width) / 2, 0, width, height);
  width = mw;
  height = byWidth(width);
  return Bounds(0, (mh - height) / 2, width, height);
}

void TForm1::Image1DblClick() { ShowFullScreen(Image1); }

void TForm1::Image2DblClick() {
  if (ManualBrushActive) return;
  ShowFullScreen(Image2);
}

void TForm1::ShowFullScreen(TImage& picture) {
  // Until the return timer fires the panes ignore presses, double-clicks
  // too: the second click of a double-click that closed the view lands on
  // a pane, and opened the view again.
  if (program_.Run.Busy || FullScreenShown) return;
  TApplication& app = program_.App;
  TForm4* panel = program_.Form4Ptr();
  const bool panelShown = panel && panel->Visible();
  // A panel that stays on top would lie over the view; the style is put back after the view
  // closes.
  if (panelShown) panel->SetFormStyle(fsNormal);
  if (&picture == &Image2) {
    Image2.SetShowHint(false);
    ResultHintEnabled = false;
  }
  // The release of the last press may go to the view instead of this window, so any drag ends
  // here.
  Panning = false;
  DraggingCaption = false;
  TForm7& view = program_.Form7();
  view.SetCursor(crDefault);
  app.ProcessMessages();
  const int mw = app.Screen().Width, mh = app.Screen().Height;
  view.SetBounds(0, 0, mw, mh);
  // A picture shown at zero size (zoom 5 on a tiny one) fits by its own size.
  int w = picture.Width(), h = picture.Height();
  if (w <= 0 || h <= 0) {
    w = std::max(picture.Picture().Width(), 1);
    h = std::max(picture.Picture().Height(), 1);
  }
  const TRect fit = FullScreenFit(w, h, mw, mh);
  TBitmap shown(fit.Right - fit.Left, fit.Bottom - fit.Top);
  TBitmap source;
  source.Assign(picture.Picture());
  ResampleBilinear16(source, shown);
  SharpenBitmap(shown);
  // The size is read before the next line moves the bitmap away.
  view.Image1.SetBounds(fit.Left, fit.Top, shown.Width(), shown.Height());
  view.Image1.SetPicture(std::move(shown));
  view.Image1.Show();
  FullScreenShown = true;
  view.SetAlphaBlendValue(255);
  // Returns when the view closes; the lines after it let go of the screen-sized picture.
  // FullScreenShown stays set until Timer2Timer clears it.
  view.ShowModal();
  view.Image1.SetPicture(TBitmap());
  view.Image1.Hide();
  if (panelShown) panel->SetFormStyle(fsStayOnTop);
}

void TForm1::Timer2Timer() {
  // An interval of 0 stops the timer, so it fires once for each time it is armed.
  Timer2.SetInterval(0);
  FullScreenShown = false;
  Panning = false;
  DraggingCaption = false;
}
