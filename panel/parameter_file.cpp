#include "panel/parameter_file.h"

#include <vector>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/messages.h"

namespace {

constexpr int ListRows = 35;

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

[[noreturn]] void Refuse(const std::string& name, const std::string& why) {
  throw EConvertError(
      Tr("\"{1}\" is not a parameter file that can be loaded: {2}. No parameter was changed.", {name, why}));
}

int NumberAt(const std::vector<std::string>& lines, int index, const std::string& name) {
  int value = 0;
  if (!TryStrToInt(Trimmed(lines[index]), value))
    Refuse(name, Tr("line {1} (\"{2}\") is not a whole number", {std::to_string(index + 1), lines[index]}));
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
  const std::vector<std::string> lines = SplitTextLines(text);
  if (static_cast<int>(lines.size()) < ParameterFileLines)
    Refuse(name, Tr("it has {1} lines where {2} are needed",
                    {std::to_string(lines.size()), std::to_string(ParameterFileLines)}));
  ParameterSet set;
  for (int e = 0; e < ParameterFileEffects; ++e) {
    const int header = e * 6;
    if (Trimmed(lines[header]) != "[" + std::to_string(e) + "]")
      Refuse(name, Tr("line {1} should read [{2}]", {std::to_string(header + 1), std::to_string(e)}));
    for (int s = 0; s < 5; ++s) set.Values[e][s] = NumberAt(lines, header + 1 + s, name);
  }
  set.Row = NumberAt(lines, ParameterFileLines - 1, name);
  if (set.Row < 0 || set.Row >= ListRows)
    Refuse(name, Tr("its list row {1} is outside 0..{2}", {std::to_string(set.Row), std::to_string(ListRows - 1)}));
  // Lines after the row are ignored.
  return set;
}

void SaveParameterFile(const std::string& path, const ParameterSet& set) {
  const std::string text = FormatParameterFile(set);
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

ParameterSet LoadParameterFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  return ParseParameterFile(std::string(bytes.begin(), bytes.end()), path);
}
