#pragma once
// The start-up window: the program's picture, the progress of the form
// creation and the version.
#include "platform/ui/forms.h"

class TSplashForm : public TForm {
 public:
  TSplashForm();
  TImage Image1{this, "Image1"};
  TLabel Label2{this, "Label2"};  // progress, "0 %"
  TLabel Label1{this, "Label1"};  // version, hidden at first
  void FormShow() {}
};
