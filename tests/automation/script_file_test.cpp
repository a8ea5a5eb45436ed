// Script files: the layout, the round trip, and the files that are refused.
#include "automation/script_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/ui/messages.h"
#include "tests/support/scratch.h"

namespace {

// A 7 x 50 script with two steps: an effect with three values and a resize.
ScriptCells TwoSteps() {
  ScriptCells s;
  s.At(0, 0) = "Action";
  for (int c = 1; c <= 5; ++c) s.At(c, 0) = std::to_string(c);
  s.At(0, 1) = "Pixelation";
  s.At(1, 1) = "40";
  s.At(2, 1) = "30";
  // Columns 3 and 4 stay empty before this value, so the round trip also covers a gap inside a
  // row.
  s.At(5, 1) = "9";
  s.At(6, 1) = "10";
  s.At(0, 2) = "Resize left image";
  s.At(1, 2) = "320";
  s.At(2, 2) = "200";
  // The code says what a step is: 10 lies in the effect range 0..28, while 101 is a resize with
  // its width and height in columns 1 and 2.
  s.At(6, 2) = "101";
  return s;
}

// The file of TwoSteps with one cell (column, row) replaced.
std::string WithCell(int col, int row, const std::string& text) {
  // With the rest of the script valid, a refusal or an acceptance can only come from this one
  // cell.
  ScriptCells s = TwoSteps();
  s.At(col, row) = text;
  return FormatScriptFile(s);
}

}  // namespace

TEST(ScriptFile, CellsGoColumnByColumnAfterTheTwoCounts) {
  const std::vector<std::string> lines = SplitTextLines(FormatScriptFile(TwoSteps()));
  // The two counts plus 7 * 50 cells: empty cells take a line too.
  ASSERT_EQ(lines.size(), 352u);
  EXPECT_EQ(lines[0], "7");
  EXPECT_EQ(lines[1], "50");
  // Cell (c, r) is on line 3 + c * R + r, counted from 1.
  EXPECT_EQ(lines[2 + 0 * 50 + 0], "Action");
  EXPECT_EQ(lines[2 + 0 * 50 + 1], "Pixelation");
  // Column 5 starts after five whole columns: 2 + 250 + 1 is index 253.
  EXPECT_EQ(lines[2 + 5 * 50 + 1], "9");
  EXPECT_EQ(lines[2 + 6 * 50 + 2], "101");
  EXPECT_EQ(lines[2 + 6 * 50 + 0], "") << "the hidden column's header is empty";
}

TEST(ScriptFile, ReadsBackWhatItWroteWithCrLfOrLf) {
  const std::string text = FormatScriptFile(TwoSteps());
  std::string lf = text;
  // Erases just the CR of each pair and keeps its LF; the loop ends when no pair is left.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  for (const std::string& file : {text, lf}) {
    const ScriptCells back = ParseScriptFile(file, "two.ams");
    EXPECT_EQ(back.Cols, 7);
    EXPECT_EQ(back.Rows, 50);
    EXPECT_EQ(back.Cells, TwoSteps().Cells);
  }
}

TEST(ScriptFile, AnEmptyGridOfItsOwnSizeLoadsEmptyHeaderIncluded) {
  std::string text = "7\r\n50\r\n";
  for (int i = 0; i < 350; ++i) text += "\r\n";
  const ScriptCells s = ParseScriptFile(text, "empty.ams");
  for (const std::string& cell : s.Cells) EXPECT_EQ(cell, "");
}

TEST(ScriptFile, CellsMissingAtTheEndAreEmpty) {
  // As an editor leaves the file when it trims the empty lines at its end.
  const std::string whole = FormatScriptFile(TwoSteps());
  std::string trimmed = whole;
  // Drops one line end at a time while the text ends in two. It stops behind "101", the last
  // filled cell in column order, which keeps its own line end.
  while (trimmed.size() > 2 && trimmed.compare(trimmed.size() - 4, 4, "\r\n\r\n") == 0)
    trimmed.resize(trimmed.size() - 2);
  // Without this, a text with nothing to trim would pass as a second plain round trip.
  ASSERT_LT(trimmed.size(), whole.size());
  EXPECT_EQ(ParseScriptFile(trimmed, "trimmed.ams").Cells, TwoSteps().Cells);
  // The counts alone are enough: all 420 cells come back empty. The row count may differ from 50,
  // while the column count must be 7.
  const ScriptCells counts = ParseScriptFile("7\n60\n", "counts.ams");
  EXPECT_EQ(counts.Rows, 60);
  EXPECT_EQ(counts.Cells, std::vector<std::string>(7 * 60));
}

TEST(ScriptFile, AByteOrderMarkIsNotPartOfTheFirstLine) {
  EXPECT_EQ(ParseScriptFile("\xEF\xBB\xBF" + FormatScriptFile(TwoSteps()), "bom.ams").Cells, TwoSteps().Cells);
}

