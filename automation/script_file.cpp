#include "automation/script_file.h"

#include <cstdint>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/graphics/codecs.h"

namespace {

constexpr int LastEffect = 28;

bool IsNumber(const std::string& text, int& value) { return TryStrToInt(text, value); }

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
  throw EConvertError("\"" + name + "\" is not a script file that can be loaded: " + why +
                      ". The script was not changed.");
}

int CountAt(const std::vector<std::string>& lines, size_t index, const char* what, int low, int high,
            const std::string& name) {
  int value = 0;
  if (index >= lines.size()) Refuse(name, std::string("its ") + what + " is missing");
  if (!IsNumber(lines[index], value))
    Refuse(name, "line " + std::to_string(index + 1) + " (\"" + lines[index] + "\") should be its " + what);
  if (value < low || value > high)
    Refuse(name, std::string("its ") + what + " " + std::to_string(value) + " is outside " + std::to_string(low) +
                     ".." + std::to_string(high));
  return value;
}

}  // namespace

std::string ScriptLineProblem(const std::vector<std::string>& line) {
  const std::string& codeText = line.size() > ScriptCodeColumn ? line[ScriptCodeColumn] : std::string();
  if (codeText.empty()) return "";
  int code = 0;
  if (!IsNumber(codeText, code)) return "its step code \"" + codeText + "\" is not a number";
  if (code < 100 && (code < 0 || code > LastEffect))
    return "its effect number " + codeText + " is outside 0.." + std::to_string(LastEffect);
  int values[5] = {};
  for (int c = 1; c <= 5 && c < static_cast<int>(line.size()); ++c)
    if (!line[c].empty() && !IsNumber(line[c], values[c - 1]))
      return "its value \"" + line[c] + "\" in column " + std::to_string(c) + " is not a number";
  if (code == ResizeLeft || code == ResizeRight) {
    if (line.size() < 3 || line[1].empty() || line[2].empty()) return "its resize step needs a width and a height";
    if (values[0] > MaxPictureColumns || values[1] > MaxPictureRows)
      return "its resize step to " + line[1] + " x " + line[2] + " is beyond the largest picture, " +
             std::to_string(MaxPictureColumns) + " x " + std::to_string(MaxPictureRows);
  }
  return "";
}

std::string FormatScriptFile(const ScriptCells& script) {
  std::string out = std::to_string(script.Cols) + "\r\n" + std::to_string(script.Rows) + "\r\n";
  for (const std::string& cell : script.Cells) out += cell + "\r\n";
  return out;
}

ScriptCells ParseScriptFile(const std::string& text, const std::string& name) {
  const std::vector<std::string> lines = SplitTextLines(text);
  ScriptCells script;
  // The grid's layout (the code in its last column) is fixed.
  script.Cols = CountAt(lines, 0, "column count", ScriptColumns, ScriptColumns, name);
  script.Rows = CountAt(lines, 1, "row count", 2, MaxScriptRows, name);
  const size_t cells = static_cast<size_t>(script.Cols) * static_cast<size_t>(script.Rows);
  if (lines.size() < 2 + cells)
    Refuse(name, "it has " + std::to_string(lines.size()) + " lines where " + std::to_string(2 + cells) +
                     " are needed for " + std::to_string(script.Cols) + " x " + std::to_string(script.Rows) +
                     " cells");
  script.Cells.assign(lines.begin() + 2, lines.begin() + 2 + static_cast<std::ptrdiff_t>(cells));
  std::vector<std::string> line(ScriptColumns);
  for (int r = 1; r < script.Rows; ++r) {
    for (int c = 0; c < ScriptColumns; ++c) line[c] = script.At(c, r);
    const std::string problem = ScriptLineProblem(line);
    if (!problem.empty()) Refuse(name, "script line " + std::to_string(r) + ": " + problem);
  }
  return script;
}

void SaveScriptFile(const std::string& path, const ScriptCells& script) {
  const std::string text = FormatScriptFile(script);
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

ScriptCells LoadScriptFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return ParseScriptFile(std::string(bytes.begin(), bytes.end()), path);
}
