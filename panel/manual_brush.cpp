/*
 * Carries the retouch brush from its palette to the finished stroke. FormCreate wires the sliders
 * and gives the main window hooks, through which pointer, wheel and zoom events come back here. A
 * stroke runs as begin, stamps, end: the begin keeps a copy of the result and makes a mask, stamps
 * mark both picture and mask, and the end removes the marks, renders the effect on the masked
 * region and blends it in. strokeStarted_ guards that order, and closing the palette midway
 * restores the copy. The effect panel's button switches brush mode and its CreateCursor builds the
 * matching pointer.
 */
#include "panel/manual_brush.h"

#include <algorithm>

#include "imaging/resample.h"
#include "panel/effect_panel.h"
#include "panel/panel_effects.h"
#include "platform/graphics/canvas.h"

namespace {

constexpr int kBrushCursorSlot = 2;
constexpr int kHandCursorSlot = 3;

// The effect whose region renders clears its own mark at once; the others
// keep the preview and the run away until the next idle moment.

}  // namespace

// The limits apply before the doubling, so the side can reach 502. At zoom 100 and size 99, 9900 /
// 120 gives 82 in integers, so the side is 83, or 166 doubled; at size 5 the quotient 4 is raised
// to 16 and the side is 17.
int BrushCursorSide(int zoom, int size, bool doubled) {
  const int d = std::clamp(zoom * size / 120, 16, 250);
  return (d + 1) * (doubled ? 2 : 1);
}

TBitmap BrushCursorPicture(int side) {
  // Drawn as a colour and a mask picture: where the mask is black the
  // colour shows, where it is white the screen does.
  TBitmap colour(side, side), mask(side, side);
  colour.Fill(clBlack);
  mask.Fill(clWhite);
  const int c = side / 2;
  // Both pictures get the same shapes. In the mask the rings and the cross are all black, which
  // marks their pixels as shown; in the colour picture just the outer ring is white.
  for (TBitmap* b : {&colour, &mask}) {
    TCanvas& canvas = b->Canvas();
    canvas.Brush.Style = bsClear;
    canvas.Pen.Color = b == &colour ? clWhite : clBlack;
    canvas.Ellipse(0, 0, side, side);
    canvas.Pen.Color = clBlack;
    canvas.Ellipse(1, 1, side - 1, side - 1);
    canvas.MoveTo(c, c - 3);
    canvas.LineTo(c, c + 4);
    canvas.MoveTo(c - 3, c);
    canvas.LineTo(c + 4, c);
  }
  TBitmap cursor(side, side, pf32bit);
  cursor.SetAlphaFormat(afDefined);
  for (int y = 0; y < side; ++y) {
    const uint8_t* cp = colour.ScanLine(y);
    const uint8_t* mp = mask.ScanLine(y);
    uint8_t* out = cursor.ScanLine(y);
    // The steps of 3 and 4 bytes match the colour and mask pictures and the 32-bit cursor. One
    // mask channel is enough to test because the mask holds only black and white.
    for (int x = 0; x < side; ++x, cp += 3, mp += 3, out += 4) {
      const bool shown = mp[0] == 0;
      for (int k = 0; k < 3; ++k) out[k] = shown ? cp[k] : 0;
      out[3] = shown ? 255 : 0;
    }
  }
  return cursor;
}

// ------------------------------------------------------------- the palette