TEST(ScriptFile, AFileLargerThanAnyScriptIsRefusedUnread) {
  const std::string path = ScratchFolder() + "/am_script_huge.ams";
  {
    // The inner block closes the stream, so the whole file is on disk before it is loaded.
    std::ofstream huge(path, std::ios::binary);
    huge << FormatScriptFile(TwoSteps());
    // One byte written at this offset makes the file one byte larger than the limit. Its start is
    // a valid script, so the size is the reason left for refusing it.
    huge.seekp(static_cast<std::streamoff>(MaxScriptFileBytes));
    huge << '\n';
  }
  try {
    LoadScriptFile(path);
    ADD_FAILURE() << "was read";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("larger than any script"), std::string::npos) << e.what();
  }
  std::remove(path.c_str());
}

TEST(ScriptFile, RefusesFilesItCannotRunWithTheReason) {
  const std::string good = FormatScriptFile(TwoSteps());
  // The garbage text is given its length, 16, because its zero bytes would end a plain C string
  // early. Its first line stops at the CR LF, and the message shows the byte before PNG as an
  // escape.
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty", "", "column count is missing"},
      {"column count not a number", "seven\r\n50\r\n", "should be its column count"},
      {"another column count", "6\r\n50\r\n", "column count 6 is outside 7..7"},
      {"absurd row count", "7\r\n2000000000\r\n", "row count 2000000000 is outside"},
      {"row count missing", "7\r\n", "row count is missing"},
      {"garbage", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "line 1 (\"\\x89PNG\") should be its column count"},
      {"a long line", std::string(1 << 20, '7'), "line 1 (\"7777777777777777777777777777777777777777...\")"},
      {"code not a number", WithCell(6, 1, "ten"), "script line 1: its step code \"ten\" is not a number"},
      {"effect beyond the table", WithCell(6, 1, "29"), "effect number 29 is outside 0..28"},
      {"negative effect", WithCell(6, 1, "-1"), "effect number -1 is outside 0..28"},
      {"value not a number", WithCell(3, 1, "4x"), "its value \"4x\" in column 3 is not a number"},
      {"resize too wide", WithCell(1, 2, "32769"), "beyond the largest picture"},
      {"resize too high", WithCell(2, 2, "15002"), "beyond the largest picture"},
      {"resize without height", WithCell(2, 2, ""), "needs a width and a height"},
  };
  for (const auto& c : cases) {
    try {
      ParseScriptFile(c.text, "bad.ams");
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EConvertError& e) {
      const std::string message = e.what();
      // Only a fragment of the message is compared, enough to tell which check refused the text;
      // the file's name must be there as well.
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find("\"bad.ams\""), std::string::npos) << c.what;
    }
  }
}

TEST(ScriptFile, KeepsWhatTheRunnerSkipsOrTakesAsItStands) {
  // These sit just inside the limits of the refusals above: width 32768 passes and 32769 does not,
  // height 15001 passes and 15002 does not. Code 29 is refused as an effect, yet 150 passes.
  const struct {
    int col, row;
    const char* text;
  } accepted[] = {
      {6, 3, "150"},     // an unknown command code is skipped by the runner
      {1, 4, "words"},   // a line without a code is no step
      {1, 2, "32768"},   // the widest picture
      {2, 2, "15001"},   // the highest
      {1, 2, "1"},       // below 2 the resize leaves the picture as it is
      {0, 0, "Aktion"},  // the header comes in its file's language
  };
  for (const auto& a : accepted) EXPECT_NO_THROW(ParseScriptFile(WithCell(a.col, a.row, a.text), "ok.ams")) << a.text;
}

// The refusal reads in the interface language, the file's name and the
// reason's numbers in their places.
TEST(ScriptFile, TheRefusalReadsInTheInterfaceLanguage) {
  const struct {
    const char* language;
    const char* expected;
  } cases[] = {
      {"French",
       "« bad.ams » n'est pas un fichier de script que l'on peut charger : le nombre de colonnes 6 est hors "
       "de 7..7. Le script n'a pas été modifié."},
      {"German",
       "„bad.ams“ ist keine Skriptdatei, die geladen werden kann: die Spaltenzahl 6 liegt außerhalb von "
       "7..7. Das Skript wurde nicht geändert."},
  };
  for (const auto& c : cases) {
    // The language stays set after the call, so each case replaces the one before it.
    SetMessageLanguage(std::string(AM_RESOURCE_DIR) + "/messages", c.language);
    try {
      ParseScriptFile("6\r\n50\r\n", "bad.ams");
      ADD_FAILURE() << c.language << ": loaded";
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  // Back to English, since other tests here look for English wording and may run later in the same
  // process.
  SetMessageLanguage(std::string(AM_RESOURCE_DIR) + "/messages", "English");
}
