#pragma once
// Parameter files (".amk"): the five slider values of every effect and the
// selected row of the effect list, one value a line.
#include <array>
#include <cstdint>
#include <string>

// The layout is fixed by the files users have saved: the sliders of 29
// effects and a row of a list of 35. A registry of other counts is a
// decision about those files (what an old one means for a new effect or a
// moved row), not a constant to follow; tests hold the two together.
constexpr int ParameterFileEffects = 29;
constexpr int ParameterFileListRows = 35;
constexpr int ParameterFileLines = ParameterFileEffects * 6 + 1;

struct ParameterSet {
  // Values in slot order, as stored (a value outside a slider's range is
  // clamped only when that effect's sliders are shown).
  std::array<std::array<int, 5>, ParameterFileEffects> Values{};
  int Row = 1;  // 0 .. ParameterFileListRows - 1
};

// The file's text: "[i]" and five values per effect, then the row; CR LF.
std::string FormatParameterFile(const ParameterSet& set);
// A parameter file is some two kilobytes; none is larger than this.
constexpr uint64_t MaxParameterFileBytes = 64 * 1024;

// Reads the whole text or nothing: a header line that is not its effect's,
// a value that is not a number or a row outside 0..34 throws EConvertError
// naming `name` and the line. A short file repeats its last line for every
// value and the row it lacks (an empty one gives 0 throughout). CR LF and
// LF both read; a UTF-8 byte-order mark is passed over.
ParameterSet ParseParameterFile(const std::string& text, const std::string& name);

// Written to a temporary file beside `path` and renamed over it.
void SaveParameterFile(const std::string& path, const ParameterSet& set);
// Throws EInOutError when the file cannot be read, EConvertError as above
// and for a file beyond MaxParameterFileBytes (before reading it).
ParameterSet LoadParameterFile(const std::string& path);
