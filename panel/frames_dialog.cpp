/*
 * Lets the user pick a picture frame with its colours, margin and spacing, and shows the outcome
 * in a 200 by 200 preview. The control handlers don't draw: they record the choice and arm Timer1,
 * whose tick stops the timer and rebuilds the preview from the current settings, so changes made
 * before the tick share one redraw. The frame type is kept by the main window, the two colours by
 * the effect panel, and the numbers by the spinners and track bars. The same spinners and tint
 * also feed the methods that frame a whole bitmap. The brushstroke preview processes messages
 * while it works, so a tick can re-enter and the dialog can close halfway; previewRunning_ and
 * FramesDialogClosed cover those two cases.
 */
#include "panel/frames_dialog.h"

#include <algorithm>
#include <cmath>

#include "effects/painting/random_strokes.h"
#include "platform/core/arith.h"
#include "platform/ui/text_room.h"

namespace {

constexpr TColor DialogGrey = 0xE0E0E0;
constexpr TColor PreviewGrey = 0x808080;
// Fill colours from this value up get a grey ground in the triptych preview.
constexpr TColor LightFillValue = 10648000;
// OK under the preview, as wide as it.
constexpr int kOkLeft = 114, kOkRight = 314;

}  // namespace

// The spinner number is a place in the table, not an artwork number: 7 gives Frame7 but 8 gives
// Frame10. A number outside 1 to 12 falls back to Frame1.
Artwork RealisticFramePicture(int number) {
  constexpr Artwork table[] = {Artwork::Frame1,  Artwork::Frame2,  Artwork::Frame3,  Artwork::Frame4,
                               Artwork::Frame5,  Artwork::Frame6,  Artwork::Frame7,  Artwork::Frame10,
                               Artwork::Frame11, Artwork::Frame12, Artwork::Frame13, Artwork::Frame14};
  return number >= 1 && number <= 12 ? table[number - 1] : Artwork::Frame1;
}

// This list has its own order: 3 gives Frame8 and 4 gives Frame6. A number outside 1 to 5 gives
// Frame1.
Artwork ColouredFramePicture(int number) {
  constexpr Artwork table[] = {Artwork::Frame1, Artwork::Frame2, Artwork::Frame8, Artwork::Frame6, Artwork::Frame7};
  return number >= 1 && number <= 5 ? table[number - 1] : Artwork::Frame1;
}

