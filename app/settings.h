#pragma once
// The settings file: 41 lines in a fixed order, one value a line, with a
// section line before each group. Read once at the first idle moment and
// written when the main window closes, in the user's configuration folder.
#include <cstdint>
#include <string>

#include "platform/graphics/geometry.h"

class Program;

// Every value the file holds. The windows that own a value take it from
// here when it is read and give it back before it is written; values of
// windows that do not hold them keep living here between the two.
struct Settings {
  int SkinNumber = 3;
  // The main window's placement; Width -1 when maximised.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::string LanguageName = "void";
  std::string OpenDir, CustomBrushDir;
  // Frames dialog.
  int FrameType = 1;
  int RealisticFrame = 1, ColouredFrame = 1, SpareFrame = 1;
  int TintRed = 0, TintGreen = 0, TintBlue = 0;
  int FrameFillColour = 0x000000, FrameLineColour = 0xFFFFFF;
  std::string FrameMargin = "150", PanelSpacing = "75";
  bool AddFrame = false;
  // Text dialog; -1 for "none remembered".
  std::string Text;
  int TextPreset = -1, TextUserX = -1, TextUserY = -1;
  std::string FontName = "Tahoma";
  int TextSize = -1;
  bool Bold = false, Italic = false, Underline = false, Strikeout = false;
  int TextColour = -1;
  // Paper texture of the effect panel; -1 for none.
  int TextureNumber = -1, TextureStrength = -1;
  bool CheckUpdateAtStart = true;
  bool ShowPreview = true;  // the effect sample pop-up
  friend bool operator==(const Settings&, const Settings&) = default;
};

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

// The program's side: the windows take what was read, and give back what
// they hold now.
void ApplySettings(Program& program, const Settings& values);
Settings CollectSettings(Program& program, Settings stored);
