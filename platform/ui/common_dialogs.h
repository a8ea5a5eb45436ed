#pragma once
// The desktop's font and colour pickers and the file dialogs' filters as
// components of a form: each holds its value between uses, as the form's
// controls do (a language translates a filter's descriptions).
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/services.h"

class TFontDialog : public TComponent {
 public:
  explicit TFontDialog(std::string name) : TComponent(std::move(name)) {}
  TFont Font;
  // Shows the picker on Font; true, with Font taking the choice, when the
  // user confirmed it.
  bool Execute(DialogService& dialogs) {
    const std::optional<TFont> chosen = dialogs.ChooseFont(Font);
    if (!chosen) return false;
    Font = *chosen;
    return true;
  }
};

class TColorDialog : public TComponent {
 public:
  explicit TColorDialog(std::string name) : TComponent(std::move(name)) {}
  TColor Color = clBlack;
  bool Execute(DialogService& dialogs) {
    const std::optional<TColor> chosen = dialogs.ChooseColor(Color);
    if (!chosen) return false;
    Color = *chosen;
    return true;
  }
};

// The "Description|*.ext" filter a form's open or save dialog offers.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(std::string name) : TComponent(std::move(name)) {}
  std::string Filter;
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
};