// Start values are set before the boxes and track bars get their OnChange handlers, so building
// the form triggers none of those.
TForm5::TForm5(PanelHost& program) : TForm("Form5"), program_(program) {
  SetCaption("Frame parameters");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(347);
  SetClientHeight(320);
  SetColor(DialogGrey);
  ShowInTaskbar = false;

  Label1.SetCaption("Frame style ");
  Label1.SetBounds(8, 11, 100, 16);
  ComboBox1.SetBounds(115, 8, 167, 21);
  ComboBox1.Style = csDropDownList;
  // The item order is the frame type: the selected index is stored as the type and compared with
  // constants such as LinedFrame, so items and constants must change together.
  ComboBox1.SetItems(
      {"Simple frame ", "Lined frame ", "Realistic frame ", "Colored frame", "Horizontal triptych ", "Brushstrokes"});
  ComboBox1.OnChange = [this] { ComboBox1Change(); };
  struct Spinner {
    TUpDown& updown;
    int max;
  };
  // The maxima 12 and 5 for UpDown2 and UpDown3 match the lengths of the two artwork tables. All
  // three spinners share one spot, so no more than one may be visible at a time.
  for (const Spinner& s : {Spinner{UpDown2, 12}, Spinner{UpDown3, 5}, Spinner{UpDown4, 5}}) {
    s.updown.SetBounds(283, 9, 34, 21);
    s.updown.Orientation = udHorizontal;
    s.updown.SetRange(1, s.max);
    s.updown.SetPosition(1);
  }
  UpDown4.Hide();
  for (TUpDown* picture : {&UpDown2, &UpDown3}) {
    picture->OnClick = [this](TUDBtnType) { Timer1.SetInterval(300); };
    // The pointer is captured by value because the loop variable is gone by the time the handler
    // runs.
    picture->OnMouseUp = [this, picture](TMouseButton, TShiftState, int, int) { PictureSpinnerReleased(*picture); };
  }

  Label3.SetCaption("Fill color");
  Label3.SetBounds(8, 44, 60, 16);
  Shape1.SetBounds(8, 63, 43, 43);
  Shape1.SetCursor(crHandPoint);
  Shape1.OnMouseDown = [this](TMouseButton, TShiftState, int, int) { ChooseColour(true); };
  Label4.SetCaption("Line color");
  Label4.SetBounds(8, 120, 60, 16);
  Shape2.SetBounds(8, 139, 43, 43);
  Shape2.SetCursor(crHandPoint);
  Shape2.OnMouseDown = [this](TMouseButton, TShiftState, int, int) { ChooseColour(false); };
  Image2.SetBounds(65, 90, 35, 79);
  Image2.SetPicture(program_.Artwork().Get(Artwork::SwapArrow));
  Image2.SetCursor(crHandPoint);
  Image2.OnClick = [this] { Image2Click(); };

  TTrackBar* bars[] = {&TrackBar1, &TrackBar2, &TrackBar3};
  TShape* marks[] = {&Shape3, &Shape4, &Shape5};
  // TColor keeps red in its lowest byte, so these are red, green and blue, in the order of the
  // tint's track bars.
  const TColor markColours[] = {0x0000FF, 0x00D900, 0xFF3737};
  const int barTops[] = {119, 150, 180}, markTops[] = {123, 153, 182};
  for (int i = 0; i < 3; ++i) {
    TTrackBar& bar = *bars[i];
    bar.SetBounds(26, barTops[i], 72, 30);
    bar.SetRange(-255, 255);
    bar.SetPosition(0);
    bar.PageSize = 1;
    bar.TickStyle = tsNone;
    bar.SetShowHint(true);
    // bar refers to a member of the form, so the capture outlives this loop.
    bar.OnChange = [this, &bar] { TrackBarChange(bar); };
    marks[i]->SetBounds(4, markTops[i], 16, 16);
    marks[i]->SetBrushColor(markColours[i]);
  }

  struct NumberBox {
    TLabel& label;
    const char* caption;
    int top;
    TEdit& box;
    TUpDown& spinner;
    int max, position;
  };
  for (const NumberBox& n : {NumberBox{Label2, "Margin size", 208, Edit1, UpDown1, 1000, 150},
                             NumberBox{Label5, "Panel spacing", 252, Edit2, UpDown5, 500, 75}}) {
    n.label.SetCaption(n.caption);
    n.label.SetBounds(8, n.top, 90, 16);
    n.box.SetBounds(8, n.top + 19, 37, 21);
    // Four digits allow up to 9999, beyond both spinner ranges; TakeBoxNumber clamps the surplus.
    n.box.MaxLength = 4;
    n.spinner.SetBounds(45, n.top + 19, 34, 21);
    n.spinner.Orientation = udHorizontal;
    n.spinner.SetRange(0, n.max);
    n.spinner.SetPosition(n.position);
    n.box.SetText(std::to_string(n.position));
  }
  UpDown1.OnClick = [this](TUDBtnType) {
    Edit1.SetText(std::to_string(UpDown1.Position()));
    if (ComboBox1.ItemIndex() != BrushstrokeFrame) Timer1.SetInterval(300);
  };
  // The slow brushstroke preview waits until the spinner is let go.
  UpDown1.OnMouseUp = [this](TMouseButton, TShiftState, int, int) {
    if (ComboBox1.ItemIndex() == BrushstrokeFrame) Timer1.SetInterval(100);
  };
  UpDown5.OnClick = [this](TUDBtnType) {
    Edit2.SetText(std::to_string(UpDown5.Position()));
    Timer1.SetInterval(300);
  };
  Edit1.OnChange = [this] { TakeBoxNumber(Edit1, UpDown1); };
  Edit2.OnChange = [this] { TakeBoxNumber(Edit2, UpDown5); };
  Edit1.OnKeyPress = [this](char& key) { BoxKeyPress(key); };
  Edit2.OnKeyPress = [this](char& key) { BoxKeyPress(key); };

  Image1.SetBounds(115, 46, 200, 200);
  Button1.SetCaption("OK");
  Button1.SetBounds(kOkLeft, 259, kOkRight - kOkLeft, 43);
  Button1.SetCursor(crHandPoint);
  Button1.ModalResult = mrOk;
  Button1.OnClick = [this] { Close(); };

  // Interval 0 means stopped; handlers arm the timer by setting a delay in milliseconds.
  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](TCloseAction&) { FormClose(); };
  OnHide = [this] { Timer1.SetInterval(0); };
}

