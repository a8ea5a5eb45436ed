/*
 * Lets the user pick a new pixel size for the source picture and applies it. Each side has a pixel
 * box, a percent box and a scroll bar; when one is changed by the user, its handler updates the
 * other two and then calls Synchronize, which carries the change to the other side while the ratio
 * is locked. FormActivate loads the boxes and ranges from the main window, so it must run before
 * the handlers rely on them. OK takes the new size from the two pixel boxes.
 */
#include "app/resize_dialog.h"

#include <algorithm>

#include "app/main_window.h"
#include "app/program.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "platform/core/arith.h"
#include "platform/ui/text_room.h"

namespace {

// Empty or digits only.
bool IsNumber(const std::string& text) {
  // Signs, spaces and decimal points all fail, so a text that passes is never negative.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A digits-only box as a number; one too long for an int counts as large.
int ValueOf(const TEdit& box) {
  // Expects text that passed IsNumber. For example 99999999999 comes back as 1073741824, which the
  // limits in PixelsTyped and PercentTyped then cut down.
  int value = 0;
  if (box.Text().empty()) return 0;
  return TryStrToInt(box.Text(), value) ? value : 1 << 30;
}

}  // namespace

// One side of the dialog: its boxes, its scroll bar, the picture's size on
// that side and the side Synchronize is called with after it changed.
struct TForm10::Side {
  // The controls are references, so a Side built for one call still changes the dialog itself;
  // size is a copy taken when it is built.
  TEdit& pixels;
  TEdit& percent;
  TScrollBar& bar;
  int size;
  int synchronize;
};

TForm10::Side TForm10::WidthSide() { return {Edit1, Edit3, ScrollBar1, W0(), 2}; }
TForm10::Side TForm10::HeightSide() { return {Edit2, Edit4, ScrollBar2, H0(), 1}; }
int TForm10::W0() const { return program_.Form1().SourceWidth; }
int TForm10::H0() const { return program_.Form1().SourceHeight; }

// Values are set before the handlers are attached, so setting them here triggers none of those
// handlers. The scroll range is provisional; FormActivate replaces it.
TForm10::TForm10(Program& program) : TForm("Form10"), program_(program) {
  SetCaption("Resize source image");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(345);
  SetClientHeight(137);
  KeyPreview = true;
  // The boxes leave the captions room for "Larghezza" and "Szerokość".
  Label1.SetBounds(16, 16, 40, 16);
  Label1.SetCaption("Width ");
  Edit1.SetBounds(76, 12, 60, 22);
  Edit1.SetText("0");
  Edit3.SetBounds(144, 12, 40, 22);
  Edit3.SetText("100");
  Label3.SetBounds(188, 16, 12, 16);
  Label3.SetCaption("%");
  ScrollBar1.SetBounds(204, 14, 130, 18);
  Label2.SetBounds(16, 48, 40, 16);
  Label2.SetCaption("Height ");
  Edit2.SetBounds(76, 44, 60, 22);
  Edit2.SetText("0");
  Edit4.SetBounds(144, 44, 40, 22);
  Edit4.SetText("100");
  Label4.SetBounds(188, 48, 12, 16);
  Label4.SetCaption("%");
  ScrollBar2.SetBounds(204, 46, 130, 18);
  for (TScrollBar* bar : {&ScrollBar1, &ScrollBar2}) {
    bar->SetRange(1, 10000);
    bar->SetPosition(1);
  }
  // Each box on a row of its own: translations run long.
  CheckBox1.SetBounds(16, 76, 314, 18);
  CheckBox1.SetCaption("Keep image ratio ");
  CheckBox1.SetChecked(true);
  CheckBox2.SetBounds(16, 107, 192, 18);
  CheckBox2.SetCaption("Desktop size ");
  Button1.SetBounds(204, 104, 50, 25);
  Button1.SetCaption("OK");
  Button1.SetCursor(crHandPoint);
  Button2.SetBounds(258, 104, 80, 25);
  Button2.SetCaption("Cancel");
  Button2.SetCursor(crHandPoint);
  int tab = 0;
  for (TWinControl* c : std::initializer_list<TWinControl*>{&Edit1, &Edit3, &Edit2, &Edit4, &Button1, &Button2,
                                                            &ScrollBar1, &ScrollBar2, &CheckBox1, &CheckBox2}) {
    c->TabStop = true;
    c->Tag = tab++;
  }

  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](TCloseAction&) { FormClose(); };
  OnKeyPress = [this](char& key) { FormKeyPress(key); };
  Edit1.OnKeyUp = [this](TKey&, TShiftState) { Edit1KeyUp(); };
  Edit2.OnKeyUp = [this](TKey&, TShiftState) { Edit2KeyUp(); };
  Edit3.OnKeyUp = [this](TKey&, TShiftState) { Edit3KeyUp(); };
  Edit4.OnKeyUp = [this](TKey&, TShiftState) { Edit4KeyUp(); };
  ScrollBar1.OnChange = [this] { ScrollBar1Change(); };
  ScrollBar2.OnChange = [this] { ScrollBar2Change(); };
  CheckBox1.OnClick = [this] { CheckBox1Click(); };
  CheckBox2.OnClick = [this] { CheckBox2Click(); };
  Button1.OnClick = [this] { Button1Click(); };
  Button2.OnClick = [this] { Button2Click(); };
  FitToTexts();
}