TForm13::TForm13(PanelHost& program) : TForm("Form13"), program_(program) {
  SetCaption("Retouch brush");
  SetBorderStyle(bsSingle);
  SetClientWidth(259);
  SetClientHeight(283);
  SetColor(RGB(64, 64, 64));
  ShowInTaskbar = false;
  // The palette takes the focus when it shows: the main window's command
  // keys (Ctrl+Z after a stroke, R, F12, ...) act from it too.
  KeyPreview = true;
  // A key the main window accepts is set to 0, so the focused control does not act on it as well.
  OnKeyDown = [this](TKey& key, TShiftState shift) {
    if (program_.MainWindow().PassShortCut(key, shift)) key = 0;
  };
  Shape1.SetBounds(26, 7, 202, 202);
  Shape1.SetBrushColor(clWhite);
  Image1.SetBounds(27, 8, 200, 200);
  Image1.SetPicture(TBitmap(200, 200));
  Image4.SetBounds(0, 400, 200, 200);
  Image4.SetPicture(program_.Artwork().Get(Artwork::RetouchBrush));
  Image4.Hide();
  TBitmap& icons = program_.Artwork().Get(Artwork::RetouchIcons);
  for (int n = 0; n < 2; ++n) {
    TImage& icon = n == 0 ? Image2 : Image3;
    TBitmap cell(24, 24);
    // The icons lie side by side in one strip, 24 pixels each: cell 0 goes to Image2 beside the
    // size slider, cell 1 to Image3 beside the strength slider.
    cell.Canvas().CopyRect(Rect(0, 0, 24, 24), icons.Canvas(), Bounds(24 * n, 0, 24, 24));
    icon.SetBounds(8, 220 + 32 * n, 24, 24);
    icon.SetPicture(std::move(cell));
  }
  const auto slider = [](TTrackBar& bar, int top, int min, int max, int position) {
    bar.SetBounds(36, top, 160, 28);
    bar.SetRange(min, max);
    bar.SetPosition(position);
    bar.Frequency = 10;
    bar.SetCursor(crHandPoint);
  };
  // OnChange is attached later, in FormCreate, so these positions draw no preview yet. The limit
  // of 199 keeps the largest tip inside the 200 x 200 preview.
  slider(TrackBar1, 218, 5, 199, 99);
  slider(TrackBar2, 250, 5, 100, 100);
  CheckBox1.SetCaption("X 2");
  CheckBox1.SetBounds(204, 224, 50, 17);
  TFont light;
  light.Name = "Arial";
  light.Height = -12;
  light.Color = clWhite;
  CheckBox1.SetFont(light);
  Button1.SetCaption("Dummy");
  Button1.SetBounds(0, 320, 75, 25);
  Button2.SetBounds(80, 320, 75, 25);

  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](TCloseAction&) { FormClose(); };
  OnHide = [this] { program_.MainWindow().BrushStroke().PaletteVisible = false; };
  OnMouseWheel = [this](int delta, TShiftState, bool& handled) {
    FormMouseWheel(delta);
    handled = true;
  };
}

void TForm13::FormCreate() {
  FirstRun = false;
  TrackBar1.OnChange = [this] { TrackBar1Change(); };
  // Strength shares the size handler because the preview shows the tip lightened by it.
  TrackBar2.OnChange = [this] { TrackBar1Change(); };
  for (TTrackBar* slider : {&TrackBar1, &TrackBar2})
    slider->OnMouseUp = [this](TMouseButton, TShiftState, int, int) { TBMouseUp(); };
  TrackBar1.OnEnter = [this] { TrackBar1Enter(); };
  TrackBar2.OnEnter = [this] { TrackBar2Enter(); };
  CheckBox1.OnClick = [this] { CheckBox1Click(); };

  // The result pane's pointer reaches the stroke through the main window's
  // hooks, and the main window's wheel and zoom the size and the cursor.
  BrushHooks& hooks = program_.MainWindow().BrushStroke();
  // The hooks capture this palette, so it must exist for as long as the main window may call them.
  hooks.Begin = [this] { BeginBrushStroke(); };
  hooks.Stamp = [this](int x, int y) { StampBrushStroke(x, y); };
  hooks.End = [this](int x, int y) { EndBrushStroke(x, y); };
  hooks.ClosePalette = [this] { Close(); };
  hooks.Size = [this] { return TrackBar1.Position(); };
  hooks.SetSize = [this](int size) { TrackBar1.SetPosition(size); };
  hooks.ReleaseMask = [this] { ManualBrushMask = BrushMask(); };
  hooks.RebuildCursor = [this] {
    if (TForm4* panel = program_.Form4Ptr()) panel->CreateCursor();
  };
}

void TForm13::FormShow() {
  MainWindowLink& main = program_.MainWindow();
  main.BrushStroke().PaletteVisible = true;
  // FirstRun turns true once the first show is done. Later shows stop here, so the palette keeps
  // its place and the cursor is not rebuilt; Button4Click does that itself.
  if (FirstRun) return;
  const TPoint origin = main.MainWindowOrigin();
  SetBounds(origin.X + 25, origin.Y + 140, Width(), Height());
  TrackBar1Change();
  FirstRun = true;
  Button1.SetFocus();
  TApplication& app = program_.App;
  app.NormalizeTopMosts();
  SetFormStyle(fsStayOnTop);
  app.RestoreTopMosts();
}

void TForm13::FormClose() {
  MainWindowLink& main = program_.MainWindow();
  // A stroke cut short leaves no marks behind.
  if (strokeStarted_) PutBackUnmarked();
  // Cleared so that a release arriving after the close does nothing in EndBrushStroke.
  strokeStarted_ = false;
  main.SetBrushMode(false);
  main.BrushStroke().PaletteVisible = false;
  ManualBrushMask = BrushMask();
  BrushTipBitmap = TBitmap();
  // Asks a render still under way to stop, since its brush mode has ended.
  program_.Context().SetStopRequested(true);
  program_.App.Screen().Cursors.erase(kBrushCursorSlot);
  main.SetResultCursor(kHandCursorSlot);
  if (TForm4* panel = program_.Form4Ptr()) panel->Show();
}