void TForm5::FormCreate() {
  Shape1.SetBrushColor(FillColour());
  Shape2.SetBrushColor(LineColour());
  TBitmap preview(200, 200);
  preview.Fill(clWhite);
  TCanvas& canvas = preview.Canvas();
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  // A clear brush keeps the rectangles to their outlines, so the two nested ones make a two-pixel
  // border and leave the white inside alone.
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, 199, 199);
  canvas.Rectangle(1, 1, 198, 198);
  canvas.Brush.Style = bsSolid;
  Image1.SetPicture(std::move(preview));
}

// Without the effect panel (it failed to build) the colours keep their
// defaults.
TColor TForm5::FillColour() const {
  const EffectPanelLink* panel = program_.EffectPanel();
  return panel ? panel->FrameFill() : clBlack;
}

TColor TForm5::LineColour() const {
  const EffectPanelLink* panel = program_.EffectPanel();
  return panel ? panel->FrameLine() : clWhite;
}

// Shows the form at opacity 1 of 255, so that its show and activate handlers can run practically
// unseen, then closes it. The opacity goes back to 255 last, ready for a normal showing.
void TForm5::RefreshUnseen() {
  SetAlphaBlend(true);
  SetAlphaBlendValue(1);
  Show();
  program_.App.ProcessMessages();
  Close();
  SetAlphaBlendValue(255);
}

void TForm5::FitToTexts() {
  // OK gives the panel spacing's caption beside it the room it needs.
  const int left = std::max(kOkLeft, CaptionRight(Label5) + TextClearance);
  // The right edge stays at 314 while the left one moves: a left of 130 gives a width of 184.
  Button1.SetBounds(left, Button1.Top(), kOkRight - left, Button1.Height());
}

void TForm5::FormShow() {
  program_.App.CentreOnMainForm(*this);
  Timer1.SetInterval(200);
  // ChooseColour drops the form to fsNormal and leaves it there, so each showing puts it back on
  // top.
  SetFormStyle(fsStayOnTop);
  FramesDialogClosed = false;
}

// The stored type must be selected before ComboBox1Change runs, because that method writes the
// selected index back to the main window. The hint pause applies to the whole application; it is 0
// while the dialog is in use, so track bar values show at once, and FormClose sets it to 200.
void TForm5::FormActivate() {
  ComboBox1.SetItemIndex(program_.MainWindow().StoredFrameType());
  program_.App.HintPause = 0;
  ComboBox1Change();
}

void TForm5::FormClose() {
  // PreviewBrushstrokes looks at this flag between its steps to give up once the dialog has gone.
  FramesDialogClosed = true;
  program_.App.HintPause = 200;
  Timer1.SetInterval(0);
}

void TForm5::ComboBox1Change() {
  program_.MainWindow().StoreFrameType(ComboBox1.ItemIndex());
  ShowControlsForType(ComboBox1.ItemIndex());
  Timer1.SetInterval(200);
}

// The line colour controls and the tint track bars occupy the same area, so the lined and coloured
// sets must never show together. Simple and brushstroke frames use neither set.
void TForm5::ShowControlsForType(int type) {
  const bool lined = type == LinedFrame, coloured = type == ColouredFrame;
  Label4.SetVisible(lined);
  Shape2.SetVisible(lined);
  Image2.SetVisible(lined);
  UpDown2.SetVisible(type == RealisticFrame);
  UpDown3.SetVisible(coloured);
  UpDown4.Hide();
  for (TControl* c : std::initializer_list<TControl*>{&TrackBar1, &TrackBar2, &TrackBar3, &Shape3, &Shape4, &Shape5})
    c->SetVisible(coloured);
  Label5.SetVisible(type == TriptychFrame);
  Edit2.SetVisible(type == TriptychFrame);
  UpDown5.SetVisible(type == TriptychFrame);
}

