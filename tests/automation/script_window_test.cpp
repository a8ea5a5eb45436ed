// The script window's grid: writing lines from the menu, inserting and
// deleting, the cell click into the effect panel, and script files.
#include "tests/app/app_fixture.h"

#include <fstream>

#include "platform/core/text.h"
#include "tests/support/scratch.h"

namespace {

// Script() and Grid() return references into the running program, so what a test writes to the
// grid is what the program's handlers read next.
struct ScriptWindowTest : ProgramTest {
  TForm14& Script() { return *program->Form14Ptr(); }
  TStringGrid& Grid() { return Script().StringGrid1; }
  std::string Cell(int c, int r) { return Grid().Cell(c, r); }
  // Reads all seven columns, so a comparison with a whole line also checks the hidden column 6,
  // where the effect or command number is kept as text.
  std::vector<std::string> Line(int r) {
    std::vector<std::string> line;
    for (int c = 0; c < 7; ++c) line.push_back(Cell(c, r));
    return line;
  }
  // Past the click guard of the window's creation.
  void StartScripts() {
    StartOn(SmallPhoto());
    // Twice the guard's 500 ms, so a click made after this call is acted on.
    desk.App.RunFor(1000);
  }
  std::string TempFile(const std::string& name) { return ScratchFolder() + "/" + name; }
  void Click(int col, int row, TMouseButton button = mbLeft) {
    // The handler gets 0, 0 as the mouse position for each click, so the cell has to be selected
    // first for the click to land on it.
    if (button == mbLeft) Grid().SelectCell(col, row);
    Script().StringGrid1MouseUp(button, {}, 0, 0);
  }
};

}  // namespace

TEST_F(ScriptWindowTest, TheGridStartsWithItsHeaderAndAHiddenCodeColumn) {
  StartScripts();
  EXPECT_EQ(Grid().ColCount(), 7);
  EXPECT_EQ(Grid().RowCount(), 50);
  EXPECT_EQ(Line(0), (std::vector<std::string>{"Action", "1", "2", "3", "4", "5", ""}));
  // Column 6 has an empty caption and the width -1: it is out of sight, but its cells can still be
  // read and written.
  EXPECT_EQ(Grid().ColWidth(6), -1);
  EXPECT_EQ(Grid().ColWidth(0), 10 * Grid().ColWidth(1));
}

TEST_F(ScriptWindowTest, AddCurrentEffectWritesTheShownSlidersAndMovesDownUntilRow49) {
  StartScripts();
  Choose(10);  // pixelation shows all five sliders
  const int values[5] = {40, 30, 70, 4, 9};
  for (int s = 0; s < 5; ++s) Panel().Slider(s).SetPosition(values[s]);
  Script().Addcurrenteffect1Click();
  // Slider s goes to column s + 1, and the number of the chosen effect to column 6.
  EXPECT_EQ(Line(1), (std::vector<std::string>{"Pixelation", "40", "30", "70", "4", "9", "10"}));
  EXPECT_EQ(Grid().Row(), 2);

  Choose(14);  // no sliders: empty values
  Script().Addcurrenteffect1Click();
  EXPECT_EQ(Line(2), (std::vector<std::string>{Panel().ChosenEffectText(), "", "", "", "", "", "14"}));

  Script().Insertline1Click();  // 51 rows: the last one still does not move the selection
  // With 51 rows the last index is 50, so there is a row below 49. The selection stays all the
  // same: the limit is the fixed row 49, not the row count.
  Grid().SetRow(49);
  Script().Addcurrenteffect1Click();
  EXPECT_EQ(Cell(6, 49), "14");
  EXPECT_EQ(Grid().Row(), 49);
}