// Switches the pane to the hand before rebuilding the cursor, so CreateCursor skips its own switch
// and the new shape appears once, at the last line.
void TForm13::TrackBar1Change() {
  MainWindowLink& main = program_.MainWindow();
  program_.App.Screen().Cursors.erase(kBrushCursorSlot);
  main.SetResultCursor(kHandCursorSlot);
  const int size = TrackBar1.Position();
  TBitmap tip(size, size);
  ResampleBilinear16(Image4.Picture(), tip);
  if (TForm4* panel = program_.Form4Ptr()) panel->CreateCursor();
  LightenByStrength(tip, TrackBar2.Position());
  TCanvas& canvas = Image1.Canvas();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = clWhite;
  canvas.FillRect(Rect(0, 0, 200, 200));
  // Centres the tip: size 99 starts at 100 - 49 = 51 and ends at 149.
  canvas.Draw(100 - size / 2, 100 - size / 2, tip);
  Image1.PictureChanged();
  main.SetResultCursor(kBrushCursorSlot);
}

// Turning the wheel up shrinks the brush and turning it down enlarges it, by 5 at a time. Near the
// ends the step is cut short: 7 goes to 5, and 197 to 199.
void TForm13::FormMouseWheel(int wheelDelta) {
  if (wheelDelta > 0)
    TrackBar1.SetPosition(std::max(TrackBar1.Position() - 5, 5));
  else if (wheelDelta < 0)
    TrackBar1.SetPosition(std::min(TrackBar1.Position() + 5, 199));
}

// The preview stays as it is, since it shows the tip undoubled. The box changes the cursor now and
// the tip side at the next BeginBrushStroke.
void TForm13::CheckBox1Click() {
  MainWindowLink& main = program_.MainWindow();
  TrackBar1.SetFocus();
  program_.App.Screen().Cursors.erase(kBrushCursorSlot);
  main.SetResultCursor(kHandCursorSlot);
  if (TForm4* panel = program_.Form4Ptr()) panel->CreateCursor();
  main.SetResultCursor(kBrushCursorSlot);
}

void TForm13::TBMouseUp() { Button1.SetFocus(); }
void TForm13::TrackBar1Enter() { Button2.SetFocus(); }
void TForm13::TrackBar2Enter() { Button2.SetFocus(); }

// ---------------------------------------------------------------- strokes

void TForm13::BeginBrushStroke() {
  // A second button pressed during a stroke does not start another: the
  // copy without marks must stay the one taken before the first stamp.
  if (strokeStarted_) return;
  const TBitmap& result = program_.MainWindow().ResultPicture();
  // With no result picture no stroke starts, so the stamps and the release that follow return at
  // once.
  if (result.Empty()) return;
  // The mask has one position for each result pixel, so stamps and blending use result coordinates
  // directly.
  ManualBrushMask = BrushMask(result.Width(), result.Height());
  const int side = BrushTipSide(TrackBar1.Position(), CheckBox1.Checked());
  BrushTipBitmap = TBitmap(side, side);
  ResampleBilinear16(Image4.Picture(), BrushTipBitmap);
  unmarked_ = result;
  strokeStarted_ = true;
}

void TForm13::StampBrushStroke(int x, int y) {
  // Only within a stroke whose press was taken: a press refused while
  // something rendered leaves its drag without a tip.
  if (!strokeStarted_) return;
  RunState& run = program_.Run;
  run.Busy = true;
  StampAt(x, y);
  run.Busy = false;
}

// Stamps a copy of the region under the tip and draws it back, while StampBrushMask records the
// same stamp in the mask. A 99-pixel tip at x = 200 starts at 151; near the left or top edge the
// start goes negative, as at x = 10, where it is -39.
void TForm13::StampAt(int x, int y) {
  MainWindowLink& main = program_.MainWindow();
  TBitmap& result = main.EditableResult();
  const int w = BrushTipBitmap.Width(), h = BrushTipBitmap.Height();
  const int left = x - w / 2, top = y - h / 2;
  TBitmap patch = CopyRegion(result, Bounds(left, top, w, h));
  StampBrushMask(patch, BrushTipBitmap, ManualBrushMask, left, top, TrackBar2.Position());
  result.Canvas().Draw(left, top, patch);
  main.ResultPictureChanged();
}

void TForm13::PutBackUnmarked() {
  MainWindowLink& main = program_.MainWindow();
  TBitmap& result = main.EditableResult();
  // If the result has changed size since the press, the copy no longer fits and is left out.
  if (unmarked_.Width() == result.Width() && unmarked_.Height() == result.Height()) result.Assign(unmarked_);
  main.ResultPictureChanged();
}

