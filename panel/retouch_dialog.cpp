/*
 * Lets the user try five adjustments on a small crop of the source picture, then runs them on the
 * whole of it. A slider change or the end of a drag arms a short timer, whose tick calls Proceed;
 * that copies the crop afresh and runs RetouchChain on it. Apply goes through the same Proceed
 * with the hidden check box ticked, which turns the work to a copy of the source that replaces the
 * source unless the chain was stopped. The run's Busy flag keeps Apply from starting during
 * another run.
 */
#include "panel/retouch_dialog.h"

#include <algorithm>

#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/local_contrast.h"
#include "imaging/median.h"
#include "imaging/tone.h"
#include "panel/effect_panel.h"

namespace {

constexpr TColor DialogGrey = 0xE0E0E0;

}  // namespace

void RetouchChain(RenderContext& ctx, TBitmap& picture, const RetouchValues& v) {
  // The strength sets the window: 1 gives 3 and 9 gives 11, while 0 skips the step. The filter's
  // result is assigned over `picture`, so pixel pointers taken earlier would not hold.
  if (v.Median > 0) picture = MedianFilterSorted(ctx, picture, v.Median + 2);
  ChangeBrightness(picture, v.Luminosity);
  if (v.Contrast < 0)
    ChangeContrastAround(picture, 127, v.Contrast);
  else
    EnhanceLocalContrast(ctx, picture, 2 * v.Contrast);
  ChangeSaturation(ctx, picture, v.Saturation);
  // At most one of the two loops runs: 3 sharpens three times and passes the second loop by. Below
  // zero the pass number counts up to -1, so -5 gives two box blurs (-5, -4) and then three soften
  // passes (-3, -2, -1).
  for (int i = 0; i < v.BlurSharpen; ++i) SharpenBitmap(picture);
  for (int i = v.BlurSharpen; i <= -1; ++i) {
    if (i <= -4)
      BoxBlur3x3(picture);
    else
      SoftenBitmap(picture);
  }
}

TForm11::TForm11(PanelHost& program) : TForm("Form11"), program_(program) {
  SetCaption("Source image modifications");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(438);
  SetClientHeight(370);
  SetColor(DialogGrey);
  ShowInTaskbar = false;

  struct Row {
    TLabel& caption;
    const char* text;
    TTrackBar& bar;
    int min, max, frequency;
    TLabel& value;
  };
  const Row rows[] = {{Label7, "Luminosity ", TrackBar1, -100, 100, 5, Label1},
                      {Label8, "Contrast ", TrackBar2, -100, 100, 5, Label2},
                      {Label9, "Saturation", TrackBar3, -100, 100, 5, Label3},
                      {Label10, "Blur/Sharpen ", TrackBar4, -5, 5, 1, Label4},
                      {Label11, "Simplification (median filter) ", TrackBar5, 0, 9, 1, Label5}};
  for (int i = 0; i < 5; ++i) {
    const Row& r = rows[i];
    const int top = 8 + 38 * i;
    r.caption.SetCaption(r.text);
    // Room for the longest translation of the median caption.
    r.caption.SetBounds(8, top + 7, 226, 16);
    r.bar.SetBounds(236, top, 154, 32);
    r.bar.SetRange(r.min, r.max);
    // Set before OnChange is assigned, so building the form neither touches the labels nor arms
    // the preview timer.
    r.bar.SetPosition(0);
    r.bar.Frequency = r.frequency;
    r.bar.PageSize = 1;
    r.value.SetCaption("0");
    r.value.SetBounds(398, top + 7, 32, 16);
    // Captured by value, since the loop variable and `rows` are gone when the handlers run. It
    // counts from 1, as Slider and ValueLabel expect.
    const int number = i + 1;
    r.bar.OnChange = [this, number] { TrackBarChange(number); };
    r.bar.OnMouseUp = [this](TMouseButton, TShiftState, int, int) { TBMouseUp(); };
    r.bar.OnEnter = [this] { TBMouseUp(); };
  }

  Image1.SetBounds(8, 205, PreviewSize, PreviewSize);
  Image1.SetCursor(3);
  TBitmap preview(PreviewSize, PreviewSize);
  Image1.SetPicture(std::move(preview));
  Image1.OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) { Image1MouseDown(b, s, x, y); };
  Image1.OnMouseMove = [this](TShiftState s, int x, int y) { Image1MouseMove(s, x, y); };
  Image1.OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) { Image1MouseUp(b, s, x, y); };

  Button3.SetCaption("Reset values");
  Button3.SetBounds(178, 213, 252, 32);
  Button3.OnClick = [this] { Button3Click(); };
  Button1.SetCaption("Cancel");
  Button1.SetBounds(178, 263, 252, 32);
  Button1.OnClick = [this] { Close(); };
  Button2.SetCaption("Apply changes");
  Button2.SetBounds(178, 313, 252, 42);
  Button2.OnClick = [this] { Button2Click(); };
  // Out of sight: only Apply ticks it.
  CheckBox1.SetBounds(-100, -100, 20, 17);

  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  // A pending preview must not run on a hidden form, and a drag cut off by closing must not go on
  // at the next show. FormActivate hid the panel, so it is brought back here.
  OnHide = [this] {
    Timer1.SetInterval(0);
    RetouchDragging = false;
    if (EffectPanelLink* panel = program_.EffectPanel()) panel->ShowPanelWindow();
  };
}

