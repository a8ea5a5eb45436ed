#pragma once
// The settings file: 41 lines in a fixed order, one value a line, with a
// section line before each group. Read once at the first idle moment and
// written when the main window closes, in the user's configuration folder.
#include <cstdint>
#include <string>

#include "links/settings_values.h"
#include "platform/graphics/geometry.h"

class Program;

constexpr int SettingsLineCount = 41;
constexpr const char* SettingsFileName = "Artimorphica.ini";
// 41 lines of numbers, names, two folders and a text: far less than this.
constexpr uint64_t MaxSettingsFileBytes = 1 << 20;

struct SettingsReading {
  Settings Values;
  // Lines taken before the reading ended (41 for a whole file).
  int LinesRead = 0;
  // Empty for a whole file; otherwise what ended the reading early.
  std::string Problem;
  bool Complete() const { return Problem.empty(); }
};

// Reads the file's text over `defaults`, line by line in the file's order;
// CR LF and LF both end a line. The first line that is missing, not its
// section, not a number or out of its range ends the reading: the values
// before it stay, the rest keep their defaults.
SettingsReading ParseSettings(const std::string& text, const Settings& defaults);
// The 41 lines, each ended by CR LF.
std::string FormatSettings(const Settings& values);

// Keeps a window that is not maximised inside `screen` on all four sides
// and at least `minWidth` x `minHeight` (as far as the screen allows).
void HoldInsideScreen(Settings& values, const TRect& screen, int minWidth, int minHeight);

// `folder`/Artimorphica.ini.
std::string SettingsPath(const std::string& folder);
// Where a settings file that could not be read whole is kept: beside it,
// Artimorphica.ini.bad.
std::string SettingsBackupPath(const std::string& folder);

// The program's side: the windows take what was read, and give back what
// they hold now.
void ApplySettings(Program& program, const Settings& values);
Settings CollectSettings(Program& program, Settings stored);
