/*
 * Shows a small page with the picture on it, lets the user set scale, position and orientation,
 * and prints the result. Free functions turn page and picture sizes into two rectangles, one in
 * preview pixels and one in printer dots, from the same scale and offsets. The controls themselves
 * hold the state: UpDown1 the scale, the captions of Label3 and Label4 the offsets. Handlers
 * change these and call FormActivate, which redraws the page; a timer repeats that while the
 * window shows. FormCreate sets NoPrinter, which the handlers test before they use the printer.
 */
#include "app/print_preview.h"

#include <algorithm>
#include <filesystem>

#include "app/main_window.h"
#include "app/program.h"
#include "platform/core/arith.h"
#include "platform/ui/services.h"
#include "platform/ui/text_room.h"
#include "platform/ui/messages.h"

// Printer dots for one picture pixel, taking the picture as 96 per inch: 600 dpi gives 6. Below 96
// the division gives 0, which would make the picture vanish, so 1 is the least.
int DotsPerPixel(int printerDpi) { return std::max(1, printerDpi / 96); }

// Keeps one side at 130 and derives the other from r, the page height in percent of its width. A
// page of 4960 x 7016 has r = 141 and gives 130 x 183; turned to 7016 x 4960, r = 70 gives 185 x
// 130. The flag must therefore match the sizes in p.
TSize PreviewSize(const PrintSizes& p, bool landscape) {
  if (p.PageWidth <= 0 || p.PageHeight <= 0) return {130, 130};
  const int r = std::max(1, p.PageHeight * 100 / p.PageWidth);
  return landscape ? TSize{130 * 100 / r, 130} : TSize{130, 130 * r / 100};
}

// Offsets are preview pixels. With a page 4960 wide, a picture 1000 wide, 6 dots per pixel, a
// preview 130 wide and scale 50: sx = 496, 13000 / 496 = 26, times 6 is 156, and half of it is w =
// 78, so left is 26 before the offset.
TRect PreviewPictureRect(const PrintSizes& p, TSize preview, int scale, int ox, int oy) {
  if (p.PictureWidth <= 0 || p.PictureHeight <= 0) return {};
  const int sx = p.PageWidth * 100 / p.PictureWidth, sy = p.PageHeight * 100 / p.PictureHeight;
  // A page under one percent of the picture's size rounds to 0 here and would be divided by below;
  // the empty rectangle makes FormActivate draw no picture.
  if (sx <= 0 || sy <= 0) return {};
  const int w = scale * ((preview.cx * 100 / sx) * p.DotsX) / 100;
  const int h = scale * ((preview.cy * 100 / sy) * p.DotsY) / 100;
  const int left = (preview.cx - w) / 2 + ox, top = (preview.cy - h) / 2 + oy;
  return Rect(left, top, left + w, top + h);
}

TRect PrintedPictureRect(const PrintSizes& p, TSize preview, int scale, int ox, int oy) {
  // Turns preview pixels into printer dots: 13 of 130 pixels on a page 4960 wide is 49600
  // hundredths, thus 496 dots once divided by 100 below. The products are made in 64 bits, as they
  // can outgrow an int; a preview without width gives no offset.
  const int64_t offsetX = preview.cx > 0 ? int64_t{ox} * (int64_t{p.PageWidth} * 100) / preview.cx : 0;
  const int64_t offsetY = preview.cy > 0 ? int64_t{oy} * (int64_t{p.PageHeight} * 100) / preview.cy : 0;
  // The paper gets 94 percent of the scaled size: 1000 pixels at 6 dots and scale 50 are 3000
  // dots, printed as 2820. Centring uses this reduced size.
  const int w = static_cast<int>(int64_t{p.PictureWidth} * p.DotsX * scale / 100 * 94 / 100);
  const int h = static_cast<int>(int64_t{p.PictureHeight} * p.DotsY * scale / 100 * 94 / 100);
  const int left = (p.PageWidth - w) / 2 + static_cast<int>(offsetX / 100);
  const int top = (p.PageHeight - h) / 2 + static_cast<int>(offsetY / 100);
  return Rect(left, top, left + w, top + h);
}

