#pragma once
// The effect panel's dialogs. Each is built at start-up in its place in the
// order; their own behaviour comes with their features.
#include "panel/frames_dialog.h"
#include "panel/manual_brush.h"
#include "platform/ui/forms.h"

class Program;

// Retouch dialog.
class TForm11 : public TForm {
 public:
  explicit TForm11(Program&) : TForm("Form11") { SetCaption("Retouch"); }
};

// Text dialog.
class TForm9 : public TForm {
 public:
  explicit TForm9(Program&) : TForm("Form9") { SetCaption("Text"); }
  // Brings its controls up to the remembered values; the text feature
  // fills it in.
  void FormActivate() {}
  // OK: draws the caption onto the result picture (the text feature fills
  // it in; the finishing pass calls it when "Add text" is ticked).
  void Button1Click() {}
};
