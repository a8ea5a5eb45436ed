#pragma once
// The batch, script and wait windows. The batch window holds the stop and
// cancel flags every long operation looks at.
#include "platform/ui/forms.h"

class Program;

// Batch processing.
class TForm2 : public TForm {
 public:
  explicit TForm2(Program&) : TForm("Form2") { SetCaption("Batch processing"); }
  // Abandon the running computation; cleared at every idle moment.
  bool StopRequested = false;
  // The batch is to end.
  bool BatchCancelled = false;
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
