#pragma once
// The three visual styles: each a style sheet and a palette, read from the
// program's resources (NAME.qss and NAME.palette in the styles folder, the
// name in lower case with dashes for spaces) and applied to the whole
// application over Qt's Fusion style.
#include <functional>
#include <string>

#include "platform/ui/services.h"

class QPalette;

class QtStyles : public StyleService {
 public:
  explicit QtStyles(std::string folder);
  bool SetStyle(const std::string& name) override;
  // Runs once the new look is in place (the views give their controls
  // their own colours again).
  std::function<void()> AfterChange;

 private:
  std::string folder_;
};

// "Charcoal Dark Slate" -> "charcoal-dark-slate".
std::string StyleFileStem(const std::string& name);
// Reads "Role = #rrggbb" lines ("Disabled.Role" for disabled controls) over
// `palette`; false on a line it cannot read.
bool ReadPaletteText(const std::string& text, QPalette& palette);