TEST_F(ScriptWindowTest, AddCurrentEffectNamesTheEffectTheLineRunsWhateverRowIsHighlighted) {
  StartScripts();
  const struct {
    const char* what;
    int chosen, highlighted;  // highlighted: a row, not committed
    const char* text;
  } cases[] = {
      {"another effect's row", 0, EffectRow(23), "Pencil sketch 1"},
      {"a heading", 10, 0, "Pixelation"},
      {"the chosen row itself", 23, EffectRow(23), "Pencil sketch 4"},
  };
  int row = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Choose(c.chosen);
    // The highlight is moved after the choice, so that the two differ: in the first case effect 0
    // is chosen while the row of effect 23 is highlighted, and the line must still name effect 0.
    Panel().HighlightRow(c.highlighted);
    Grid().SetRow(row);
    Script().Addcurrenteffect1Click();
    EXPECT_EQ(Cell(0, row), c.text);
    EXPECT_EQ(Cell(6, row), std::to_string(c.chosen));
    ++row;
  }
}

TEST_F(ScriptWindowTest, InsertAndDeleteLinesMoveEveryColumn) {
  StartScripts();
  for (int r = 1; r <= 3; ++r) {
    Grid().SetRow(r);
    Script().CommandLineClick(*Script().PopupMenu1.Items.Find("Invertcolors1"), 112);
    // The three lines are otherwise alike, so column 1 gets the row each one started in. That
    // number shows afterwards where a line has moved.
    Grid().SetCell(1, r, std::to_string(r));
  }
  Grid().SetRow(1);
  Script().Insertline1Click();
  EXPECT_EQ(Grid().RowCount(), 51);
  EXPECT_EQ(Grid().Row(), 1);
  EXPECT_EQ(Line(1), std::vector<std::string>(7));
  // The empty line takes row 1 and the old rows 1 to 3 move to rows 2 to 4, each one keeping its
  // marker.
  EXPECT_EQ(Cell(1, 2), "1");
  EXPECT_EQ(Cell(1, 4), "3");
  EXPECT_EQ(Line(4)[0], "Invert colors");

  const std::string path = TempFile("inserted.ams");
  Script().SaveStringGrid(path);
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two leading lines, the second being the row count, and one line for each of the 51 x 7 = 357
  // cells make 359.
  EXPECT_EQ(SplitTextLines(text).size(), 359u);
  EXPECT_EQ(SplitTextLines(text)[1], "51");

  Grid().SetRow(2);
  Script().Deleteline1Click();
  EXPECT_EQ(Grid().RowCount(), 51) << "nothing removes a row";
  // Row 2 held the line marked 1. Deleting it pulls the following lines up, so the line marked 2
  // takes its place and the last row is left empty.
  EXPECT_EQ(Cell(1, 2), "2");
  EXPECT_EQ(Line(50), std::vector<std::string>(7));
  Grid().SetRow(50);
  Grid().SetCell(0, 50, "last");
  Script().Deleteline1Click();
  EXPECT_EQ(Cell(0, 50), "") << "delete on the last row only empties it";
}

TEST_F(ScriptWindowTest, ResizeLinesAskTwiceAndRefuseSizesBeyondThePictureLimits) {
  StartScripts();
  auto& dialogs = desk.Fakes.Dialogs;
  TMenuItem& resizeLeft = *Script().PopupMenu1.Items.Find("Resizesourceimage1");
  // The answers are used up in order, the width first and then the height, and end up in columns 1
  // and 2.
  dialogs.InputAnswers = {"320", "200"};
  resizeLeft.Click();
  ASSERT_EQ(dialogs.Inputs.size(), 2u);
  EXPECT_EQ(dialogs.Inputs[0].Prompt, "x = ");
  EXPECT_EQ(dialogs.Inputs[0].Value, "36") << "the source's width is proposed";
  EXPECT_EQ(dialogs.Inputs[1].Value, "24");
  EXPECT_EQ(Line(1), (std::vector<std::string>{"Resize left image", "320", "200", "", "", "", "101"}));

  // Row 2 is still empty, so a line written in spite of a refused answer would show in its column
  // 6.
  Grid().SetRow(2);
  const struct {
    // An empty optional stands for a cancelled dialog, which differs from a dialog confirmed with
    // some text.
    std::deque<std::optional<std::string>> answers;
    const char* what;
  } unwritten[] = {{{std::nullopt}, "cancelled"},
                   {{"320", std::nullopt}, "second cancelled"},
                   {{"0", "10"}, "zero"},
                   {{"40000", "10"}, "too wide"}};
  for (const auto& u : unwritten) {
    dialogs.InputAnswers = u.answers;
    resizeLeft.Click();
    EXPECT_EQ(Cell(6, 2), "") << u.what;
  }
  // The width of 40000 is the last case, so the newest message box belongs to it.
  EXPECT_NE(Boxes().back().find("at most 32768 pixels wide"), std::string::npos);
}