void TForm10::FitToTexts() {
  // The boxes stand after the longer of the two captions, the buttons at
  // the right after the desktop-size caption; the dialog widens for them
  // and for its title, its scroll bars and check box taking the width.
  constexpr int kWidth = 345, kBoxes = 76, kBars = 204, kBarsEnd = 11, kButtonsEnd = 7, kButtonGap = 4, kRatioEnd = 15;
  // Example: if the longer caption needs 90, shift is 14; the pixel boxes stand at 90, the percent
  // boxes at 158, the bars at 218, and at width 359 the bars keep 359 - 11 - 204 - 14 = 130.
  const int boxes = std::max({kBoxes, CaptionRight(Label1) + TextClearance, CaptionRight(Label2) + TextClearance});
  const int shift = boxes - kBoxes;
  const int buttons = Button1.Width() + kButtonGap + Button2.Width() + kButtonsEnd;
  const int width =
      std::max({kWidth + shift, CaptionRight(CheckBox2) + TextClearance + buttons, WidthForTitle(Caption())});
  SetClientWidth(width);
  for (TEdit* edit : {&Edit1, &Edit2}) edit->SetLeft(boxes);
  for (TEdit* edit : {&Edit3, &Edit4}) edit->SetLeft(boxes + 68);
  for (TLabel* percent : {&Label3, &Label4}) percent->SetLeft(boxes + 112);
  for (TScrollBar* bar : {&ScrollBar1, &ScrollBar2})
    bar->SetBounds(kBars + shift, bar->Top(), width - kBarsEnd - kBars - shift, bar->Height());
  // Worked from the right edge inwards: Cancel, then OK against it, then the check box against OK,
  // each needing the position before it.
  Button2.SetLeft(width - kButtonsEnd - Button2.Width());
  Button1.SetLeft(Button2.Left() - kButtonGap - Button1.Width());
  CheckBox1.SetWidth(width - kRatioEnd - CheckBox1.Left());
  CheckBox2.SetWidth(Button1.Left() - TextClearance - CheckBox2.Left());
}

void TForm10::FormShow() {
  SetFormStyle(fsStayOnTop);
  // Centred on the main window.
  const TForm1& main = program_.Form1();
  SetBounds(main.Left() + (main.Width() - Width()) / 2, main.Top() + (main.Height() - Height()) / 2, Width(), Height());
}

void TForm10::FormActivate() {
  // Runs on each activation, so earlier entries are discarded. The stop request is set and
  // messages are handled before the other windows are closed and the sizes read.
  program_.Run.StopRequested = true;
  program_.App.ProcessMessages();
  if (TForm* retouch = program_.Form11Ptr(); retouch && retouch->Visible()) retouch->Close();
  if (TForm* panel = program_.Form4Ptr(); panel && panel->Visible()) panel->Close();
  const int w0 = W0(), h0 = H0();
  // Ranges come before positions, since the old range may not contain the new size. The top of
  // three times the size matches the 300 percent limit: 800 gives 1 to 2400.
  ScrollBar1.SetRange(1, 3 * w0);
  ScrollBar2.SetRange(1, 3 * h0);
  Edit1.SetText(std::to_string(w0));
  Edit2.SetText(std::to_string(h0));
  Edit3.SetText("100");
  Edit4.SetText("100");
  ScrollBar1.SetPosition(w0);
  ScrollBar2.SetPosition(h0);
  CheckBox2.SetChecked(false);
  CheckBox1.SetChecked(true);
  SetActiveControl(&Edit3);
  Edit3.SelectAll();
}

void TForm10::FormClose() {
  // Both OK and Cancel call Close and so come through here; the link is null if the panel failed
  // to build.
  if (EffectPanelLink* panel = program_.EffectPanel()) panel->ShowPanelWindow();
}

void TForm10::FormKeyPress(char& key) {
  if (key != '\r') return;
  key = 0;
  Button1.Click();
}

// Side 1 derives the width from the height, side 2 the height from the width. For an 800 x 600
// picture and width 333: 333 * 1000 / 800 = 416, then 416 * 600 / 1000 = 249, both truncated. The
// 64-bit product is needed because a large entry times 1000 exceeds an int. Both source sides must
// be non-zero.
void TForm10::Synchronize(int side) {
  if (!CheckBox1.Checked()) return;
  const int w0 = W0(), h0 = H0();
  if (side == 1) {
    Edit1.SetText(std::to_string(static_cast<int64_t>(ValueOf(Edit2)) * 1000 / h0 * w0 / 1000));
    Edit3.SetText(Edit4.Text());
  } else if (side == 2) {
    Edit2.SetText(std::to_string(static_cast<int64_t>(ValueOf(Edit1)) * 1000 / w0 * h0 / 1000));
    Edit4.SetText(Edit3.Text());
  }
  ScrollBar1.SetPosition(ValueOf(Edit1));
  ScrollBar2.SetPosition(ValueOf(Edit2));
}