// A picture higher than wide is measured against the page height, any other against the width,
// less 5 points as a margin. 1000 x 800 at 6 dots on a page 4960 wide: 496000 / 6000 = 82, so 77.
// The limits are those of UpDown1.
int FullPageScale(const PrintSizes& p) {
  if (p.PictureWidth <= 0 || p.PictureHeight <= 0) return 100;
  const int s = p.PictureWidth < p.PictureHeight ? p.PageHeight * 100 / (p.DotsY * p.PictureHeight) - 5
                                                 : p.PageWidth * 100 / (p.DotsX * p.PictureWidth) - 5;
  return std::clamp(s, 5, 1000);
}

TForm6::TForm6(Program& program) : TForm("Form6"), program_(program) {
  SetCaption("Print preview ");
  SetBorderStyle(bsSingle);
  SetClientWidth(456);
  SetClientHeight(329);
  SetColor(14671839);
  Label6.SetCaption("Printer ");
  Label6.SetBounds(12, 8, 160, 16);
  Memo1.SetBounds(12, 26, 176, 21);
  Memo1.ReadOnly = true;
  Memo1.OnClick = [this] { PrinterSetup(); };
  BitBtn1.SetCaption("...");
  BitBtn1.SetBounds(192, 26, 30, 21);
  BitBtn1.OnClick = [this] { PrinterSetup(); };

  RadioGroup1.SetCaption("Orientation");
  RadioGroup1.SetBounds(12, 56, 210, 48);
  RadioButton4.SetCaption("Vertical ");
  RadioButton4.SetBounds(10, 20, 100, 20);
  RadioButton4.OnClick = [this] { RadioButton4Click(); };
  RadioButton5.SetCaption("Horizontal ");
  RadioButton5.SetBounds(108, 20, 96, 20);
  RadioButton5.OnClick = [this] { RadioButton5Click(); };

  GroupBox1.SetCaption("Position and size of image ");
  GroupBox1.SetBounds(12, 110, 210, 170);
  RadioButton1.SetCaption("Full page ");
  RadioButton1.SetBounds(10, 20, 190, 20);
  RadioButton1.OnClick = [this] { RadioButton1Click(); };
  RadioButton2.SetCaption("Center image ");
  RadioButton2.SetBounds(10, 42, 190, 20);
  RadioButton2.OnClick = [this] { RadioButton2Click(); };
  RadioButton2.SetChecked(true);
  RadioButton3.SetCaption("User-defined position ");
  RadioButton3.SetBounds(10, 64, 190, 20);
  struct Offset {
    TLabel& caption;
    const char* text;
    TUpDown& updown;
    TLabel& value;
    int top;
  };
  for (const Offset& o : {Offset{Label5, "X", UpDown2, Label3, 90}, Offset{Label2, "Y", UpDown3, Label4, 114}}) {
    o.caption.SetCaption(o.text);
    o.caption.SetBounds(26, o.top + 3, 20, 16);
    o.updown.Orientation = udHorizontal;
    o.updown.SetRange(-200, 200);
    o.updown.SetPosition(0);
    o.updown.SetBounds(46, o.top, 34, 21);
    o.value.SetCaption("0");
    o.value.SetBounds(88, o.top + 3, 40, 16);
    // The handler outlives this loop and its Offset entries, so it keeps pointers to the controls,
    // which are members of the form, and not a reference to o.
    TUpDown* updown = &o.updown;
    TLabel* value = &o.value;
    o.updown.OnClick = [this, updown, value](TUDBtnType) { OffsetClick(*updown, *value); };
  }
  Label1.SetCaption("Image scale ");
  Label1.SetBounds(10, 143, 90, 16);
  Edit1.SetBounds(100, 140, 60, 21);
  // Set before the handler is attached, so this text cannot run Edit1Change while UpDown1 still
  // lacks its range and position.
  Edit1.SetText("100%");
  Edit1.OnChange = [this] { Edit1Change(); };
  UpDown1.Orientation = udHorizontal;
  UpDown1.SetRange(5, 1000);
  UpDown1.SetPosition(100);
  UpDown1.SetBounds(160, 140, 34, 21);
  UpDown1.OnClick = [this](TUDBtnType) { UpDown1Click(); };

  Button2.SetCaption("OK");
  Button2.SetBounds(12, 292, 95, 27);
  Button2.SetCursor(crHandPoint);
  Button2.OnClick = [this] { Button2Click(); };
  Button3.SetCaption("Cancel");
  Button3.SetBounds(127, 292, 95, 27);
  Button3.SetCursor(crHandPoint);
  Button3.OnClick = [this] { Button3Click(); };

  Image1.SetBounds(248, 46, 153, 197);
  Image1.SetPicture(TBitmap(153, 197));
  Shape1.SetBrushColor(6579300);
  Shape1.SendToBack();
  // The refresh runs while the window shows: hidden, it has nothing to draw.
  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  OnHide = [this] { Timer1.SetInterval(0); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnCreate = [this] { FormCreate(); };
  // Comes last because it measures the captions and bounds set above.
  FitToTexts();
}

void TForm6::FitToTexts() {
  // "Horizontal" stands after the whole of "Vertical", and the scale's box
  // after its caption, each keeping to its frame.
  constexpr int kHorizontal = 108, kFrameEnd = 204, kScaleBox = 100, kScaleBoxWidth = 60, kScaleEnd = 206;
  // 108 is the least position. If the caption and its clearance reach 120, the second button
  // starts there and shrinks from 96 to 84, still ending at 204.
  const int horizontal = std::max(kHorizontal, CaptionRight(RadioButton4) + TextClearance);
  RadioButton4.SetWidth(horizontal - RadioButton4.Left());
  RadioButton5.SetBounds(horizontal, RadioButton5.Top(), kFrameEnd - horizontal, RadioButton5.Height());
  const int box = std::max(kScaleBox, CaptionRight(Label1) + TextClearance);
  // The box gives up width before the arrows leave the frame: starting at 100 it keeps 60,
  // starting at 120 it gets 206 - 34 - 120 = 52.
  const int boxWidth = std::min(kScaleBoxWidth, kScaleEnd - UpDown1.Width() - box);
  Edit1.SetBounds(box, Edit1.Top(), boxWidth, Edit1.Height());
  UpDown1.SetLeft(box + boxWidth);
}

void TForm6::ShowPrinterName() {
  PrinterService* printer = program_.App.GetServices().Printer;
  const std::string file = printer ? printer->OutputFile() : std::string();
  if (file.empty()) {
    Memo1.SetText(printer ? printer->Name() : std::string());
    // Clears the folder hint that a file-writing printer may have left before.
    Memo1.SetHint("");
    Memo1.SetShowHint(false);
    return;
  }
  // A printer that writes files names the one the next print writes: the
  // narrow field shows its name, the hint its folder too.
  Memo1.SetText(Tr("PDF file {1}", {std::filesystem::path(file).filename().string()}));
  Memo1.SetHint(file);
  Memo1.SetShowHint(true);
}

void TForm6::FormCreate() {
  NoPrinter = false;
  PrinterService* printer = program_.App.GetServices().Printer;
  try {
    // The throw leads a missing printer into the same handler as one that fails when asked its
    // name; both count as no printer.
    if (!printer || !printer->Available()) throw std::runtime_error("no printer");
    ShowPrinterName();
  } catch (const std::exception&) {
    NoPrinter = true;
  }
}

void TForm6::FormShow() {
  // Centres only on the first showing, so later ones keep the place the user moved it to.
  if (!placed_) {
    placed_ = true;
    program_.App.CentreOnMainForm(*this);
  }
  // Started before the test of NoPrinter, so FormActivate also runs without a printer and can give
  // its notice.
  Timer1.SetInterval(500);
  if (NoPrinter) return;
  PrinterService& printer = *program_.App.GetServices().Printer;
  try {
    // The last print may have taken the file named, or the language changed.
    ShowPrinterName();
    const TForm1& main = program_.Form1();
    // Each showing picks the orientation anew from the result: wider than high lies across, a
    // square stands upright.
    printer.SetLandscape(main.ResultHeight < main.ResultWidth);
    // Reads the setting back, so the buttons show what the printer reports and not what was asked
    // of it.
    if (printer.Landscape())
      RadioButton5.SetChecked(true);
    else
      RadioButton4.SetChecked(true);
  } catch (const std::exception&) {
  }
  SetFormStyle(fsStayOnTop);
}

// Asked afresh each time, because the paper or the result can change while the window is open. The
// printer is used without a test, so callers check NoPrinter first.
PrintSizes TForm6::Sizes() {
  PrinterService& printer = *program_.App.GetServices().Printer;
  const PrinterPage page = printer.Page();
  const TForm1& main = program_.Form1();
  return PrintSizes{page.Width,       page.Height,      DotsPerPixel(page.DpiX), DotsPerPixel(page.DpiY),
                    main.ResultWidth, main.ResultHeight};
}

// The caption is the stored offset; text that is no number counts as 0.
int TForm6::OffsetX() const {
  int v = 0;
  return TryStrToInt(Label3.Caption(), v) ? v : 0;
}
int TForm6::OffsetY() const {
  int v = 0;
  return TryStrToInt(Label4.Caption(), v) ? v : 0;
}

void TForm6::FormActivate() {
  if (NoPrinter) {
    // The cast gives null when the component is missing or of another kind, and the command is
    // then left alone.
    if (auto* print = dynamic_cast<TAction*>(program_.Form1().FindComponent("Imprimer1"))) print->Enabled = false;
    // Said once, not at every refresh.
    if (!noPrinterNoticeShown_ && Visible()) {
      noPrinterNoticeShown_ = true;
      program_.App.ShowMessage(Tr("No printer is available: the picture cannot be printed."));
    }
    return;
  }
  try {
    const PrintSizes p = Sizes();
    const TSize preview = PreviewSize(p, program_.App.GetServices().Printer->Landscape());
    // Centres the page in the space right of the controls, which take 180 pixels: for a preview
    // 130 wide in a client area of 456, left is 73 + 180 = 253.
    const int left = (ClientWidth() - preview.cx - 180) / 2 + 180, top = (ClientHeight() - preview.cy) / 2;
    Image1.SetBounds(left, top, preview.cx, preview.cy);
    // The same size moved by 7 pixels and lying behind, so its edge shows as the page's shadow.
    Shape1.SetBounds(left + 7, top + 7, preview.cx, preview.cy);
    TBitmap page(preview.cx, preview.cy);
    page.Fill(clWhite);
    const TRect r = PreviewPictureRect(p, preview, UpDown1.Position(), OffsetX(), OffsetY());
    // The new page is drawn aside and handed over only when finished, so a failure while drawing
    // keeps the old picture.
    if (r.Width() > 0 && r.Height() > 0) page.Canvas().StretchDraw(r, program_.Form1().Image2.Picture());
    Image1.SetPicture(std::move(page));
  } catch (const std::exception&) {
    // A printer that does not answer leaves the preview as it was.
  }
}

void TForm6::PrinterSetup() {
  PrinterService* printer = program_.App.GetServices().Printer;
  if (!printer || NoPrinter) return;
  printer->Setup();
  ShowPrinterName();
  // Setup may have changed paper or orientation, so the page is measured and drawn again.
  FormActivate();
}

void TForm6::RadioButton4Click() {
  if (NoPrinter) return;
  program_.App.GetServices().Printer->SetLandscape(false);
  FormActivate();
}

void TForm6::RadioButton5Click() {
  if (NoPrinter) return;
  program_.App.GetServices().Printer->SetLandscape(true);
  FormActivate();
}

void TForm6::RadioButton1Click() {
  Label3.SetCaption("0");
  Label4.SetCaption("0");
  // Captions and arrows are reset together: the rectangles read the captions, but the next click
  // counts on from the arrows' position.
  UpDown2.SetPosition(0);
  UpDown3.SetPosition(0);
  if (NoPrinter) return;
  // The timer comes here too while this button is checked, so the scale keeps fitting when the
  // paper or the picture changes.
  UpDown1.SetPosition(FullPageScale(Sizes()));
  Edit1.SetText(std::to_string(UpDown1.Position()) + "%");
  FormActivate();
}

// Only the offsets go back to 0; the scale stays as set.
void TForm6::RadioButton2Click() {
  Label3.SetCaption("0");
  Label4.SetCaption("0");
  UpDown2.SetPosition(0);
  UpDown3.SetPosition(0);
  FormActivate();
}

void TForm6::UpDown1Click() {
  // Leaves the full page mode, or the next timer tick would replace the chosen scale with the
  // fitted one.
  RadioButton3.SetChecked(true);
  Edit1.SetText(std::to_string(UpDown1.Position()) + "%");
  FormActivate();
}

void TForm6::OffsetClick(TUpDown& updown, TLabel& label) {
  // Without this the full page mode would set the offset back to 0 at the next tick.
  RadioButton3.SetChecked(true);
  label.SetCaption(std::to_string(updown.Position()));
  FormActivate();
}

void TForm6::Edit1Change() {
  std::string text = Edit1.Text();
  if (!text.empty() && text.back() == '%') text.pop_back();
  int value = 0;
  // A box cleared to type a new scale, or half typed, keeps the scale.
  if (!TryStrToInt(text, value)) return;
  // "250%" sets 250 and "3000" sets 1000. Typing 25 passes through "2", which sets 5 for a moment;
  // the text itself is not rewritten, so typing can go on.
  UpDown1.SetPosition(std::clamp(value, 5, 1000));
  FormActivate();
}

void TForm6::Timer1Timer() {
  if (RadioButton1.Checked()) RadioButton1Click();
  FormActivate();
}

void TForm6::Button2Click() {
  if (NoPrinter) throw std::runtime_error(Tr("No printer is available: the picture cannot be printed."));
  PrinterService& printer = *program_.App.GetServices().Printer;
  const PrintSizes p = Sizes();
  // The offsets were chosen on the page as displayed, so its actual size converts them to dots.
  const TSize preview{Image1.Width(), Image1.Height()};
  LastPrinted = PrintedPictureRect(p, preview, UpDown1.Position(), OffsetX(), OffsetY());
  TForm1& main = program_.Form1();
  // Asked before printing, since a print can use up this name and the printer would then report
  // another.
  const std::string file = printer.OutputFile();
  try {
    printer.PrintPicture(main.ImageName, main.Image2.Picture(), LastPrinted.Left, LastPrinted.Top, LastPrinted.Width(),
                         LastPrinted.Height());
  } catch (const std::exception&) {
    // The desktop's reason is in English and says no more than this; the
    // window stays, so another printer can be chosen.
    throw std::runtime_error(Tr("The printer could not start: the picture was not printed."));
  }
  // Nothing comes out of a printer to show where a file went.
  if (!file.empty()) main.Label1.SetCaption(Tr("Printed into the PDF file {1}", {file}));
  // Reached only when printing did not throw.
  Close();
}

void TForm1::Imprimer1Click() {
  if (program_.Run.Busy) return;
  // The window is looked up by name and may be absent; the command then does nothing.
  TForm* preview = program_.FindForm("6");
  if (!preview) return;
  preview->Show();
  preview->BringToFront();
  preview->Activate();
}