// Signs and spaces fail the test, but an empty string passes it, which is why TakeBoxNumber checks
// for empty text separately.
bool TForm5::IsNumber(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void TForm5::TakeBoxNumber(TEdit& box, TUpDown& spinner) {
  // Text that is no number, or too large for one, leaves the position as
  // it is; a number outside the range is taken at the nearest end.
  int value = 0;
  if (box.Text().empty() || !IsNumber(box.Text()) || !TryStrToInt(box.Text(), value)) return;
  // With a margin range of 0 to 1000, a typed 1200 moves the spinner to 1000; the text in the box
  // is not rewritten here.
  const int position = std::clamp(value, spinner.Min(), spinner.Max());
  if (position != spinner.Position()) spinner.SetPosition(position);
}

void TForm5::BoxKeyPress(char& key) {
  if (key == '\r') {
    // Clearing the key swallows Enter. Returning before the timer is armed keeps it stopped after
    // the close.
    key = 0;
    Close();
    return;
  }
  // A change of text just moves the spinner; this is what asks for the redraw, with a longer delay
  // than the other controls so that more digits can follow.
  Timer1.SetInterval(500);
}

// Edits one of the two panel colours, passing the other through unchanged because the panel takes
// them as a pair. Cancelling arms no redraw. Without a panel there is nowhere to keep a colour, so
// the click does nothing.
void TForm5::ChooseColour(bool fill) {
  EffectPanelLink* panel = program_.EffectPanel();
  if (!panel) return;
  const TColor current = fill ? panel->FrameFill() : panel->FrameLine();
  // The colour dialog must not sit under this stay-on-top window.
  SetFormStyle(fsNormal);
  const std::optional<TColor> chosen = program_.App.GetServices().Dialogs->ChooseColor(current);
  if (chosen) {
    if (fill)
      panel->SetFrameColours(*chosen, panel->FrameLine());
    else
      panel->SetFrameColours(panel->FrameFill(), *chosen);
    Timer1.SetInterval(200);
  }
  Shape1.SetBrushColor(panel->FrameFill());
  Shape2.SetBrushColor(panel->FrameLine());
}

void TForm5::Image2Click() {
  EffectPanelLink* panel = program_.EffectPanel();
  if (!panel) return;
  // Both getters are evaluated before the call, so the swap needs no temporary.
  panel->SetFrameColours(panel->FrameLine(), panel->FrameFill());
  Shape1.SetBrushColor(panel->FrameFill());
  Shape2.SetBrushColor(panel->FrameLine());
  Timer1.SetInterval(50);
}

void TForm5::TrackBarChange(TTrackBar& bar) {
  // The hint text has to be set before the hint is shown at the mouse pointer.
  bar.SetHint(std::to_string(bar.Position()));
  program_.App.ActivateHint(bar, program_.App.Screen().CursorPos);
  Timer1.SetInterval(200);
}

// Puts the chosen picture number into the combo box entry of the current type, so position 7 ends
// the entry in " 7". The list is replaced as a whole, so the index is set again afterwards to keep
// the type selected.
void TForm5::PictureSpinnerReleased(TUpDown& spinner) {
  const int type = ComboBox1.ItemIndex();
  std::vector<std::string> items = ComboBox1.Items();
  if (&spinner == &UpDown2 && type == RealisticFrame)
    items[RealisticFrame] = program_.Strings.RealisticFrameWord + " " + std::to_string(UpDown2.Position());
  else if (&spinner == &UpDown3 && type == ColouredFrame)
    items[ColouredFrame] = program_.Strings.ColoredFrameWord + " " + std::to_string(UpDown3.Position());
  else
    return;
  ComboBox1.SetItems(items);
  ComboBox1.SetItemIndex(type);
}

FrameTint TForm5::Tint() const { return {TrackBar1.Position(), TrackBar2.Position(), TrackBar3.Position()}; }

// ------------------------------------------------------------ the frames

void TForm5::SetIntoFramePicture(TBitmap& bmp, Artwork picture, const FrameTint* tint) {
  TApplication& app = program_.App;
  app.Screen().SetCursor(crHourGlass);
  struct DefaultCursor {
    TApplication& app;
    // The destructor brings the default cursor back even when the framing throws.
    ~DefaultCursor() { app.Screen().SetCursor(crDefault); }
  } restore{app};
  SetIntoFrame(bmp, program_.Artwork().Get(picture), tint);
  program_.MainWindow().ResultFramed(bmp.Width(), bmp.Height());
}

void TForm5::AddFrame(TBitmap& bmp, int number) { SetIntoFramePicture(bmp, RealisticFramePicture(number), nullptr); }

void TForm5::AddColorFrame(TBitmap& bmp, int number) {
  const FrameTint tint = Tint();
  SetIntoFramePicture(bmp, ColouredFramePicture(number), &tint);
}

// The leading :: reaches the free function; the bare name would find this two-parameter method
// instead. The fill comes from the Shape1 swatch, not from the panel, so the swatch must be up to
// date; Timer1Timer refreshes it before each preview.
void TForm5::MakeTriptych(TBitmap& bmp, int margin) {
  ::MakeTriptych(bmp, margin, UpDown5.Position(), Shape1.Brush().Color);
}

// ----------------------------------------------------------- the preview

void TForm5::Timer1Timer() {
  // A brushstroke preview lets the loop run; a new arming waits for it.
  if (previewRunning_) return;
  // Stopping first makes the tick a one-shot, and a handler that arms the timer during the drawing
  // still gets its redraw.
  Timer1.SetInterval(0);
  Shape1.SetBrushColor(FillColour());
  Shape2.SetBrushColor(LineColour());
  TBitmap& preview = Image1.Picture();
  // The painters below rely on 200 by 200 pixels, for instance when they scan from coordinate 199.
  if (preview.Width() != 200 || preview.Height() != 200 || preview.PixelFormat() != pf24bit) {
    preview.SetPixelFormat(pf24bit);
    preview.SetSize(200, 200);
  }
  const int type = ComboBox1.ItemIndex(), m = UpDown1.Position();
  previewRunning_ = true;
  struct Done {
    bool& running;
    // Clears the flag on every way out, including the early return below; otherwise no later tick
    // would draw.
    ~Done() { running = false; }
  } done{previewRunning_};
  switch (type) {
    case RealisticFrame:
    case ColouredFrame: PreviewPictureFrame(preview, type, m); break;
    case TriptychFrame: PreviewTriptych(preview, m); break;
    case BrushstrokeFrame:
      // False means the dialog was closed during the painting, so the border and refresh are
      // skipped.
      if (!PreviewBrushstrokes(preview, m)) return;
      break;
    default: PreviewMargin(preview, type, m, PreviewGrey);
  }
  // The border comes last because the painters draw over the edges.
  TCanvas& canvas = preview.Canvas();
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, 199, 199);
  canvas.Rectangle(1, 1, 198, 198);
  canvas.Brush.Style = bsSolid;
  Image1.PictureChanged();
  Image1.Refresh();
}

