// The main window's view: layout, zoom, bounds, pan and glide, the split
// bar and the painting of the panes with their drop shadows.
#include <algorithm>
#include <cstdlib>
#include <future>
#include <iterator>

#include "app/main_window.h"
#include "app/program.h"
#include "imaging/filters.h"
#include "imaging/tone.h"
#include "imaging/window_artwork.h"
#include "links/window_links.h"
#include "panel/effect_panel.h"
#include "panel/frames_dialog.h"

namespace {

// Keeps one axis of a picture inside its pane (smaller) or over it (larger).
int BoundAxis(int position, int extent, int pane) {
  // A picture of 300 in a pane of 500 may lie from 0 to 200; one of 800 from -300 to 0, which
  // leaves no gap at either side. Equal sizes give 0. The test also keeps the lower limit of clamp
  // from passing the upper one.
  if (extent < pane) return std::clamp(position, 0, pane - extent);
  return std::clamp(position, pane - extent, 0);
}

// Does not check the limits: PanStep and AccelTimerTimer call BoundImages afterwards.
void MoveBy(TImage& image, int dx, int dy) {
  image.SetBounds(image.Left() + dx, image.Top() + dy, image.Width(), image.Height());
}

// Any box other than PaintBox1 counts as the result pane.
TImage& PictureOfPane(TForm1& form, TPaintBox& box) { return &box == &form.PaintBox1 ? form.Image1 : form.Image2; }

// The part of a rectangle inside the bitmap (a picture larger than its
// pane casts its shadow partly outside it).
TRect Clipped(const TBitmap& canvas, const TRect& r) {
  // A rectangle wholly outside comes back with a width or height of zero or less, which the
  // callers test for.
  return Rect(std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, canvas.Width()),
              std::min(r.Bottom, canvas.Height()));
}

// One rectangle of the shadow darkened through a strip bitmap of its size.
void DarkenRect(TBitmap& canvas, const TRect& whole, int percent) {
  const TRect r = Clipped(canvas, whole);
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (w <= 0 || h <= 0) return;
  TBitmap strip(w, h);
  // ChangeBrightness works on a whole bitmap, so the part is copied out, changed and copied back.
  strip.Canvas().CopyRect(Rect(0, 0, w, h), canvas.Canvas(), r);
  ChangeBrightness(strip, percent);
  canvas.Canvas().CopyRect(r, strip.Canvas(), Rect(0, 0, w, h));
}

void BlurRect(TBitmap& canvas, const TRect& whole) {
  const TRect r = Clipped(canvas, whole);
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  if (w <= 0 || h <= 0) return;
  TBitmap band(w, h);
  band.Canvas().CopyRect(Rect(0, 0, w, h), canvas.Canvas(), r);
  // Two passes let a pixel spread up to two pixels. The blur sees just the copied band, so nothing
  // outside it is changed.
  BoxBlur3x3(band);
  BoxBlur3x3(band);
  canvas.Canvas().CopyRect(r, band.Canvas(), Rect(0, 0, w, h));
}

// One pixel larger on each side, which leaves the ring visible around the control.
void Frame(TShape& shape, const TControl& around) {
  shape.SetBounds(around.Left() - 1, around.Top() - 1, around.Width() + 2, around.Height() + 2);
}

}  // namespace

