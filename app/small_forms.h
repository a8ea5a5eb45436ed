#pragma once
// The main window's small windows. Each is built at start-up in its place
// in the order; their own behaviour comes with their features.
#include "app/full_screen.h"
#include "platform/ui/forms.h"

class Program;

// Credits.
class TForm12 : public TForm {
 public:
  explicit TForm12(Program&) : TForm("Form12") { SetCaption("Credits"); }
};

// Donation.
class TForm8 : public TForm {
 public:
  explicit TForm8(Program&) : TForm("Form8") { SetCaption("Donation"); }
};

// About.
class TForm3 : public TForm {
 public:
  explicit TForm3(Program&) : TForm("Form3") { SetCaption("About"); }
};
