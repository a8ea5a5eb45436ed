#pragma once
// Parameter files (".amk"): the five slider values of every effect and the
// selected row of the effect list, one value a line.
#include <array>
#include <string>

constexpr int ParameterFileEffects = 29;
constexpr int ParameterFileLines = ParameterFileEffects * 6 + 1;

struct ParameterSet {
  // Values in slot order, as stored (a value outside a slider's range is
  // clamped only when that effect's sliders are shown).
  std::array<std::array<int, 5>, ParameterFileEffects> Values{};
  int Row = 1;  // 0..34
};

// The file's text: "[i]" and five values per effect, then the row; CR LF.
std::string FormatParameterFile(const ParameterSet& set);
// Reads the whole text or nothing: a short file, a missing or malformed
// line, a value that is not a number or a row outside 0..34 throws
// EConvertError naming `name` and the line. CR LF and LF both read.
ParameterSet ParseParameterFile(const std::string& text, const std::string& name);

// Written to a temporary file beside `path` and renamed over it.
void SaveParameterFile(const std::string& path, const ParameterSet& set);
// Throws EInOutError when the file cannot be read, EConvertError as above.
ParameterSet LoadParameterFile(const std::string& path);