void TForm1::BuildViewControls() {
  TPen frame;
  frame.Color = 12895432;
  for (TShape* shape : {&Shape1, &Shape2, &Shape3, &Shape4}) {
    shape->SetPen(frame);
    shape->SetBrushStyle(bsClear);
    // Behind the panes: only the pixel ring outside them shows, and the
    // pointer reaches the panes.
    shape->SendToBack();
  }
  // The split bar starts at the toolbar's height from the client top, so its
  // upper end lies under the toolbar panel, which must cover it.
  Panel1.BringToFront();
  Image10.Hide();
  Image11.Hide();
  Image6.Hide();
  Image7.Hide();
  Image7.SetStretch(true);
  // At interval 0 the timers rest; the code that needs one sets an interval to start it. The
  // handlers capture this window, so it must outlive them.
  for (TTimer* timer : {&Timer2, &Timer3, &AccelTimer}) timer->SetInterval(0);
  Timer2.SetOnTimer([this] { Timer2Timer(); });
  Timer3.SetOnTimer([this] { Timer3Timer(); });
  AccelTimer.SetOnTimer([this] { AccelTimerTimer(); });
  OnMouseWheel = [this](int delta, TShiftState shift, bool& handled) { FormMouseWheel(delta, shift, handled); };
  OnPaint = [this] { FormPaint(); };
  Label2.OnClick = [this] { Label2Click(); };
  SkinEdit1.OnKeyPress = [this](char& key) { SkinEdit1KeyPress(key); };
  ResizeImage.OnDblClick = [this] { ResizeImageDblClick(); };
  ResizeImage.OnMouseMove = [this](TShiftState shift, int x, int y) { ResizeImageMouseMove(shift, x, y); };
  ResizeImage.OnMouseUp = [this](TMouseButton b, TShiftState shift, int x, int y) {
    ResizeImageMouseUp(b, shift, x, y);
  };
}

void TForm1::LoadWindowArtwork() {
  // Decoded side by side, each on a worker: the two pane backgrounds alone
  // are four million pixels, and the start waits for them.
  constexpr WindowArt kShown[] = {WindowArt::PaneDark,
                                  WindowArt::PaneLight,
                                  WindowArt::SplitBar,
                                  WindowArt::ToolbarIcons,
                                  WindowArt::ToolbarHighlight,
                                  WindowArt::ToolbarIconsLight,
                                  WindowArt::ToolbarHighlightLight,
                                  WindowArt::HandCursor};
  // Slot i holds the picture kShown[i], and load finds its slot by that order.
  std::future<TBitmap> decoding[std::size(kShown)];
  for (size_t i = 0; i < std::size(kShown); ++i)
    decoding[i] = std::async(std::launch::async, [id = kShown[i]] { return LoadWindowArt(id); });
  // A missing picture leaves its control empty: the panes then show the
  // style's colour, the toolbar its panel; the window still works.
  const auto load = [&](WindowArt id) {
    const size_t i = static_cast<size_t>(std::find(std::begin(kShown), std::end(kShown), id) - std::begin(kShown));
    try {
      // An exception thrown on a worker comes out of get() here. A future hands out its result
      // once, so each picture is asked for once below. One that is not in kShown is decoded on the
      // spot.
      return i < std::size(kShown) ? decoding[i].get() : LoadWindowArt(id);
    } catch (const std::exception& e) {
      program_.App.HandleException(e);
      return TBitmap();
    }
  };
  Image10.SetPicture(load(WindowArt::PaneDark));
  Image11.SetPicture(load(WindowArt::PaneLight));
  ResizeImage.SetPicture(load(WindowArt::SplitBar));
  toolbarArt_[0] = {load(WindowArt::ToolbarIcons), load(WindowArt::ToolbarHighlight)};
  toolbarArt_[1] = {load(WindowArt::ToolbarIconsLight), load(WindowArt::ToolbarHighlightLight)};
  ShowToolbarArtwork(false);
  TBitmap hand = load(WindowArt::HandCursor);
  // Slot 3 is the cursor number the panes use; without the picture the slot is left as it was.
  if (!hand.Empty()) program_.App.Screen().Cursors[3] = std::move(hand);
}

void TForm1::ShowToolbarArtwork(bool lightToolbar) {
  const ToolbarArt& art = toolbarArt_[lightToolbar ? 1 : 0];
  // Without a picture the icons keep what they show. Cells 0 to 16 belong to icons 1 to 17, cells
  // 17 and 18 to the two "off" icons.
  if (!art.Icons.Empty()) {
    for (int n = 1; n <= 17; ++n) Icon(n)->SetPicture(ToolbarIconCell(art.Icons, n - 1));
    icon5off.SetPicture(ToolbarIconCell(art.Icons, 17));
    icon6off.SetPicture(ToolbarIconCell(art.Icons, 18));
  }
  highlight.SetPicture(art.Highlight);
}