void TForm5::PreviewPictureFrame(TBitmap& preview, int type, int m) {
  const Artwork picture =
      type == RealisticFrame ? RealisticFramePicture(UpDown2.Position()) : ColouredFramePicture(UpDown3.Position());
  TCanvas& canvas = preview.Canvas();
  // Stretching the frame to 700 by 700 on a 200-pixel canvas leaves just its top left corner in
  // view.
  canvas.StretchDraw(Rect(0, 0, 700, 700), program_.Artwork().Get(picture));
  // The opening's rim, looking out from inside the corner.
  int top = 0, left = 0;
  // Walks up column 180, then left along row 180, to the first pixel that is not bright. If there
  // is none, the edge stays at 0.
  for (int y = 199; y >= 0; --y)
    if (!FrameBright(preview, 180, y)) {
      top = y;
      break;
    }
  for (int x = 199; x >= 0; --x)
    if (!FrameBright(preview, x, 180)) {
      left = x;
      break;
    }
  // The tint must follow the scans, since it would change the brightness they test.
  if (type == ColouredFrame) {
    const FrameTint tint = Tint();
    TintBitmap(preview, tint.Red, tint.Green, tint.Blue);
  }
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = FillColour();
  canvas.FillRect(Rect(left, top, 200, 200));
  // The preview halves the margin: 150 puts the picture 75 pixels in from the rim.
  canvas.Draw(left + m / 2, top + m / 2, program_.MainWindow().SourcePicture());
}

// Draws the top left corner of a plain margin: a strip along the top and one down the left,
// starting at 2 to clear the border, with the source picture over them. With m at 150 the strips
// end at 77 and the picture starts at 75, so they overlap and no ground shows between. The
// optional line runs at 73, two pixels outside the picture.
void TForm5::PreviewMargin(TBitmap& preview, int type, int m, TColor ground) {
  TCanvas& canvas = preview.Canvas();
  preview.Fill(ground);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = FillColour();
  canvas.FillRect(Rect(2, 2, 200, m / 2 + 2));
  canvas.FillRect(Rect(2, 2, m / 2 + 2, 200));
  canvas.Draw(m / 2, m / 2, program_.MainWindow().SourcePicture());
  if (type != LinedFrame) return;
  canvas.Pen.Color = LineColour();
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.MoveTo(m / 2 - 2, m / 2 - 2);
  canvas.LineTo(200, m / 2 - 2);
  canvas.MoveTo(m / 2 - 2, m / 2 - 2);
  canvas.LineTo(m / 2 - 2, 200);
}

