#pragma once
// The batch, script and wait windows. The batch window holds the stop and
// cancel flags every long operation looks at.
#include "platform/ui/forms.h"

class Program;

// Batch processing.
class TForm2 : public TForm {
 public:
  explicit TForm2(Program&) : TForm("Form2") { SetCaption("Batch processing"); }
};

// Scripts.
class TForm14 : public TForm {
 public:
  explicit TForm14(Program&) : TForm("Form14") { SetCaption("Script"); }
};

// The script runner's wait window.
class TForm15 : public TForm {
 public:
  explicit TForm15(Program&) : TForm("Form15") { SetBorderStyle(bsNone); }
};