// ------------------------------------------------------------- layout

void TForm1::FormResize() {
  SetBorderStyle(WindowState() == wsMaximized ? bsSingle : bsSizeable);
  if (Top() < 0) SetTop(0);
  const int cw = ClientWidth(), ch = ClientHeight();
  // Keeps the bar at least 10 pixels from either side of the window: at a client width of 1000 the
  // offset runs from -490 to 490. A positive offset moves the bar to the left.
  SplitOffset = std::min(SplitOffset, cw / 2 - 10);
  SplitOffset = std::max(SplitOffset, 10 - cw / 2);
  const int s = SplitOffset;
  const int bar = ActionMainMenuBar1.Height();
  ResizeImage.SetBounds(cw / 2 - s - 4, Panel1.Height(), ResizeImage.Width(),
                        ch - Panel1.Height() - 10 - Panel2.Height());
  Panel1.SetBounds(4, bar + 4, cw - 9, Panel1.Height());
  const int pw = Panel1.ClientWidth();
  // The icons hang on the right edge and each takes its place from its right neighbour, so the
  // order counts: at an inner width of 900 they lie at 863, 825 and 787.
  icon17.SetLeft(pw - 37);
  icon16.SetLeft(icon17.Left() - 38);
  icon15.SetLeft(icon16.Left() - 38);
  // The short reflections follow the zoom icons at the right.
  reflection2.SetLeft(icon15.Left() - 2);
  Reflection4.SetLeft(icon15.Left());
  Reflection6.SetLeft(icon15.Left() + 1);
  SkinEdit1.SetLeft(icon15.Left() - SkinEdit1.Width() - 24);
  Label2.SetLeft(SkinEdit1.Left());
  const int paneTop = Panel1.Height() + bar + 8;
  const int paneHeight = ch - Panel1.Height() - 21 - Panel2.Height() - bar;
  // At width 1000 and offset 0 the left pane covers 4 to 497 and the right one 503 to 995, which
  // leaves the gap for the bar. The remainder cw % 2 makes up for the half lost in cw / 2, so that
  // the right edge still meets that of Panel1 at odd widths.
  ScrollBox2.SetBounds(cw / 2 - s + 3, paneTop, cw / 2 + s - 8 + cw % 2, paneHeight);
  ScrollBox1.SetBounds(4, paneTop, cw / 2 - s - 7, paneHeight);
  // Needs the new pane sizes, and the lines for Image6 and Image7 below need the picture positions
  // it sets. A resize thereby undoes any panning.
  CenterImages();
  Panel2.SetBounds(4, ScrollBox1.Top() + ScrollBox1.Height() + 5, cw - 9, Panel2.Height());
  // Until the next paint the bar shows the style's colour too.
  PaintSplitBar();
  // The frames copy the final bounds, so they come after the panes and panels are placed.
  Frame(Shape3, ScrollBox1);
  Frame(Shape2, ScrollBox2);
  Frame(Shape1, Panel1);
  Frame(Shape4, Panel2);
  Panel2.Refresh();
  Image6.SetBounds(Image2.Left() + Image2.Width() / 2 - Image6.Width() / 2,
                   Image2.Top() + Image2.Height() / 2 - Image6.Height() / 2, Image6.Width(), Image6.Height());
  Image7.SetBounds(Image2.Left(), Image2.Top(), Image2.Width(), Image2.Height());
  TForm4* window = program_.Form4Ptr();
  if (EffectPanelLink* panel = program_.EffectPanel(); panel && window) {
    try {
      if (window->Width() < 100 && panel->Docked())
        window->SetBounds(Left() + 11, Top() + 106, window->Width(), window->Height());
    } catch (const std::exception&) {
      // The thumbnail stays where it was.
    }
  }
}