void TForm5::PreviewTriptych(TBitmap& preview, int m) {
  const TBitmap& source = program_.MainWindow().SourcePicture();
  const int64_t g = UpDown5.Position();
  // The outer size with a margin on both sides and, across, the two gaps between three panels.
  const int64_t w = 2 * int64_t{m} + source.Width() + 2 * g, h = 2 * int64_t{m} + source.Height();
  preview.Fill(FillColour() < LightFillValue ? clWhite : PreviewGrey);
  // Leaving here also keeps the divisions below from meeting a zero size.
  if (source.Empty()) return;
  // Works on a copy because the main window's picture must stay unframed.
  TBitmap copy = source;
  copy.SetPixelFormat(pf24bit);
  MakeTriptych(copy, m);
  TRect target;
  // Fits the longer side to 200 and centres the other on 100. A 600 by 400 source with margin 150
  // and spacing 75 is 1050 by 700, so the height becomes 133, v is 66 and the target runs from 34
  // to 166.
  if (w >= h) {
    const int v = static_cast<int>(std::floor(200.0 * static_cast<double>(h) / static_cast<double>(w))) / 2;
    target = Rect(0, 100 - v, 200, 100 + v);
  } else {
    const int v = static_cast<int>(std::floor(200.0 * static_cast<double>(w) / static_cast<double>(h))) / 2;
    target = Rect(100 - v, 0, 100 + v, 200);
  }
  preview.Canvas().StretchDraw(target, copy);
}

// Paints the plain margin on screen first, since the strokes take a while, then works the strokes
// into the top and left bands. Returns false when the dialog was closed before a band was started.
bool TForm5::PreviewBrushstrokes(TBitmap& preview, int m) {
  PreviewMargin(preview, BrushstrokeFrame, m, clBlack);
  Image1.PictureChanged();
  Image1.Repaint();
  program_.App.ProcessMessages();
  // For margins this wide the plain preview stands, and true lets the caller finish it with the
  // border.
  if (m >= 350) return true;
  RunState& run = program_.Run;
  RenderContext& ctx = program_.Context();
  // Finalizing keeps the stroke painter from its edge map and the progress
  // display quiet; the next idle moment clears it.
  run.Finalizing = true;
  run.Busy = true;
  // Rounds down to an even number, at least 10: 151 gives 150 and 5 gives 10.
  const int s = std::max(10, (m / 2) * 2);
  const TColor fill = FillColour();
  struct Band {
    FrameBand side;
    int size, strokes, precision;
  };
  // Stroke size grows with the band up to a cap: s of 150 gives 70 and 68, while the caps of 120
  // and 100 are reached at 300 and 246.
  const Band bands[] = {{FrameBand::Top, std::min(s / 3 + 20, 120), 40, 190},
                        {FrameBand::Left, std::min(s / 3 + 18, 100), 55, 230}};
  // The order matters: the left band is copied from the preview after the top one has been blended
  // in, so it picks up those strokes where they meet.
  for (const Band& band : bands) {
    const bool top = band.side == FrameBand::Top;
    // The band as thick as s, taken from the preview where it reaches.
    TBitmap picture(top ? 200 : s, top ? s : 200);
    picture.Canvas().Draw(0, 0, preview);
    TBitmap strokes(picture.Width(), picture.Height());
    strokes.Fill(fill);
    if (FramesDialogClosed) {
      // Busy has to be released on this exit too, or the program would go on counting as busy.
      run.Busy = false;
      return false;
    }
    RenderRandomStrokes(ctx, picture, strokes, band.size, 150, band.strokes, 0, band.precision);
    // Cuts the strokes down to the part of the band that lies in the preview, as s can exceed its
    // 200 pixels.
    const TRect r = FrameBandRect(preview, band.side, s);
    TBitmap inside(r.Width(), r.Height());
    inside.Canvas().Draw(0, 0, strokes);
    BlendFrameBand(preview, inside, band.side, s);
  }
  program_.App.ProcessMessages();
  run.Busy = false;
  return true;
}