TEST_F(ScriptWindowTest, ACellClickLoadsTheLineIntoThePanel) {
  StartOn(SmallPhoto());
  auto& dialogs = desk.Fakes.Dialogs;
  // A number in column 6 is enough to make row 1 a step. The 40 in column 1 is there to be carried
  // to the first slider.
  Grid().SetCell(6, 1, "10");
  Grid().SetCell(1, 1, "40");
  dialogs.InputAnswers = {"55"};
  Script().Loadscript1Click();  // cancelled, the guard armed all the same
  // The guard drops this click before anything is asked, so the queued 55 is left for the next
  // one.
  Click(2, 1);
  EXPECT_TRUE(dialogs.Inputs.empty()) << "ignored within half a second of a load";

  desk.App.RunFor(500);
  Click(2, 1);
  ASSERT_EQ(dialogs.Inputs.size(), 1u);
  EXPECT_EQ(dialogs.Inputs[0].Prompt, "# = ");
  EXPECT_EQ(Cell(2, 1), "55");
  EXPECT_EQ(Panel().CurrentEffect, 10);
  // The whole line is loaded, not just the clicked cell: slider 0 takes the 40 that was already
  // there and slider 1 the 55 just entered.
  EXPECT_EQ(Panel().Slider(0).Position(), 40);
  EXPECT_EQ(Panel().Slider(1).Position(), 55);
  EXPECT_EQ(Grid().Col(), 0);
  EXPECT_EQ(Script().FormStyle(), fsStayOnTop);

  dialogs.InputAnswers = {"many"};
  Click(3, 1);
  EXPECT_EQ(Cell(3, 1), "") << "a text that is no number is dropped";
  dialogs.InputAnswers = {"7"};
  // Column 6 of row 5 is empty, so the line holds no step and the 7 must not be stored.
  Click(3, 5);
  EXPECT_EQ(Cell(3, 5), "") << "values go only on lines that hold a step";
}

TEST_F(ScriptWindowTest, ARefusedFileLeavesTheGridAndArmsTheClickGuard) {
  StartScripts();
  Grid().SetCell(0, 1, "kept");
  const std::string path = TempFile("bad.ams");
  {
    std::ofstream out(path, std::ios::binary);
    // The file announces 50 rows but ends after a single cell, so the load has to refuse it.
    out << "6\r\n50\r\nAction\r\n";
  }
  desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{path, 1});
  User([&] { Script().Loadscript1Click(); });
  ASSERT_FALSE(Boxes().empty());
  EXPECT_NE(Boxes().back().find("is not a script file that can be loaded"), std::string::npos) << Boxes().back();
  // The marker survives only if the file is refused before any cell is overwritten.
  EXPECT_EQ(Cell(0, 1), "kept");
  EXPECT_EQ(Script().Timer1.Interval(), 500);
  // The refusal must also leave the stay-on-top windows restored after the file dialog.
  EXPECT_FALSE(desk.App.TopMostsNormalized());
  EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs.back().Filter, "Artimorphica script file|*.ams");
}

TEST_F(ScriptWindowTest, ASavedScriptLoadsBackWithItsRowCount) {
  StartScripts();
  Grid().SetRow(3);
  // The extra row makes 51, so the count checked after loading cannot be mistaken for the starting
  // 50.
  Script().Insertline1Click();
  Grid().SetCell(0, 2, "Invert colors");
  Grid().SetCell(6, 2, "112");
  const std::string path = TempFile("round.ams");
  desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{path, 1});
  Script().Savescript1Click();
  desk.Fakes.Dialogs.Answers = {IDOK};
  Script().Newscript1Click();
  // Proves that the grid was emptied, so the 112 found later can only come from the file.
  EXPECT_EQ(Cell(6, 2), "");
  EXPECT_EQ(Cell(0, 0), "Action") << "the header stays";
  desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{path, 1});
  Script().Loadscript1Click();
  EXPECT_EQ(Grid().RowCount(), 51);
  EXPECT_EQ(Cell(6, 2), "112");
  EXPECT_EQ(Grid().ColWidth(6), -1);
}