void TForm13::EndBrushStroke(int x, int y) {
  if (!strokeStarted_) return;
  // Cleared before rendering, so a FormClose from here on does not put the old copy back over the
  // new result.
  strokeStarted_ = false;
  MainWindowLink& main = program_.MainWindow();
  TForm4* panel = program_.Form4Ptr();
  RenderContext& ctx = program_.Context();
  const int effect = ctx.CurrentEffect();
  if (panel) panel->RenderingEffect = effect;
  ctx.SetBusy(true);
  const TSize resultPane = main.ResultPaneSize(), sourcePane = main.SourcePaneSize();
  // The result may carry a frame around the source. This offset is the source's place inside it
  // and is subtracted below: with an offset of 20, result column 150 is source column 130.
  const TPoint offset = FramedResultOffset(resultPane.cx, resultPane.cy, sourcePane.cx, sourcePane.cy, main.Zoom());
  // The release point gets a stamp too, so a click without a drag still marks the mask.
  StampAt(x, y);
  const std::optional<TRect> box = StrokeBounds(ManualBrushMask);
  // The marks must be gone before the result is read below, or they would be blended into the
  // finished picture.
  PutBackUnmarked();
  if (!box) {
    // Released with the whole tip off the picture: nothing to paint.
    ctx.SetBusy(false);
    if (panel) panel->RenderingEffect = 0;
    BrushTipBitmap = TBitmap();
    return;
  }
  const TRect region = *box;
  TBitmap& result = main.EditableResult();
  TBitmap src = CopyRegion(main.SourcePicture(), Rect(region.Left - offset.X, region.Top - offset.Y,
                                                      region.Right - offset.X, region.Bottom - offset.Y));
  // The merge blends the source into the result's pixels.
  const bool merge = panel_effects::NeedsEqualSizes(effect);
  TBitmap dst = merge ? CopyRegion(result, region) : src;
  if (panel) panel->Hide();
  main.ProcessManualBrush(src, dst);
  if (panel) main.ShowStatus(panel->Edit1.Text() + "   ");
  TBitmap old = CopyRegion(result, region);
  // The region's corner lines the cut-out up with the full-size mask, which decides how much of
  // the rendered pixels replaces the old ones.
  BlendThroughMask(old, dst, ManualBrushMask, region.Left, region.Top);
  result.Canvas().Draw(region.Left, region.Top, old);
  main.ResultDrawn();
  ctx.SetBusy(false);
  ManualBrushMask.Reset();
  // Other effects leave RenderingEffect set to their number here; the merge resets it at once.
  if (merge) {
    ctx.SetBusy(false);
    if (panel) panel->RenderingEffect = 0;
  }
  // Recorded after the blend, once for the whole stroke, however many stamps it had.
  main.RecordSnapshot(2);
  if (Visible()) SetFocusForm();
  BrushTipBitmap = TBitmap();
}

// ------------------------------------------------------ the effect panel

void TForm4::Button4Click() {
  MainWindowLink& main = program_.MainWindow();
  TForm13* palette = program_.Form13Ptr();
  if (!palette) return;
  if (!main.BrushMode()) {
    palette->Show();
    // FormClose erases the cursor slot and a repeated show does not refill it, so the cursor is
    // built here before it is selected.
    CreateCursor();
    main.SetResultCursor(kBrushCursorSlot);
    main.SetBrushMode(true);
    palette->ManualBrushMask = BrushMask(main.ResultPicture().Width(), main.ResultPicture().Height());
    main.RecordSnapshot(2);
  } else {
    main.SetBrushMode(false);
    palette->ManualBrushMask = BrushMask();
    program_.App.Screen().Cursors.erase(kBrushCursorSlot);
    // Closing runs FormClose, which also restores a stroke cut short and shows the effect panel
    // again.
    palette->Close();
    main.SetResultCursor(kHandCursorSlot);
  }
}

// Depends on the zoom, the brush size and the doubling, so it must run again after a change to any
// of them; the RebuildCursor hook lets the main window ask for that.
void TForm4::CreateCursor() {
  const TForm13* palette = program_.Form13Ptr();
  if (!palette) return;
  MainWindowLink& main = program_.MainWindow();
  const int side = BrushCursorSide(main.Zoom(), palette->TrackBar1.Position(), palette->CheckBox1.Checked());
  program_.App.Screen().Cursors[kBrushCursorSlot] = BrushCursorPicture(side);
  // The pane shows the new shape at once, as after a move of the pointer.
  if (main.ResultCursor() == kBrushCursorSlot) {
    main.SetResultCursor(kHandCursorSlot);
    main.SetResultCursor(kBrushCursorSlot);
  }
}