void TForm1::CenterImages() {
  // A picture larger than its pane gets a negative corner and shows its middle: 800 in a pane of
  // 500 starts at -150.
  Image1.SetBounds(ScrollBox1.Width() / 2 - Image1.Width() / 2, ScrollBox1.Height() / 2 - Image1.Height() / 2,
                   Image1.Width(), Image1.Height());
  Image2.SetBounds(ScrollBox2.Width() / 2 - Image2.Width() / 2, ScrollBox2.Height() / 2 - Image2.Height() / 2,
                   Image2.Width(), Image2.Height());
  PaintBox2.Repaint();
  PaintBox1.Repaint();
}

void TForm1::BoundImages() {
  // Each picture is held by its own pane, as the split can make the two differ in width.
  const auto bound = [](TImage& image, const TScrollBox& pane) {
    image.SetBounds(BoundAxis(image.Left(), image.Width(), pane.Width()),
                    BoundAxis(image.Top(), image.Height(), pane.Height()), image.Width(), image.Height());
  };
  bound(Image1, ScrollBox1);
  bound(Image2, ScrollBox2);
}

// --------------------------------------------------------------- zoom

void TForm1::writezoomvalue() {
  if (Visible()) Label2.SetCaption(std::to_string(TrackBar3.Position()) + " %");
}

// Sets just the track bar; the resizing is done by its change handler, TrackBar3Change.
void TForm1::SetZoom(int zoom) { TrackBar3.SetPosition(zoom); }

void TForm1::TrackBar3Change() {
  const int z = TrackBar3.Position();
  SkinEdit1.Hide();
  // During a run the pictures keep their size, as the run shows them at natural size; the label
  // and the edit box still follow the track bar.
  if (!program_.Run.Busy) {
    const int oldW1 = Image1.Width(), oldH1 = Image1.Height();
    const int oldW2 = Image2.Width(), oldH2 = Image2.Height();
    for (TImage* image : {&Image1, &Image2}) {
      image->SetAutoSize(false);
      image->SetStretch(true);
    }
    // Always reckoned from the natural size, so rounding does not add up over many zoom steps: 640
    // at 50 percent is 320.
    const int w1 = z * SourceWidth / 100, h1 = z * SourceHeight / 100;
    const int w2 = z * ResultWidth / 100, h2 = z * ResultHeight / 100;
    Label2.SetCaption(std::to_string(z) + " %");
    // Each picture keeps its centre where it was.
    Image1.SetBounds(Image1.Left() - (w1 - oldW1) / 2, Image1.Top() - (h1 - oldH1) / 2, w1, h1);
    // From 400 to 600 wide a picture at 50 moves to -50, and its middle stays at 250. BoundImages
    // may then shift it if a gap would open.
    Image2.SetBounds(Image2.Left() - (w2 - oldW2) / 2, Image2.Top() - (h2 - oldH2) / 2, w2, h2);
    BoundImages();
    PaintBox1.Repaint();
    PaintBox2.Repaint();
  }
  SkinEdit1.SetText(std::to_string(z));
  writezoomvalue();
  if (ManualBrushActive && Brush.RebuildCursor) Brush.RebuildCursor();
}

void TForm1::ShowNaturalSize() {
  // The zoom first: its change handler turns automatic size off again, and
  // the new picture would then be stretched into the old picture's size.
  TrackBar3.SetPosition(100);
  for (TImage* image : {&Image1, &Image2}) {
    // With automatic size on, the controls take the size of their pictures, which TakeNaturalSizes
    // reads later.
    image->SetAutoSize(true);
    image->SetStretch(false);
  }
}

