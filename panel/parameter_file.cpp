#include "panel/parameter_file.h"

#include <algorithm>
#include <vector>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/messages.h"

namespace {

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
  throw EConvertError(
      Tr("\"{1}\" is not a parameter file that can be loaded: {2}. No parameter was changed.", {name, why}));
}

// Line `index` as the file gives it: a short file repeats its last line for
// every line it lacks, an empty one reads "0" throughout.
struct FileLines {
  std::vector<std::string> lines;
  const std::string& At(int index) const {
    static const std::string zero = "0";
    if (lines.empty()) return zero;
    return lines[std::min<size_t>(static_cast<size_t>(index), lines.size() - 1)];
  }
  // The line number (from 1) a message names for `index`: the repeated last
  // line for one the file lacks.
  int Number(int index) const {
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(index), lines.size() - 1)) + 1;
  }
};

// Refuses for line `index`, or for its line ends: a carriage return inside
// a line is a file whose lines end in CR alone, read as one long line, which
// `why` would misname.
[[noreturn]] void RefuseLine(const FileLines& file, int index, const std::string& name, const std::string& why) {
  if (file.At(index).find('\r') != std::string::npos)
    Refuse(name, Tr("its lines end in a carriage return alone (CR), where a parameter file's lines end in CR LF or "
                    "in LF"));
  Refuse(name, why);
}

int NumberAt(const FileLines& file, int index, const std::string& name) {
  int value = 0;
  if (!TryStrToInt(Trimmed(file.At(index)), value))
    RefuseLine(file, index, name,
               Tr("line {1} (\"{2}\") is not a whole number",
                  {std::to_string(file.Number(index)), QuotedLine(file.At(index))}));
  return value;
}

}  // namespace

std::string FormatParameterFile(const ParameterSet& set) {
  std::string out;
  for (int e = 0; e < ParameterFileEffects; ++e) {
    out += "[" + std::to_string(e) + "]\r\n";
    for (int v : set.Values[e]) out += std::to_string(v) + "\r\n";
  }
  out += std::to_string(set.Row) + "\r\n";
  return out;
}

ParameterSet ParseParameterFile(const std::string& text, const std::string& name) {
  // Lines after the row are never read.
  const FileLines file{SplitTextLines(text, ParameterFileLines)};
  ParameterSet set;
  for (int e = 0; e < ParameterFileEffects; ++e) {
    const int header = e * 6;
    // A header the file has must be the effect's; one it lacks is not
    // looked at.
    if (header < static_cast<int>(file.lines.size()) && Trimmed(file.At(header)) != "[" + std::to_string(e) + "]")
      RefuseLine(file, header, name, Tr("line {1} should read [{2}]", {std::to_string(header + 1), std::to_string(e)}));
    for (int s = 0; s < 5; ++s) set.Values[e][s] = NumberAt(file, header + 1 + s, name);
  }
  set.Row = NumberAt(file, ParameterFileLines - 1, name);
  if (set.Row < 0 || set.Row >= ParameterFileListRows)
    Refuse(name, Tr("its list row {1} is outside 0..{2}",
                    {std::to_string(set.Row), std::to_string(ParameterFileListRows - 1)}));
  return set;
}

void SaveParameterFile(const std::string& path, const ParameterSet& set) {
  const std::string text = FormatParameterFile(set);
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

ParameterSet LoadParameterFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path, MaxParameterFileBytes);
  } catch (const EFileTooLarge&) {
    Refuse(path, Tr("it is larger than any parameter file ({1} KB)", {std::to_string(MaxParameterFileBytes / 1024)}));
  }
  return ParseParameterFile(std::string(bytes.begin(), bytes.end()), path);
}
