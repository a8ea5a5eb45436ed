#pragma once
// The resize dialog: the source picture's new size in pixels or in percent,
// with its proportions kept or the desktop's size taken.
#include "platform/ui/forms.h"

class Program;

// Form 10: the resize dialog.
class TForm10 : public TForm {
 public:
  explicit TForm10(Program& program);

  TLabel Label1{this, "Label1"};  // "Width "
  TEdit Edit1{this, "Edit1"};     // width in pixels
  TEdit Edit3{this, "Edit3"};     // width in percent
  TLabel Label3{this, "Label3"};  // "%"
  TScrollBar ScrollBar1{this, "ScrollBar1"};
  TLabel Label2{this, "Label2"};  // "Height "
  TEdit Edit2{this, "Edit2"};
  TEdit Edit4{this, "Edit4"};
  TLabel Label4{this, "Label4"};
  TScrollBar ScrollBar2{this, "ScrollBar2"};
  TCheckBox CheckBox1{this, "CheckBox1"};  // keep the ratio
  TCheckBox CheckBox2{this, "CheckBox2"};  // desktop size
  TButton Button1{this, "Button1"};        // OK
  TButton Button2{this, "Button2"};        // Cancel

  void FormShow();
  void FormActivate();
  void FormClose();
  void FormKeyPress(char& key);
  void Edit1KeyUp();
  void Edit2KeyUp();
  void Edit3KeyUp();
  void Edit4KeyUp();
  void ScrollBar1Change();
  void ScrollBar2Change();
  void CheckBox1Click();
  void CheckBox2Click();
  void Button1Click();
  void Button2Click();
  // Side 1: the height was given, the width follows; side 2 the other way.
  void Synchronize(int side);
  // Makes room for the captions and the title of the language shown.
  void FitToTexts();

 private:
  struct Side;
  Side WidthSide();
  Side HeightSide();
  void PixelsTyped(const Side& side);
  void PercentTyped(const Side& side);
  void ScrollBarMoved(const Side& side);
  int W0() const;
  int H0() const;
  Program& program_;
  // OK waits with the loop running: a second click meanwhile would resize
  // and record the pictures once more.
  bool resizing_ = false;
};