// Belongs after ShowNaturalSize and the change of picture: at any other zoom it would store the
// scaled sizes as natural ones. It ends by turning stretching back on, which the zoom depends on.
void TForm1::TakeNaturalSizes() {
  SourceWidth = Image1.Width();
  SourceHeight = Image1.Height();
  ResultWidth = Image2.Width();
  ResultHeight = Image2.Height();
  for (TImage* image : {&Image1, &Image2}) {
    image->SetAutoSize(false);
    image->SetStretch(true);
  }
}

void TForm1::Timer3Timer() {
  if (program_.Run.Busy) return;
  int z = TrackBar3.Position();
  // The zoom speeds up while the timer runs, through the step count and the zoom itself: at 70
  // with ZoomStep 10, direction 1 gives 70 - 2 - 2 = 66 and direction 3 gives 74.
  if (ZoomDirection == 1)
    z = z - ZoomStep / 5 - z / 35;
  else if (ZoomDirection == 3)
    z = z + ZoomStep / 4 + z / 30;
  ++ZoomStep;
  SetZoom(z);
}

void TForm1::FormMouseWheel(int wheelDelta, TShiftState, bool&) {
  // With the brush active the wheel changes its size instead of the zoom, and the other way round:
  // turning up makes it smaller. The size stays within 5 and 199, so 196 goes to 199 and not 201.
  if (ManualBrushActive) {
    if (!Brush.Size || !Brush.SetSize) return;
    const int size = Brush.Size();
    if (wheelDelta > 0)
      Brush.SetSize(std::max(size - 5, 5));
    else if (wheelDelta < 0)
      Brush.SetSize(std::min(size + 5, 199));
    return;
  }
  if (wheelDelta < 0)
    SetZoom(Zoom() - 5);
  else if (wheelDelta > 0)
    SetZoom(Zoom() + 5);
}

void TForm1::Label2Click() {
  // The edit box is laid over the label it stands in for.
  SkinEdit1.SetBounds(Label2.Left(), Label2.Top(), SkinEdit1.Width(), SkinEdit1.Height());
  SkinEdit1.SetText(std::to_string(Zoom()));
  SkinEdit1.Show();
  SkinEdit1.BringToFront();
  SkinEdit1.SetFocus();
  // Focused edit boxes select their text: what the user types replaces the
  // zoom shown instead of being added to it ("5" and 25 typed made 525).
  SkinEdit1.SelectAll();
}

void TForm1::SkinEdit1KeyPress(char& key) {
  if (key == '\r') {
    // Clearing the key keeps it from reaching the edit box as a character.
    key = 0;
    // Starts from the present zoom, so an empty or non-numeric text changes nothing.
    int v = Zoom();
    const std::string& text = SkinEdit1.Text();
    if (!text.empty() && TForm5::IsNumber(text)) {
      try {
        v = std::stoi(text);
      } catch (const std::exception&) {
        // Too many digits: the zoom stays.
      }
    }
    // A value outside 5 to 1000 is ignored, not moved to the nearest limit, and the box stays open
    // for another try.
    if (v >= 5 && v <= 1000) SetZoom(v);
  } else if (key == 27) {
    key = 0;
    SkinEdit1.Hide();
  }
}

// Drops whatever was typed but not confirmed with Enter, and writes the present zoom back to the
// label.
void TForm1::HideZoomBox() {
  if (SkinEdit1.Visible()) SkinEdit1.Hide();
  writezoomvalue();
}

// ---------------------------------------------------------------- pan

void TForm1::PanStep(int x, int y) {
  // x and y are screen coordinates, as are the last positions stored by the press.
  const int dx = x - LastMouseX, dy = y - LastMouseY;
  MoveBy(Image1, dx, dy);
  MoveBy(Image2, dx, dy);
  // Taken from the pointer's own movement, before BoundImages can cut the pictures' short. Each
  // move overwrites it, so the last one decides whether and how fast the release glides.
  PanVelocityX = 2 * dx;
  PanVelocityY = 2 * dy;
  BoundImages();
  LastMouseX = x;
  LastMouseY = y;
  PaintBox1.Repaint();
  PaintBox2.Repaint();
  Image1.Repaint();
  Image2.Repaint();
}