void TForm10::PixelsTyped(const Side& s) {
  // A bad character puts this side back to the original size. With 800 as the size, 3000 is cut to
  // 2400 and shown as 300 percent; 50 gives 6, the fraction being dropped.
  if (!IsNumber(s.pixels.Text())) {
    s.pixels.SetText(std::to_string(s.size));
    s.bar.SetPosition(s.size);
    s.percent.SetText("100");
  }
  if (s.pixels.Text().empty()) s.pixels.SetText("0");
  if (ValueOf(s.pixels) > 3 * s.size) s.pixels.SetText(std::to_string(3 * s.size));
  s.bar.SetPosition(ValueOf(s.pixels));
  s.percent.SetText(std::to_string(ValueOf(s.pixels) * 100 / s.size));
  Synchronize(s.synchronize);
  CheckBox2.SetChecked(false);
}

void TForm10::PercentTyped(const Side& s) {
  if (!IsNumber(s.percent.Text())) {
    s.pixels.SetText(std::to_string(s.size));
    s.bar.SetPosition(s.size);
    s.percent.SetText("100");
  }
  if (s.percent.Text().empty()) s.percent.SetText("0");
  if (ValueOf(s.percent) > 300) s.percent.SetText("300");
  s.bar.SetPosition(ValueOf(s.percent) * s.size / 100);
  // Read back from the bar, so the box shows the position the bar accepted; 150 percent of 801
  // asks for 1201.
  s.pixels.SetText(std::to_string(s.bar.Position()));
  Synchronize(s.synchronize);
  CheckBox2.SetChecked(false);
}

void TForm10::ScrollBarMoved(const Side& s) {
  // Positions set by the other handlers do not echo.
  if (!s.bar.Focused()) return;
  s.pixels.SetText(std::to_string(s.bar.Position()));
  s.percent.SetText(std::to_string(s.bar.Position() * 100 / s.size));
  Synchronize(s.synchronize);
  CheckBox2.SetChecked(false);
}

void TForm10::Edit1KeyUp() { PixelsTyped(WidthSide()); }
void TForm10::Edit2KeyUp() { PixelsTyped(HeightSide()); }
void TForm10::Edit3KeyUp() { PercentTyped(WidthSide()); }
void TForm10::Edit4KeyUp() { PercentTyped(HeightSide()); }
void TForm10::ScrollBar1Change() { ScrollBarMoved(WidthSide()); }
void TForm10::ScrollBar2Change() { ScrollBarMoved(HeightSide()); }

void TForm10::CheckBox1Click() {
  if (!CheckBox1.Checked()) return;
  SetActiveControl(&ScrollBar1);
  // The width leads when the ratio is locked again: the height is recomputed from it.
  Synchronize(2);
  CheckBox2.SetChecked(false);
}

void TForm10::CheckBox2Click() {
  if (!CheckBox2.Checked()) return;
  // The lock is released because both sides are now set independently: an 800 x 600 picture on a
  // 1920 x 1080 screen shows 240 and 180 percent.
  CheckBox1.SetChecked(false);
  const TScreen& screen = program_.App.Screen();
  Edit1.SetText(std::to_string(screen.Width));
  Edit2.SetText(std::to_string(screen.Height));
  ScrollBar1.SetPosition(screen.Width);
  ScrollBar2.SetPosition(screen.Height);
  Edit3.SetText(std::to_string(screen.Width * 100 / W0()));
  Edit4.SetText(std::to_string(screen.Height * 100 / H0()));
}

void TForm10::Button1Click() {
  // A second click or Enter while the resize is still running is ignored.
  if (resizing_) return;
  resizing_ = true;
  // The destructor lowers the flag on every way out, including an exception from StrToInt, so the
  // button works again afterwards.
  struct Resized {
    bool& resizing;
    ~Resized() { resizing = false; }
  } resized{resizing_};
  TForm1& main = program_.Form1();
  // One bad box resets both, so an original side is not combined with a typed one. Empty text
  // passes this test.
  if (!IsNumber(Edit1.Text()) || !IsNumber(Edit2.Text())) {
    Edit1.SetText(std::to_string(W0()));
    Edit2.SetText(std::to_string(H0()));
  }
  main.TrackBar3.SetPosition(100);
  for (TImage* image : {&main.Image1, &main.Image2}) {
    image->SetAutoSize(true);
    image->SetStretch(false);
  }
  main.Delay(200);
  // An empty box fails here with the conversion's message; the dialog
  // stays open.
  main.resizesource(StrToInt(Edit1.Text()), StrToInt(Edit2.Text()));
  // Closing brings the effect panel back through FormClose, before its preview is reset.
  Close();
  main.ResetPanelPreview(300);
  main.Label1.SetCaption(main.ImageName + " - " + std::to_string(main.SourceWidth) + "x" +
                         std::to_string(main.SourceHeight));
  main.SaveToHistory(1);
  main.SaveToHistory(2);
}

void TForm10::Button2Click() { Close(); }