TTrackBar& TForm11::Slider(int number) {
  TTrackBar* bars[] = {&TrackBar1, &TrackBar2, &TrackBar3, &TrackBar4, &TrackBar5};
  return *bars[number - 1];
}

TLabel& TForm11::ValueLabel(int number) {
  TLabel* labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
  return *labels[number - 1];
}

RetouchValues TForm11::Values() const {
  // The order must match the fields of RetouchValues, which is filled by position.
  return {TrackBar1.Position(), TrackBar2.Position(), TrackBar3.Position(), TrackBar4.Position(), TrackBar5.Position()};
}

void TForm11::FormShow() {
  program_.App.CentreOnMainForm(*this);
  RetouchLastSlider = -1;
  RetouchCropX = 110;
  RetouchCropY = 0;
  ShowWindow();
  Button3Click();
  SetFormStyle(fsStayOnTop);
}

void TForm11::FormActivate() {
  if (TForm* panel = program_.Form4Ptr()) panel->Hide();
  Button3.SetFocus();
  // Asks a render in progress to stop. Button2Click withdraws the request before it runs the chain
  // on the source.
  program_.Context().SetStopRequested(true);
}

void TForm11::Outline() {
  TCanvas& canvas = Image1.Picture().Canvas();
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, PreviewSize - 1, PreviewSize - 1);
  canvas.Rectangle(1, 1, PreviewSize - 2, PreviewSize - 2);
  canvas.Brush.Style = bsSolid;
  Image1.PictureChanged();
  Image1.Refresh();
}

void TForm11::ShowWindow() {
  TBitmap& preview = Image1.Picture();
  // RetouchChain can assign another bitmap to the preview, as its median step does, so size and
  // format are checked before each copy.
  if (preview.Width() != PreviewSize || preview.Height() != PreviewSize || preview.PixelFormat() != pf24bit) {
    preview.SetPixelFormat(pf24bit);
    preview.SetSize(PreviewSize, PreviewSize);
  }
  // Where the window reaches beyond a small source the preview is white.
  preview.Fill(clWhite);
  TBitmap& source = program_.MainWindow().EditableSource();
  preview.Canvas().CopyRect(Rect(0, 0, PreviewSize, PreviewSize), source.Canvas(),
                            Bounds(RetouchCropX, RetouchCropY, PreviewSize, PreviewSize));
  Outline();
}