void TForm1::AccelTimerTimer() {
  // While a button holds the picture or the caption the timer stays armed but moves nothing.
  if (Panning || DraggingCaption) return;
  // The interval goes to 0 at this slow speed, yet the last small step below is still made.
  if (std::abs(PanVelocityX) <= 1 && std::abs(PanVelocityY) <= 1) AccelTimer.SetInterval(0);
  MoveBy(Image1, PanVelocityX, PanVelocityY);
  MoveBy(Image2, PanVelocityX, PanVelocityY);
  BoundImages();
  PaintBox1.Repaint();
  PaintBox2.Repaint();
  program_.App.ProcessMessages();
  // The glide loses 15 percent at each tick, and the division cuts toward zero, so it dies out in
  // both directions: 20, 17, 14, 11, 9, 7, 5, 4, 3, 2, 1, 0. A press handled by ProcessMessages
  // has set the speed to 0, and it stays 0 here.
  PanVelocityX = PanVelocityX * 85 / 100;
  PanVelocityY = PanVelocityY * 85 / 100;
}

// ---------------------------------------------------------- split bar

void TForm1::ResizeImageMouseMove(TShiftState, int x, int) {
  if (!program_.App.Screen().LeftButtonDown) return;
  // Repainting first wipes the guide line of the previous move.
  PaintBox1.Repaint();
  PaintBox2.Repaint();
  // The guide line is drawn over the painted pane: the next paint drops it.
  if (x < 0) {
    // x counts from the bar's left edge, so a negative one lies in the left pane and is measured
    // back from that pane's right edge.
    TCanvas& c = PaintBox1.Canvas();
    c.MoveTo(PaintBox1.Width() + x, 0);
    c.LineTo(PaintBox1.Width() + x, PaintBox1.ClientHeight());
  } else {
    TCanvas& c = PaintBox2.Canvas();
    c.MoveTo(x - 8, 0);
    c.LineTo(x - 8, PaintBox1.ClientHeight());
  }
}

void TForm1::ResizeImageMouseUp(TMouseButton, TShiftState, int x, int) {
  // 10000 is the mark left by a double-click: the release that follows it centres the split
  // instead of reading the pointer.
  if (SplitOffset == 10000)
    SplitOffset = 0;
  else
    SplitOffset = ClientWidth() / 2 - ResizeImage.Left() - x;
  FormResize();
}

void TForm1::ResizeImageDblClick() { SplitOffset = 10000; }

void TForm1::SweepRight() {
  const int half = ClientWidth() / 2;
  // Runs a line across the right pane in steps of 75 pixels before the split itself moves: with
  // half = 500 and offset 0, a goes from 0 down to -6, and each step lies 75 further right. The
  // repaint wipes each line before the next.
  for (int a = SplitOffset / 75; a >= (10 - half) / 75; --a) {
    const int x = PaintBox2.Width() - (half - 10) - 75 * a;
    TCanvas& c = PaintBox2.Canvas();
    for (int line : {x, x - 1}) {
      c.MoveTo(line, 0);
      c.LineTo(line, PaintBox1.ClientHeight());
    }
    PaintBox2.Repaint();
  }
  // The exact end position is set here, since the steps of 75 seldom meet it.
  SplitOffset = 10 - half;
  FormResize();
  program_.App.ProcessMessages();
}

void TForm1::SweepLeft() {
  const int half = ClientWidth() / 2;
  // The mirror of SweepRight in the left pane: with half = 500 and offset 0 the lines lie at 490,
  // 415 and so on down to 40.
  for (int a = SplitOffset / 75; a <= (half - 10) / 75; ++a) {
    const int x = (half - 10) - 75 * a;
    TCanvas& c = PaintBox1.Canvas();
    for (int line : {x, x + 1}) {
      c.MoveTo(line, 0);
      c.LineTo(line, PaintBox1.ClientHeight());
    }
    PaintBox1.Repaint();
  }
  SplitOffset = half - 10;
  FormResize();
  program_.App.ProcessMessages();
}

