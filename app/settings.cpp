/*
 * Turns the settings text into a Settings value and back, and fits a remembered window onto the
 * screen. One table drives both directions: its entries stand in the order of the file's lines,
 * and an entry is either a section title or a pair of functions that read and write one field.
 * ParseSettings walks the table beside the text and stops at the first line that does not fit;
 * FormatSettings walks it to write. Apart from that constant table, nothing is kept between calls.
 */
#include "app/settings.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/core/arith.h"
#include "platform/core/text.h"
#include "platform/ui/messages.h"

namespace {

// What one line of the file holds and how it is read and written.
struct Line {
  // Null marks a value line. Callers test this first, because a section line has empty `read` and
  // `write` functions, and calling an empty std::function throws.
  const char* section = nullptr;  // a section line, compared exactly
  // Reads the text into the values; false when the line is damaged.
  std::function<bool(const std::string&, Settings&)> read;
  std::function<std::string(const Settings&)> write;
};

// `out` is written only after the text has passed both tests, so a damaged line leaves the default
// in the field.
bool ReadInt(const std::string& text, int low, int high, int& out) {
  int v = 0;
  if (!TryStrToInt(text, v) || v < low || v > high) return false;
  out = v;
  return true;
}

// A number that may also be -1, "none remembered".
bool ReadIntOrNone(const std::string& text, int low, int high, int& out) {
  int v = 0;
  // -1 passes even where it lies below `low`: with the range 1 to 1000, -1 and 1 are taken, 0 and
  // 1001 are refused.
  if (!TryStrToInt(text, v) || (v != -1 && (v < low || v > high))) return false;
  out = v;
  return true;
}

// Keeps the number as the text that was typed, leading zeros included: with `high` 500, "050"
// stays "050", while "501", "-1" and an empty line are refused.
bool ReadDigits(const std::string& text, int high, std::string& out) {
  if (text.empty() || text.size() > 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // At most four digits reach this point, so std::stoi can neither throw nor overflow.
  if (std::stoi(text) > high) return false;
  out = text;
  return true;
}

Line Section(const char* text) { return Line{text, nullptr, nullptr}; }

// The lambdas capture the member pointer and the limits by value, since they live on in the table
// after this function has returned.
Line Int(int Settings::*field, int low, int high) {
  return Line{nullptr, [=](const std::string& t, Settings& s) { return ReadInt(t, low, high, s.*field); },
              [=](const Settings& s) { return std::to_string(s.*field); }};
}

Line IntOrNone(int Settings::*field, int low, int high) {
  return Line{nullptr, [=](const std::string& t, Settings& s) { return ReadIntOrNone(t, low, high, s.*field); },
              [=](const Settings& s) { return std::to_string(s.*field); }};
}

// Takes the line as it stands, an empty one too, so such a line never ends the reading.
Line Text(std::string Settings::*field) {
  return Line{nullptr,
              [=](const std::string& t, Settings& s) {
                s.*field = t;
                return true;
              },
              [=](const Settings& s) { return s.*field; }};
}

Line Digits(std::string Settings::*field, int high) {
  return Line{nullptr, [=](const std::string& t, Settings& s) { return ReadDigits(t, high, s.*field); },
              [=](const Settings& s) { return s.*field; }};
}

// "True" sets the flag; any other text clears it.
Line Flag(bool Settings::*field) {
  return Line{nullptr,
              [=](const std::string& t, Settings& s) {
                // The comparison is exact, so "true" or "1" clears the flag without counting as
                // damage.
                s.*field = t == "True";
                return true;
              },
              [=](const Settings& s) { return std::string(s.*field ? "True" : "False"); }};
}

constexpr int Colour = 0xFFFFFF;
// Far beyond any desktop, but a number that the layout arithmetic can add.
constexpr int Coordinate = 1000000;

// The order of the entries is the file format. Adding, removing or moving one shifts the lines
// after it, so older files stop fitting at that place; SettingsLineCount and the line number
// tested in ParseSettings must then change too.
const std::vector<Line>& Lines() {
  static const std::vector<Line> lines = {
      Section("[Skin number]"),
      // Only "1", "2" and "3" choose a style; anything else keeps the default.
      Line{nullptr,
           [](const std::string& t, Settings& s) {
             // Returns true for other texts as well, so an unknown style does not stop the lines
             // after it from being read.
             if (t == "1" || t == "2" || t == "3") s.SkinNumber = t[0] - '0';
             return true;
           },
           [](const Settings& s) { return std::to_string(s.SkinNumber == 1 || s.SkinNumber == 2 ? s.SkinNumber : 3); }},
      Section("[Main window size and position]"),
      Int(&Settings::Left, -Coordinate, Coordinate),
      Int(&Settings::Top, -Coordinate, Coordinate),
      IntOrNone(&Settings::Width, 1, Coordinate),
      IntOrNone(&Settings::Height, 1, Coordinate),
      Section("[Language]"),
      Text(&Settings::LanguageName),
      Section("[Directories]"),
      Text(&Settings::OpenDir),
      Text(&Settings::CustomBrushDir),
      Section("[Frames]"),
      Int(&Settings::FrameType, 0, 5),
      Int(&Settings::RealisticFrame, 1, 12),
      Int(&Settings::ColouredFrame, 1, 5),
      Int(&Settings::SpareFrame, 1, 5),
      Int(&Settings::TintRed, -255, 255),
      Int(&Settings::TintGreen, -255, 255),
      Int(&Settings::TintBlue, -255, 255),
      Int(&Settings::FrameFillColour, 0, Colour),
      Int(&Settings::FrameLineColour, 0, Colour),
      Digits(&Settings::FrameMargin, 1000),
      Digits(&Settings::PanelSpacing, 500),
      // Read and not used: the option itself is not remembered.
      Line{nullptr, [](const std::string&, Settings&) { return true; },
           [](const Settings& s) { return std::string(s.AddFrame ? "Checked" : "Unchecked"); }},
      Section("[Text]"),
      Text(&Settings::Text),
      IntOrNone(&Settings::TextPreset, 0, 9),
      IntOrNone(&Settings::TextUserX, 0, Coordinate),
      IntOrNone(&Settings::TextUserY, 0, Coordinate),
      Line{nullptr,
           [](const std::string& t, Settings& s) {
             // An empty font name counts as damage: it ends the reading, and the default name
             // stays.
             if (t.empty()) return false;
             s.FontName = t;
             return true;
           },
           [](const Settings& s) { return s.FontName; }},
      IntOrNone(&Settings::TextSize, 1, 1000),
      Line{nullptr,
           [](const std::string& t, Settings& s) {
             // Searches for the words anywhere in the line, so their order and the spaces between
             // them do not matter. An empty line clears the four flags.
             s.Bold = t.find("Bold") != std::string::npos;
             s.Italic = t.find("Italic") != std::string::npos;
             s.Underline = t.find("Underline") != std::string::npos;
             s.Strikeout = t.find("Strikeout") != std::string::npos;
             return true;
           },
           [](const Settings& s) {
             // Bold and italic together give "Bold Italic " with a space at the end, which the
             // search above does not mind.
             return std::string(s.Bold ? "Bold " : "") + (s.Italic ? "Italic " : "") +
                    (s.Underline ? "Underline " : "") + (s.Strikeout ? "Strikeout " : "");
           }},
      IntOrNone(&Settings::TextColour, 0, Colour),
      Section("[Texture]"),
      IntOrNone(&Settings::TextureNumber, 0, 9),
      IntOrNone(&Settings::TextureStrength, 0, 2),
      Section("[Update]"),
      Flag(&Settings::CheckUpdateAtStart),
      Section("[Preview]"),
      Flag(&Settings::ShowPreview),
  };
  return lines;
}

}  // namespace

SettingsReading ParseSettings(const std::string& text, const Settings& defaults) {
  SettingsReading r;
  // Starts from the defaults and overwrites one field per accepted line, so the result is usable
  // wherever the reading ends.
  r.Values = defaults;
  const std::vector<Line>& lines = Lines();
  const std::vector<std::string> fileLines = SplitTextLines(text, lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (i >= fileLines.size()) {
      r.Problem = Tr("the file ends at line {1}", {std::to_string(i)});
      return r;
    }
    const std::string& t = fileLines[i];
    const Line& line = lines[i];
    const bool ok = line.section ? t == line.section : line.read(t, r.Values);
    if (!ok) {
      const std::string shown = QuotedLine(t);
      r.Problem = line.section ? Tr("line {1} (\"{2}\") is not \"{3}\"", {std::to_string(number), shown, line.section})
                               : Tr("line {1} (\"{2}\") is not a value it can hold", {std::to_string(number), shown});
      return r;
    }
    r.LinesRead = number;
    // A maximised window has no size of its own.
    if (number == 6 && r.Values.Width == -1) r.Values.Height = -1;
  }
  return r;
}

std::string FormatSettings(const Settings& values) {
  std::string out;
  for (const Line& line : Lines()) {
    // Section titles come from the same entries the reader compares with, so the two cannot drift
    // apart.
    out += line.section ? std::string(line.section) : line.write(values);
    out += "\r\n";
  }
  return out;
}

void HoldInsideScreen(Settings& s, const TRect& screen, int minWidth, int minHeight) {
  // A width of -1 stands for a maximised window, whose position and height are left as they are.
  if (s.Width == -1) return;
  // The size comes before the position, whose limits depend on it. On a screen 1920 wide, a width
  // of 2500 becomes 1920, and a left edge of 300 then becomes 0. The inner std::min keeps the
  // lower limit from passing the upper one, which std::clamp requires: a minimum of 800 on a
  // screen 640 wide gives 640 for both.
  s.Width = std::clamp(s.Width, std::min(minWidth, screen.Width()), screen.Width());
  s.Height = std::clamp(s.Height, std::min(minHeight, screen.Height()), screen.Height());
  s.Left = std::clamp(s.Left, screen.Left, screen.Right - s.Width);
  s.Top = std::clamp(s.Top, screen.Top, screen.Bottom - s.Height);
}

std::string SettingsPath(const std::string& folder) { return folder + "/" + SettingsFileName; }
std::string SettingsBackupPath(const std::string& folder) { return SettingsPath(folder) + ".bad"; }