// The script window docks against the effect panel's left edge and the
// panel against the script window's right edge; moved to the screen's edge,
// the other window went off screen (x = -233).
TEST_F(ScriptWindowTest, ADockedWindowStaysInsideTheScreen) {
  StartScripts();
  TForm14& script = Script();
  TForm4& panel = Panel();
  const TRect area = desk.App.Screen().WorkArea;
  User([&] {
    panel.Show();
    script.Show();
  });
  // Each case moves one window and checks the other, which has to follow without leaving the work
  // area.
  const struct {
    const char* what;
    TForm* moved;
    int left;
    TForm* docked;
  } cases[] = {
      {"panel to the left edge", &panel, area.Left + 40, &script},
      {"script window to the right edge", &script, area.Right - script.Width() - 10, &panel},
      {"panel in the middle", &panel, area.Left + 900, &script},
  };
  for (const auto& c : cases) {
    User([&] {
      c.moved->Activate();
      c.moved->UserBounds(c.left, area.Top + 100, c.moved->ClientWidth(), c.moved->ClientHeight());
    });
    EXPECT_GE(c.docked->Left(), area.Left) << c.what;
    EXPECT_LE(c.docked->Left() + c.docked->Width(), area.Right) << c.what;
    EXPECT_EQ(c.docked->Top(), area.Top + 100) << c.what;
  }
  // With room, the script window lies against the panel's left edge.
  EXPECT_EQ(script.Left() + script.Width(), panel.Left());
}

// The window used to open centred on the main window, over most of the
// panel, until one of them was moved.
TEST_F(ScriptWindowTest, TheWindowOpensBesideThePanelNotOverIt) {
  StartScripts();
  TForm14& script = Script();
  TForm4& panel = Panel();
  const TRect area = desk.App.Screen().WorkArea;
  const struct {
    const char* what;
    int panelLeft;
    bool panelMoves;  // no room on the panel's left
  } cases[] = {
      {"room on the panel's left", area.Left + 700, false},
      {"the panel near the screen's left edge", area.Left + 100, true},
  };
  for (const auto& c : cases) {
    User([&] {
      // The window is closed first, so that the menu click really opens it and places it anew.
      script.Close();
      panel.Show();
      panel.SetBounds(c.panelLeft, area.Top + 150, panel.Width(), panel.Height());
      // Starting 30 pixels right of and below the panel's corner makes the two overlap, which is
      // what causes the window to be moved.
      script.SetBounds(c.panelLeft + 30, area.Top + 180, script.Width(), script.Height());
      program->Form1().Script1Click();
    });
    ASSERT_TRUE(script.Visible()) << c.what;
    EXPECT_EQ(script.Left() + script.Width(), panel.Left()) << c.what;
    EXPECT_EQ(script.Top(), panel.Top()) << c.what;
    EXPECT_GE(script.Left(), area.Left) << c.what;
    // With only 100 pixels on its left the panel has to give way; at 700 it must keep its place.
    EXPECT_EQ(panel.Left() != c.panelLeft, c.panelMoves) << c.what;
  }
  // Where they do not meet, the window stays where it was put.
  User([&] {
    script.Close();
    panel.Show();
    panel.SetBounds(area.Left + 900, area.Top + 150, panel.Width(), panel.Height());
    script.SetBounds(area.Left + 10, area.Top + 300, script.Width(), script.Height());
    program->Form1().Script1Click();
  });
  EXPECT_EQ(script.Left(), area.Left + 10);
  EXPECT_EQ(script.Top(), area.Top + 300);
}
