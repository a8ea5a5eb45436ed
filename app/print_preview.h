#pragma once
// The print preview: the result picture on one page of the chosen printer,
// at a scale in percent, centred or moved by an offset, with the page drawn
// small beside the controls.
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/ui/forms.h"

class Program;

// Printer dots per screen pixel: the printer's resolution over the
// screen's 96, never below 1 (a printer under 96 dpi prints at 1).
int DotsPerPixel(int printerDpi);

// The page's metrics and the picture, as the layout needs them.
struct PrintSizes {
  int PageWidth = 0, PageHeight = 0;  // PW, PH in printer dots
  int DotsX = 1, DotsY = 1;           // ax, ay
  int PictureWidth = 0, PictureHeight = 0;
};

// The preview's size on the form: 130 pixels across the page's short side.
TSize PreviewSize(const PrintSizes& p, bool landscape);
// The picture's rectangle on a preview of `preview` pixels at scale s and
// offset (ox, oy); empty when the sizes give nothing to draw.
TRect PreviewPictureRect(const PrintSizes& p, TSize preview, int scale, int ox, int oy);
// The picture's rectangle on the page in printer dots.
TRect PrintedPictureRect(const PrintSizes& p, TSize preview, int scale, int ox, int oy);
// The scale at which the picture fills the page, kept within 5..1000.
int FullPageScale(const PrintSizes& p);

// Form 6: the print preview.
class TForm6 : public TForm {
 public:
  explicit TForm6(Program& program);

  TImage Image1{this, "Image1"};  // the page preview
  TShape Shape1{this, "Shape1"};  // its shadow
  TLabel Label6{this, "Label6"};  // "Printer "
  TEdit Memo1{this, "Memo1"};     // the printer's name
  TButton BitBtn1{this, "BitBtn1"};
  TGroupBox RadioGroup1{this, "RadioGroup1"};  // "Orientation"
  TRadioButton RadioButton4{&RadioGroup1, "RadioButton4"}, RadioButton5{&RadioGroup1, "RadioButton5"};
  TGroupBox GroupBox1{this, "GroupBox1"};  // "Position and size of image "
  TRadioButton RadioButton1{&GroupBox1, "RadioButton1"}, RadioButton2{&GroupBox1, "RadioButton2"},
      RadioButton3{&GroupBox1, "RadioButton3"};
  TLabel Label5{&GroupBox1, "Label5"}, Label2{&GroupBox1, "Label2"};  // "X", "Y"
  TLabel Label1{&GroupBox1, "Label1"};                                // "Image scale "
  TUpDown UpDown2{&GroupBox1, "UpDown2"};
  TLabel Label3{&GroupBox1, "Label3"};
  TUpDown UpDown3{&GroupBox1, "UpDown3"};
  TLabel Label4{&GroupBox1, "Label4"};
  TEdit Edit1{&GroupBox1, "Edit1"};
  TUpDown UpDown1{&GroupBox1, "UpDown1"};
  TButton Button2{this, "Button2"};  // OK
  TButton Button3{this, "Button3"};  // Cancel
  TTimer Timer1{"Timer1"};

  bool NoPrinter = false;
  // Centred on the main window when first shown; where the user left it after.
  bool placed_ = false;
  // The page rectangle of the last print, in printer dots.
  TRect LastPrinted;

  void FormCreate();
  void FormShow();
  void FormActivate();
  // Makes room for the captions of the language shown.
  void FitToTexts();
  void PrinterSetup();
  void RadioButton4Click();
  void RadioButton5Click();
  void RadioButton1Click();
  void RadioButton2Click();
  void UpDown1Click();
  void OffsetClick(TUpDown& updown, TLabel& label);
  void Edit1Change();
  void Timer1Timer();
  void Button2Click();
  void Button3Click() { Close(); }

 private:
  PrintSizes Sizes();
  int OffsetX() const;
  int OffsetY() const;
  void ShowPrinterName();
  Program& program_;
  bool noPrinterNoticeShown_ = false;
};