void TForm1::CentreSplit() {
  SplitOffset = 0;
  FormResize();
}

// ------------------------------------------------------------ painting

TColor TForm1::StyleWindowColour() const {
  // Slate is tested before Carbon, and the last colour serves when neither is checked.
  if (Slate1.Checked) return RGB(226, 232, 228);
  if (Carbon1.Checked) return RGB(48, 51, 56);
  return RGB(32, 32, 34);
}

void TForm1::PaintSplitBar() {
  TBitmap& bar = ResizeImage.Picture();
  // Without the bar's artwork there is no bitmap to colour.
  if (bar.Empty()) return;
  bar.Canvas().Brush.Color = StyleWindowColour();
  bar.Canvas().FillRect(Rect(0, 0, ResizeImage.Width(), 2 * ResizeImage.Height()));
  ResizeImage.PictureChanged();
}

void TForm1::FormPaint() {
  PaintSplitBar();
  writezoomvalue();
}

void TForm1::PaintPane(TPaintBox& box) { PaintPaneOf(box, PictureOfPane(*this, box), &box == &PaintBox1); }

void TForm1::PaintPaneOf(TPaintBox& box, TImage& picture, bool sourcePane) {
  const int w = box.Width(), h = box.Height();
  if (w <= 0 || h <= 0) return;
  // The pane is composed off screen and drawn in one go at the end, so the background does not
  // flash through the shadow.
  TBitmap canvas(w, h);
  const TBitmap& background = (Carbon1.Checked || Obsidian1.Checked) ? Image10.Picture() : Image11.Picture();
  if (background.Empty()) {
    canvas.Fill(StyleWindowColour());
  } else if (background.Width() < w || background.Height() < h) {
    canvas.Canvas().StretchDraw(Rect(0, 0, w, h), background);
  } else {
    // A background larger than the pane is centred and cut at the edges: 2000 wide in a pane of
    // 1000 it starts at -500. It is stretched just when one of its sides is too short.
    canvas.Canvas().Draw((w - background.Width()) / 2, (h - background.Height()) / 2, background);
  }
  const int l = picture.Left(), t = picture.Top();
  const int pw = picture.Width(), ph = picture.Height();
  const int r = l + pw, b = t + ph;
  // No shadow when the picture is hidden, as during some runs, when it covers both the right and
  // the bottom edge of the pane, or while Timer3 is changing the zoom.
  if (picture.Visible() && !(r >= w && b >= h) && !Timer3.Active() && pw > 0 && ph > 0) {
    // The depth shrinks with low pictures: 140 high gives 4, and below 35 it is 0, which leaves a
    // single line.
    const int d = ph > 200 ? 7 : ph / 35;
    for (int c = 0; c <= d; ++c) {
      // In the source pane the shadow's start slants inward by one pixel for every two steps out;
      // in the result pane it is straight.
      const int k = sourcePane ? c / 2 : 0;
      // The row at step c is darkest at the picture, -35, and fades by 5 a step to 0 at step 7. It
      // includes the corner, while the column below stops one pixel short of it, so no pixel is
      // darkened twice.
      DarkenRect(canvas, Rect(l + 2 * d + k, b + c, r + c + 1, b + c + 1), 5 * c - 35);
      DarkenRect(canvas, Rect(r + c, t + 2 * d + k, r + c + 1, b + c), 5 * c - 35);
    }
    // The blur comes after the darkening to soften its steps. At depth 0 both bands are empty and
    // BlurRect returns at once.
    BlurRect(canvas, Rect(l, b, r, b + d));
    BlurRect(canvas, Rect(r, t, r + d, b));
  }
  box.Canvas().Draw(0, 0, canvas);
}