bool TForm11::Proceed() {
  RunState& run = program_.Run;
  RenderContext& ctx = program_.Context();
  // A Busy set by a full-size run stays that run's to clear.
  const bool setBusy = !run.Busy;
  run.Busy = true;
  // Clears Busy on every way out, exceptions included, but only if this call set it.
  struct Release {
    RunState& run;
    bool set;
    ~Release() {
      if (set) run.Busy = false;
    }
  } release{run, setBusy};
  MainWindowLink& main = program_.MainWindow();
  if (CheckBox1.Checked() && RetouchLastSlider > 0) {
    // The chain works on a copy: a stop part way leaves the source whole.
    TBitmap picture = WorkingCopy(main.EditableSource());
    RetouchChain(ctx, picture, Values());
    if (ctx.StopRequested()) return false;
    main.EditableSource() = std::move(picture);
    main.SourceChanged();
    ShowWindow();
    // The source now holds the changes. Until a slider moves again, another Proceed with the box
    // ticked does not add them a second time.
    RetouchLastSlider = -1;
    if (EffectPanelLink* panel = program_.EffectPanel()) panel->ArmPreview(100);
    return true;
  }
  // Starting from the untouched crop keeps the effects of successive previews from adding up.
  ShowWindow();
  TBitmap& preview = Image1.Picture();
  RetouchChain(ctx, preview, Values());
  // The chain has also filtered the outline that ShowWindow drew, so it is drawn again.
  Outline();
  return true;
}

void TForm11::Timer1Timer() {
  Timer1.SetInterval(0);
  Proceed();
}

void TForm11::TrackBarChange(int number) {
  ValueLabel(number).SetCaption(std::to_string(Slider(number).Position()));
  // While the thumb is dragged only the value follows; the preview waits
  // for the release.
  if (program_.App.Screen().LeftButtonDown) return;
  RetouchLastSlider = number;
  Timer1.SetInterval(200);
}

void TForm11::TBMouseUp() {
  if (Button2.CanFocus()) Button2.SetFocus();
}

void TForm11::Button3Click() {
  for (int n = 1; n <= 5; ++n) Slider(n).SetPosition(0);
}

void TForm11::Button2Click() {
  // Never while a run renders from the source, nor while this chain runs.
  if (program_.Run.Busy) return;
  // The stop request left by this dialog's own activation (the click on
  // Apply may be what activated it) must not cut the chain short.
  program_.Context().SetStopRequested(false);
  CheckBox1.SetChecked(true);
  bool applied = false;
  try {
    applied = Proceed();
  } catch (...) {
    // A box left ticked would let the next timer preview work on the source.
    CheckBox1.SetChecked(false);
    throw;
  }
  CheckBox1.SetChecked(false);
  if (!applied) return;
  program_.MainWindow().RecordSnapshot(1);
  if (Visible()) Close();
}

void TForm11::Image1MouseDown(TMouseButton, TShiftState, int x, int y) {
  RetouchDragging = true;
  RetouchDragX = x;
  RetouchDragY = y;
}

void TForm11::Image1MouseMove(TShiftState, int x, int y) {
  if (!RetouchDragging) return;
  const TBitmap& source = program_.MainWindow().SourcePicture();
  // The crop moves against the mouse so that the picture follows it: at 110, a drag of 30 to the
  // right gives 80. In a source 400 wide the crop stops at 250; in one narrower than 150 the limit
  // is negative and the outer max makes it 0.
  RetouchCropX = std::max(0, std::min(RetouchCropX - (x - RetouchDragX), source.Width() - PreviewSize));
  RetouchCropY = std::max(0, std::min(RetouchCropY - (y - RetouchDragY), source.Height() - PreviewSize));
  ShowWindow();
  RetouchDragX = x;
  RetouchDragY = y;
}

void TForm11::Image1MouseUp(TMouseButton, TShiftState, int, int) {
  RetouchDragging = false;
  Timer1.SetInterval(200);
}
