#pragma once
// Script files (".ams"): the script grid's column and row counts, then
// every cell column by column, header row included, one cell a line.
// The step codes of the grid's hidden column, and the checks a step line
// must pass before it is loaded or run.
#include <cstdint>
#include <string>
#include <vector>

constexpr int ScriptColumns = 7;
constexpr int ScriptInitialRows = 50;
// Lines are only ever inserted one at a time; a count beyond this is not a
// script of ours.
constexpr int MaxScriptRows = 100000;
// The column that holds a line's step code.
constexpr int ScriptCodeColumn = 6;

// Step codes: effect numbers 0..28, then the picture commands.
enum ScriptCode {
  ResizeLeft = 101,
  AutoContrast = 102,
  RotateLeft = 103,
  RotateRight = 104,
  StoreLeft = 105,
  StoreRight = 106,
  RetrieveLeft = 107,
  RetrieveRight = 108,
  ResizeRight = 109,
  SwapPictures = 110,
  RestoreSource = 111,
  InvertColours = 112,
};

// The cells of a script, column by column: cell (c, r) is Cells[c * Rows + r].
struct ScriptCells {
  int Cols = ScriptColumns;
  int Rows = ScriptInitialRows;
  std::vector<std::string> Cells = std::vector<std::string>(ScriptColumns * ScriptInitialRows);
  const std::string& At(int col, int row) const { return Cells[static_cast<size_t>(col) * Rows + row]; }
  std::string& At(int col, int row) { return Cells[static_cast<size_t>(col) * Rows + row]; }
};

// What keeps one line (its seven cells) from running: a code that is not a
// number or an effect code outside 0..28, a parameter that is not a number,
// a resize beyond the pictures the program takes. "" for a good line and
// for a line without a code (which is no step).
std::string ScriptLineProblem(const std::vector<std::string>& line);

// The file's text, lines ended by CR LF.
std::string FormatScriptFile(const ScriptCells& script);
// The largest script file: the counts and, for the most rows, cells of 64
// bytes on average (the captions are a few dozen, the numbers a few).
constexpr uint64_t MaxScriptFileBytes = (2 + uint64_t{ScriptColumns} * MaxScriptRows) * 64;

// The whole file or nothing: counts that are not numbers or out of range,
// or a bad step line throw EConvertError naming `name`, the line and the
// reason. Cells missing at the end of the file are empty. CR LF and LF both
// read; a UTF-8 byte-order mark is passed over; lines after the cells are
// ignored.
ScriptCells ParseScriptFile(const std::string& text, const std::string& name);

// Written to a temporary file beside `path` and renamed over it.
void SaveScriptFile(const std::string& path, const ScriptCells& script);
// Throws EInOutError when the file cannot be read, EConvertError as above
// and for a file beyond MaxScriptFileBytes (before reading it).
ScriptCells LoadScriptFile(const std::string& path);
