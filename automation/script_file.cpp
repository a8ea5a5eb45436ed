/*
 * Turns a script grid into text and back: a line each for the column and row counts, then one line
 * per cell. Loading limits the file's size, checks the counts, fills the cells and tests each
 * script line before returning the grid, so a refused file yields an exception and no partial
 * script. ScriptLineProblem reports in words, with an empty string for an acceptable line, and the
 * parser adds the row number.
 */
#include "automation/script_file.h"

#include <cstdint>
#include <iterator>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/messages.h"

namespace {

constexpr int LastEffect = 28;

bool IsNumber(const std::string& text, int& value) { return TryStrToInt(text, value); }

// Being noreturn, it lets the callers carry on below a failed check without a return of their own.
[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
  throw EConvertError(
      Tr("\"{1}\" is not a script file that can be loaded: {2}. The script was not changed.", {name, why}));
}

// The texts about one count of the file's head: missing, not a number,
// out of range. Whole sentences, so that each language words them its way.
struct CountTexts {
  // The placeholders differ: notNumber takes the line's number and text, outside takes the value
  // and both limits, and missing takes none.
  const char* missing;
  const char* notNumber;
  const char* outside;
};
constexpr CountTexts kColumnCount = {"its column count is missing", "line {1} (\"{2}\") should be its column count",
                                     "its column count {1} is outside {2}..{3}"};
constexpr CountTexts kRowCount = {"its row count is missing", "line {1} (\"{2}\") should be its row count",
                                  "its row count {1} is outside {2}..{3}"};

int CountAt(const std::vector<std::string>& lines, size_t index, const CountTexts& what, int low, int high,
            const std::string& name) {
  int value = 0;
  if (index >= lines.size()) Refuse(name, Tr(what.missing));
  if (!IsNumber(lines[index], value))
    Refuse(name, Tr(what.notNumber, {std::to_string(index + 1), QuotedLine(lines[index])}));
  if (value < low || value > high)
    Refuse(name, Tr(what.outside, {std::to_string(value), std::to_string(low), std::to_string(high)}));
  return value;
}

}  // namespace

std::string ScriptLineProblem(const std::vector<std::string>& line) {
  // The conditional yields a temporary copy, which the reference keeps alive to the end of the
  // function.
  const std::string& codeText = line.size() > ScriptCodeColumn ? line[ScriptCodeColumn] : std::string();
  // A line without a code is accepted at once, whatever its other cells hold.
  if (codeText.empty()) return "";
  int code = 0;
  if (!IsNumber(codeText, code)) return Tr("its step code \"{1}\" is not a number", {QuotedLine(codeText)});
  // With LastEffect at 28, codes -1, 29 and 99 are refused; codes from 100 up are not held to this
  // range.
  if (code < 100 && (code < 0 || code > LastEffect))
    return Tr("its effect number {1} is outside 0..{2}", {codeText, std::to_string(LastEffect)});
  // Column c is stored at c - 1, and an empty cell leaves its 0.
  int values[5] = {};
  for (int c = 1; c <= 5 && c < static_cast<int>(line.size()); ++c)
    if (!line[c].empty() && !IsNumber(line[c], values[c - 1]))
      return Tr("its value \"{1}\" in column {2} is not a number", {QuotedLine(line[c]), std::to_string(c)});
  if (code == ResizeLeft || code == ResizeRight) {
    if (line.size() < 3 || line[1].empty() || line[2].empty()) return Tr("its resize step needs a width and a height");
    if (values[0] > MaxPictureColumns || values[1] > MaxPictureRows)
      return Tr("its resize step to {1} x {2} is beyond the largest picture, {3} x {4}",
                {QuotedLine(line[1]), QuotedLine(line[2]), std::to_string(MaxPictureColumns),
                 std::to_string(MaxPictureRows)});
  }
  return "";
}

// Empty cells get their line too, since a cell is found by its position alone. A line break inside
// a cell would shift all that follow.
std::string FormatScriptFile(const ScriptCells& script) {
  std::string out = std::to_string(script.Cols) + "\r\n" + std::to_string(script.Rows) + "\r\n";
  for (const std::string& cell : script.Cells) out += cell + "\r\n";
  return out;
}

ScriptCells ParseScriptFile(const std::string& text, const std::string& name) {
  // Only the head is split at first: the counts must pass their limits before they decide how many
  // lines to read and allocate.
  std::vector<std::string> lines = SplitTextLines(text, 2);
  ScriptCells script;
  // The grid's layout (the code in its last column) is fixed.
  script.Cols = CountAt(lines, 0, kColumnCount, ScriptColumns, ScriptColumns, name);
  // At least two rows are required, so the check below, which starts at row 1, has a line to test.
  script.Rows = CountAt(lines, 1, kRowCount, 2, MaxScriptRows, name);
  const size_t cells = static_cast<size_t>(script.Cols) * static_cast<size_t>(script.Rows);
  // Lines past the cells are never read; cells the file lacks at its end
  // are empty (an editor may have trimmed the empty lines there).
  lines = SplitTextLines(text, 2 + cells);
  // Padding also makes sure that begin() + 2 exists and that the cells number exactly Cols times
  // Rows.
  lines.resize(2 + cells);
  script.Cells.assign(std::make_move_iterator(lines.begin() + 2), std::make_move_iterator(lines.end()));
  std::vector<std::string> line(ScriptColumns);
  for (int r = 1; r < script.Rows; ++r) {
    for (int c = 0; c < ScriptColumns; ++c) line[c] = script.At(c, r);
    const std::string problem = ScriptLineProblem(line);
    if (!problem.empty()) Refuse(name, Tr("script line {1}: {2}", {std::to_string(r), problem}));
  }
  return script;
}

void SaveScriptFile(const std::string& path, const ScriptCells& script) {
  const std::string text = FormatScriptFile(script);
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

ScriptCells LoadScriptFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path, MaxScriptFileBytes);
  } catch (const EFileTooLarge&) {
    // Only the size error is reworded as a refusal; other read errors pass to the caller as they
    // are. The shift turns bytes into whole megabytes.
    Refuse(path, Tr("it is larger than any script ({1} MB)", {std::to_string(MaxScriptFileBytes >> 20)}));
  }
  return ParseScriptFile(std::string(bytes.begin(), bytes.end()), path);
}
