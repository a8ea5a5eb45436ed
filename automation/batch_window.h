#pragma once
// The batch dialog.
#include "platform/ui/forms.h"

class Program;

class TForm2 : public TForm {
 public:
  explicit TForm2(Program&) : TForm("Form2") { SetCaption("Batch processing"); }
};
