// The effect panel: the list and its rows, the sliders per effect, "MAX"
// and the resets, parameter files, the window's show, close, collapse and
// restore, the finishing options and the sample pop-up's fade.
#include <filesystem>
#include <fstream>

#include "app/languages.h"
#include "effects/registry.h"
#include "imaging/paper_textures.h"
#include "panel/parameter_file.h"
#include "panel/sample_popup.h"
#include "platform/core/errors.h"
#include "tests/app/app_fixture.h"
#include "tests/support/scratch.h"

namespace {

// The prefix keeps these files apart from the fixture's am_app_test_source.png, which lies in the
// same scratch folder.
std::string TempPath(const std::string& name) { return ScratchFolder() + "/am_panel_" + name; }

// Binary mode keeps the CR LF line ends exactly as the test spells them. The stream is a
// temporary, closed at the end of the statement, so the file is complete before anything loads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each test starts with the program on the 36 x 24 photo and the panel shown through the event
// loop. The showing also arms a preview, so a test that needs an idle timer first runs the clock
// on.
struct PanelTest : ProgramTest {
  // The order matters: Panel() reaches through `program`, which is null until StartOn has built
  // it.
  void SetUp() override {
    StartOn(SmallPhoto());
    User([&] { Panel().Show(); });
  }
  // The pointer over a row of the open list.
  void Hover(int row) { Panel().ListBox1MouseMove(10, row * 13 + 5); }
  // The result pane takes another size: the merge row is refused.
  void MakeSizesDiffer() {
    // Only the width differs, 50 against the photo's 36, which is enough for the merge row to be
    // refused.
    Main().Image2.SetPicture(TBitmap(50, 24));
    Main().Image2.SetBounds(0, 0, 50, 24);
  }
  // The loop runs to idle after the press, so its effects have settled when the test looks.
  // KeysInQuickSuccession posts its presses directly because it needs them to overlap. The handler
  // gets this function's own copy of the key.
  void Key(TKey key) {
    User([&] { Panel().FormKeyDown(key, 0); });
  }
  std::array<int, 5> Stored(int effect) {
    std::array<int, 5> v{};
    for (int s = 0; s < 5; ++s) v[s] = Panel().EffectParams[effect][s];
    return v;
  }
  // Reads hidden sliders as well: for effect 14, which shows none, all five positions still have
  // to equal the stored values.
  std::array<int, 5> Shown() {
    std::array<int, 5> v{};
    for (int s = 0; s < 5; ++s) v[s] = Panel().Slider(s).Position();
    return v;
  }
  // Queues the answer for one open or save dialog. A dialog that finds no answer counts as
  // cancelled, which ABadOrMissingParameterFileChangesNothing uses at its end.
  void AnswerFile(const std::string& path) { desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{path, 1}); }
};

// Headings (rows 0 and 7), row 33 and rows outside the list (-1 and 35) give effect 14, so a
// lookup has a usable effect number even where no effect stands.
TEST(EffectList, RowsMapToTheirEffectsAndHeadingsToFrameOnly) {
  const struct {
    int row, effect;
    const char* text;
  } rows[] = {
      {0, 14, "Pencil sketch effects"},
      {1, 0, "Pencil sketch 1"},
      {4, 16, "Oil pastel sketch (color)"},
      {5, 23, "Pencil sketch 4"},
      {6, 24, "Pencil sketch 5"},
      {7, 14, "Pen & Ink sketch effects"},
      {9, 21, "Pen & Ink sketch 2"},
      {17, 15, "Painting 7 (brushstrokes)"},
      {19, 27, "Painting 9 (watercolor)"},
      {20, 28, "Painting 10 (brushstrokes)"},
      {27, 25, "Emergence 2"},
      {32, 13, "Merge source and result images"},
      {33, 14, "No effect"},
      {-1, 14, ""},
      {35, 14, ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(RowEffect(r.row), r.effect) << "row " << r.row;
    EXPECT_EQ(EffectRowText(r.row), r.text) << "row " << r.row;
  }
  // The 53 blanks belong to the row's text, so an exact comparison has to include them.
  EXPECT_EQ(EffectRowText(34), "Frame, texture and text only" + std::string(53, ' '));
  // Only this direction can hold for every number: rows 0 and 7 both give effect 14, so going from
  // a row to its effect and back may end on another row.
  for (int effect = 0; effect < EffectCount(); ++effect) EXPECT_EQ(RowEffect(EffectRow(effect)), effect);
  // Headings have no sample, so the index falls behind the row: row 1 gives 0, row 8 lies past two
  // headings and gives 6, and at row 34 the distance has grown to 6, giving 28.
  EXPECT_EQ(SampleIndexOfRow(1), 0);
  EXPECT_EQ(SampleIndexOfRow(8), 6);
  EXPECT_EQ(SampleIndexOfRow(34), 28);
}

// The highlight and the choice are separate states. Hovering moves ListBox1.ItemIndex alone, and
// CurrentEffect follows on a commit, here by Image5Click with the list closed or by Select on a
// row.
TEST_F(PanelTest, TheBoxOpensTheListAndCommitsTheRowAHoverLeftHighlighted) {
  TForm4& panel = Panel();
  EXPECT_FALSE(panel.ListBox1.Visible());
  User([&] { panel.Edit1Click(); });
  EXPECT_TRUE(panel.ListBox1.Visible());
  EXPECT_TRUE(program->Form16Ptr()->Visible()) << "the sample pop-up shows with the list";
  // Hover counts rows of 13 pixels from the list's top, so row 12 is y = 12 * 13 + 5 = 161, inside
  // the row and clear of its edges.
  Hover(12);
  Hover(7);  // a heading keeps the highlight where it was
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 12);
  User([&] { panel.ListBox1MouseLeave(); });
  EXPECT_FALSE(panel.ListBox1.Visible());
  EXPECT_EQ(panel.CurrentEffect, 0) << "hovering alone chooses nothing";
  // The list is hidden again but still remembers row 12, and that is the row committed: effect 5.
  User([&] { panel.Image5Click(); });
  EXPECT_EQ(panel.CurrentEffect, 5);
  EXPECT_EQ(panel.Edit1.Text(), "Painting 2 (bilateral filter)");
  // Clicking a row commits it and closes the list.
  Hover(26);
  // Select acts as the whole click, highlight and commit, so no ListBox1Click follows it as in
  // Choose.
  User([&] { panel.ListBox1.Select(26); });
  EXPECT_EQ(panel.CurrentEffect, 22);
  EXPECT_FALSE(panel.ListBox1.Visible());
  EXPECT_FALSE(program->Form16Ptr()->Visible());
  // A heading click does nothing and leaves the list open.
  User([&] { panel.Edit1Click(); });
  // Row 21 is a heading. Clicking one must not commit it, whereas the Up key does commit a
  // heading, as effect 14; the two paths differ on purpose in these tests.
  User([&] { panel.ListBox1.Select(21); });
  EXPECT_TRUE(panel.ListBox1.Visible());
  EXPECT_EQ(panel.CurrentEffect, 22);
}

TEST_F(PanelTest, RowsAreDrawnInTheStylesColours) {
  struct Case {
    // A pointer to member lets one loop run each style's own menu handler on the main window.
    void (TForm1::*style)();
    TColor row, highlighted;
  };
  const Case cases[] = {
      {&TForm1::Carbon1Click, TColor(2302755), TColor(16750899)},  // Charcoal: dark rows, a blue highlight
      {&TForm1::Slate1Click, clWhite, TColor(16759654)},           // the others: white rows, a light blue one
      {&TForm1::Obsidian1Click, clWhite, TColor(16759654)},
  };
  for (const Case& c : cases) {
    User([&] { (Main().*c.style)(); });
    // Row 3 is highlighted and row 2 is not, so one bitmap two rows high shows both colours.
    Panel().ListBox1.SetItemIndex(3);
    TBitmap rows(120, 26);
    Panel().ListBox1DrawItem(2, rows.Canvas(), Rect(0, 0, 120, 13));
    Panel().ListBox1DrawItem(3, rows.Canvas(), Rect(0, 13, 120, 26));
    // The samples are taken at the right edge, x = 118, to read the row's background rather than
    // its text; y = 6 and y = 19 are the middles of the two 13-pixel rows.
    EXPECT_EQ(PixelAt(rows, 118, 6), c.row) << Main().StyleName;
    EXPECT_EQ(PixelAt(rows, 118, 19), c.highlighted) << Main().StyleName;
  }
}

TEST_F(PanelTest, ARowsTextStaysInsideItsRow) {
  // Descenders ("g", "p") that reach below the row are painted over by the
  // next row. Headings are bold; "Emergence" and "Vintage photo" hang low.
  Panel().ListBox1.SetItemIndex(1);
  // None of these is the highlighted row 1, so their background is the plain white that the ink
  // count below leaves out.
  for (int row : {7, 26, 31}) {
    // The strip is three rows high and the row is drawn into the middle one, y 13 to 25. Red marks
    // what was never touched, so any other colour above or below that band is a spill.
    TBitmap strip(270, 39);
    strip.Fill(clRed);
    Panel().ListBox1DrawItem(row, strip.Canvas(), Rect(0, 13, 270, 26));
    int inked = 0;
    for (int y = 0; y < 39; ++y)
      for (int x = 0; x < 270; ++x) {
        if (PixelAt(strip, x, y) == clRed) continue;
        EXPECT_TRUE(y >= 13 && y < 26) << "row " << row << " drew at (" << x << ", " << y << ")";
        // White is the row's background, so a row that was filled but got no text leaves the count
        // at 0 and fails below.
        if (PixelAt(strip, x, y) != clWhite) ++inked;
      }
    EXPECT_GT(inked, 0) << "row " << row;
  }
}

TEST_F(PanelTest, AnEffectsNameReadRightToLeftKeepsTheIndentOnTheLeft) {
  // An effect's row starts with its indent and marker whatever the name's
  // direction: the name's letters begin where a Latin name's do.
  TForm4& panel = Panel();
  panel.ListBox1.SetItemIndex(1);
  // Puts the name into row 8, draws that row and returns the leftmost x whose colour differs from
  // the background, which is read from the top right corner. A strip with nothing drawn returns
  // its width, 270.
  auto firstInk = [&](const std::string& name) {
    std::vector<std::string> items = panel.ListBox1.Items();
    // Row 8 holds an effect, not a heading, and is not the highlighted row, so every name is drawn
    // with the same indent on the same background.
    items[8] = name;
    panel.ListBox1.SetItems(items);
    TBitmap strip(270, 13);
    panel.ListBox1DrawItem(8, strip.Canvas(), Rect(0, 0, 270, 13));
    int first = 270;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 270; ++x)
        if (PixelAt(strip, x, y) != PixelAt(strip, 269, 0)) first = std::min(first, x);
    return first;
  };
  const int latin = firstInk("Pencil");
  EXPECT_GT(latin, 10) << "the indent";
  // Compared with the measured Latin start rather than a number, so the test does not depend on
  // the size of the indent.
  EXPECT_EQ(firstInk("\u0642\u0644\u0645 \u0631\u0635\u0627\u0635"), latin);
  EXPECT_EQ(firstInk("\u05E2\u05D9\u05E4\u05E8\u05D5\u05DF"), latin);
}

TEST_F(PanelTest, TheMergeRowIsRefusedWhileTheTwoPicturesDifferInSize) {
  TForm4& panel = Panel();
  Choose(13);
  EXPECT_EQ(panel.CurrentEffect, 13) << "equal sizes";
  MakeSizesDiffer();
  Choose(13);
  // The refusal does not keep the former choice: the panel falls back to row 34 and effect 14, and
  // the highlight and CurrentEffect still agree.
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 34);
  EXPECT_EQ(panel.CurrentEffect, 14);
  // Neither the keys nor the pointer stop on it.
  panel.ListBox1.SetItemIndex(31);
  // Going down, the step from 31 passes both 32 and 33 and lands on 34. Going up, 33 is a stop and
  // only 32 is passed over, so it takes two presses to return to 31.
  Key(VK_DOWN);
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 34);
  Key(VK_UP);
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 33);
  Key(VK_UP);
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 31);
  Hover(32);
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 31);
}

TEST_F(PanelTest, UpAndDownWalkTheListCommittingEachRowTheyPass) {
  TForm4& panel = Panel();
  Choose(3);  // row 8
  // From row 8 the key opens the list and moves to row 7, a heading. The keys commit headings too:
  // the box takes the heading's text and the effect becomes 14. The next press reaches row 6,
  // effect 24.
  Key(VK_UP);
  EXPECT_TRUE(panel.ListBox1.Visible());
  EXPECT_EQ(panel.Edit1.Text(), "Pen & Ink sketch effects");
  EXPECT_EQ(panel.CurrentEffect, 14);
  Key(VK_UP);
  EXPECT_EQ(panel.CurrentEffect, 24);
  Key(VK_ESCAPE);
  EXPECT_FALSE(panel.ListBox1.Visible());
  // Effect 0 is row 1, the highest row the keys reach. Up there moves nothing but still opens the
  // list, which Escape had closed.
  Choose(0);
  Key(VK_UP);
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 1) << "row 0 is never reached by the keys";
  EXPECT_TRUE(panel.ListBox1.Visible());
  Choose(14);
  Key(VK_DOWN);
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 34);
}

// A second key that comes while the first one's change lets the event loop
// run (it stops the preview under way) is handled inside it; the first then
// went on with its own row and left the panel on it, the list and the box
// showing the next row while Draw! drew the one before.
TEST_F(PanelTest, KeysInQuickSuccessionLeaveThePanelOnTheRowItShows) {
  TForm4& panel = Panel();
  const struct {
    TKey key;
    int presses, from, to;
  } cases[] = {{VK_DOWN, 2, 0, 2}, {VK_DOWN, 3, 0, 16}, {VK_UP, 2, 2, 0}};
  // Effect numbers do not follow the rows: effect 0 is row 1 and row 4 is effect 16, so three
  // presses down from effect 0 end on 16.
  for (const auto& c : cases) {
    Choose(c.from);
    // All presses are queued before the loop runs, so a later one can be dispatched inside the
    // handler of an earlier one; Key() would let each settle first. Every closure holds its own
    // copy of the key and is mutable so that the handler may change it.
    for (int i = 0; i < c.presses; ++i) desk.Pump.Post([&panel, key = c.key]() mutable { panel.FormKeyDown(key, 0); });
    desk.App.RunUntilIdle();
    EXPECT_EQ(panel.CurrentEffect, c.to) << c.presses << " presses from effect " << c.from;
    // The effect, the box and the slider are checked apart because each could be left on a
    // different row when one handler runs inside another.
    EXPECT_EQ(panel.Edit1.Text(), std::string(EffectByNumber(c.to).ListText))
        << c.presses << " presses from effect " << c.from;
    EXPECT_EQ(panel.Slider(1).Position(), panel.EffectParams[c.to][1])
        << c.presses << " presses from effect " << c.from;
  }
}

TEST_F(PanelTest, EachEffectLoadsItsRangesCaptionsAndStoredValues) {
  TForm4& panel = Panel();
  const struct {
    int effect, slot, min, max, frequency;
    const char* caption;
  } cases[] = {
      {6, 1, 1, 10, 1, "Size of paintbrush"},
      {7, 0, 0, 10, 1, "Strength of effect"},
      {26, 1, 0, 360, 7, "Angle"},
      {5, 1, 0, 255, 5, "Precision of paintbrush"},
      {10, 3, 0, 255, 5, "Minimum square size"},
      {0, 2, 0, 100, 5, "Color intensity"},
      {14, 0, 0, 255, 5, ""},
  };
  for (const auto& c : cases) {
    Choose(c.effect);
    EXPECT_EQ(panel.Slider(c.slot).Min(), c.min) << "effect " << c.effect;
    EXPECT_EQ(panel.Slider(c.slot).Max(), c.max) << "effect " << c.effect;
    EXPECT_EQ(panel.Slider(c.slot).Frequency, c.frequency) << "effect " << c.effect;
    EXPECT_EQ(panel.CaptionLabel(c.slot).Caption(), c.caption) << "effect " << c.effect;
    EXPECT_EQ(Shown(), Stored(c.effect)) << "effect " << c.effect;
  }
  // A value changed on one effect stays with it; a narrowed range does not
  // overwrite another effect's value.
  Choose(6);
  panel.Slider(1).SetPosition(8);
  Choose(5);
  // Effect 6 limits this slot to 1 to 10 and effect 5 to 0 to 255. The stored 255 can only show if
  // the wider range is in place before the value is set.
  EXPECT_EQ(panel.Slider(1).Position(), 255);
  Choose(6);
  EXPECT_EQ(panel.Slider(1).Position(), 8);
  Choose(26);
  // 300 fits effect 26's range of 0 to 360. On the change to effect 0 the slider moves to that
  // effect's 100, and this move must not be written back as effect 26's value.
  panel.Slider(1).SetPosition(300);
  Choose(0);
  EXPECT_EQ(panel.Slider(1).Position(), 100);
  EXPECT_EQ(panel.EffectParams[26][1], 300);
}

TEST_F(PanelTest, ThePreviewShowsTheSlotsAndExtrasOfTheChosenEffect) {
  TForm4& panel = Panel();
  const struct {
    int effect;
    std::array<bool, 5> slots;
    bool brushButtons, doubleSize;
    // maxSlot is the slot whose value label has Image4, the MAX button, next to it, or -1 where
    // the button is hidden. clientWidth is 530 for the effects with brush buttons and 502 for the
    // others, and the buttons must end inside it.
    int maxSlot, clientWidth;
  } cases[] = {
      {0, {1, 1, 1, 1, 1}, false, false, -1, 502},  {1, {1, 1, 1, 1, 0}, false, false, -1, 502},
      {3, {1, 1, 0, 1, 0}, false, false, -1, 502},  {26, {1, 1, 1, 0, 0}, false, false, -1, 502},
      {14, {0, 0, 0, 0, 0}, false, false, -1, 502}, {15, {1, 1, 1, 1, 1}, true, true, 2, 530},
      {20, {1, 1, 1, 1, 1}, true, false, -1, 530},  {22, {1, 1, 1, 1, 1}, false, false, 1, 502},
  };
  for (const auto& c : cases) {
    User([&] { Choose(c.effect); });
    // The slots and extras change with the timed preview rather than with the choice itself, so
    // the clock runs on before they are checked.
    desk.App.RunFor(100);
    for (int s = 0; s < 5; ++s) {
      EXPECT_EQ(panel.Slider(s).Visible(), c.slots[s]) << "effect " << c.effect << " slot " << s;
      EXPECT_EQ(panel.CaptionLabel(s).Visible(), c.slots[s]) << "effect " << c.effect << " slot " << s;
    }
    EXPECT_EQ(panel.spSkinButton1.Visible(), c.brushButtons) << "effect " << c.effect;
    EXPECT_EQ(panel.CheckBox6.Visible(), c.doubleSize) << "effect " << c.effect;
    EXPECT_EQ(panel.Image4.Visible(), c.maxSlot >= 0) << "effect " << c.effect;
    if (c.maxSlot >= 0) {
      EXPECT_EQ(panel.Image4.Top(), panel.ValueLabel(c.maxSlot).Top() - 8);
    }
    EXPECT_EQ(panel.ClientWidth(), c.clientWidth) << "effect " << c.effect;
    for (const TButton* button : {&panel.spSkinButton1, &panel.spSkinButton2}) {
      if (c.brushButtons) {
        EXPECT_LE(button->Left() + button->Width(), panel.ClientWidth()) << "inside the panel";
      }
    }
  }
}

TEST_F(PanelTest, ChoosingPixelationComparesItsOwnSizesNotThePreviousEffects) {
  TForm4& panel = Panel();
  // Pixelation's smallest square below the previous effect's last slot.
  panel.EffectParams[10][3] = 100;
  // Slots 3 and 4 are a pair, smallest and largest square, and the panel keeps slot 3 no higher
  // than slot 4. This pair, 100 and 200, already obeys the rule and must load unchanged.
  panel.EffectParams[10][4] = 200;
  Choose(0);  // slot 4 shows 25
  // While the values load, slot 4 can still show effect 0's 25. Comparing 100 with that would pull
  // the minimum down to 25 and store it, so the pair may be compared only once both are loaded.
  Choose(10);
  EXPECT_EQ(panel.Slider(3).Position(), 100);
  EXPECT_EQ(panel.EffectParams[10][3], 100);
  // A stored minimum above the maximum is pulled down once loaded.
  panel.EffectParams[11][3] = 90;
  // This pair breaks the rule, 90 above 40. The minimum is lowered to 40, both on the slider and
  // in EffectParams.
  panel.EffectParams[11][4] = 40;
  Choose(11);
  EXPECT_EQ(panel.Slider(3).Position(), 40);
  EXPECT_EQ(panel.EffectParams[11][3], 40);
  // Moving the maximum below the minimum drags it along.
  panel.Slider(4).SetPosition(30);
  EXPECT_EQ(panel.Slider(3).Position(), 30);
}

TEST_F(PanelTest, MaxSetsTheSliderToItsTopAndMarksTheLabelForTheEffectsThatHaveIt) {
  TForm4& panel = Panel();
  Choose(0);
  // Label6 is slot 1's value label. Effect 0 has no MAX, so the click leaves the plain number
  // standing.
  User([&] { panel.Label6.Click(); });
  EXPECT_EQ(panel.Label6.Caption(), "100") << "effect 0 has no MAX";
  Choose(22);
  desk.App.RunFor(100);
  // The checks stand inside the event because the stop request and the timer's interval belong to
  // this moment: after it, RunUntilIdle may already have acted on them.
  User([&] {
    panel.Label6.Click();
    EXPECT_EQ(panel.Slider(1).Position(), 255);
    EXPECT_EQ(panel.Label6.Caption(), "MAX");
    EXPECT_EQ(panel.Timer1.Interval(), 200);
    EXPECT_TRUE(Ctx().StopRequested());
  });
  EXPECT_TRUE(Ctx().MaxMarked(1));
  // Any move away from the top puts the number back in place of MAX.
  panel.Slider(1).SetPosition(200);
  EXPECT_EQ(panel.Label6.Caption(), "200");
  Choose(15);
  desk.App.RunFor(100);
  // Image4 does what the label's click does, for the slot where the button stands: slot 2 here,
  // whose top is 100, where effect 22 used slot 1 with a top of 255.
  User([&] { panel.Image4Click(); });
  EXPECT_EQ(panel.Slider(2).Position(), 100);
  EXPECT_EQ(panel.Label7.Caption(), "MAX");
}

TEST_F(PanelTest, ACaptionDoubleClickResetsItsSlotAndTheMenuResetsAll) {
  TForm4& panel = Panel();
  Choose(0);
  // 3 differs from the defaults, so a slot that was reset stands out. Label4 is the caption of
  // slot 2, which alone returns to its default, 80.
  for (int s = 0; s < 5; ++s) panel.Slider(s).SetPosition(3);
  User([&] { panel.Label4.DblClick(); });
  EXPECT_EQ(Shown(), (std::array<int, 5>{3, 3, 80, 3, 3}));
  Choose(4);
  panel.Slider(0).SetPosition(7);
  // The menu resets the stored values of all effects, not just the five on show. Effect 4 stays
  // chosen, and its sliders must reload to match.
  User([&] { panel.MenuBar1.Items.Find("Resetparameters1")->Click(); });
  // ASSERT ends the test at the first difference instead of reporting up to five for every effect.
  for (int e = 0; e < EffectCount(); ++e)
    for (int s = 0; s < 5; ++s) ASSERT_EQ(panel.EffectParams[e][s], panel.DefaultEffectParams[e][s]);
  EXPECT_EQ(Shown(), (std::array<int, 5>{90, 110, 25, 140, 50}));
  EXPECT_EQ(panel.Timer1.Interval(), 100);
}

TEST_F(PanelTest, ADraggedSliderStoresItsValueButArmsThePreviewOnlyOnRelease) {
  TForm4& panel = Panel();
  desk.App.RunFor(500);  // the preview of the showing has run
  // The panel tells a drag from a release by the screen's button state. With the button down,
  // Scrolled stores the value and updates the label but leaves the timer at 0, which means nothing
  // is armed. The same value after the release arms the preview.
  desk.App.Screen().LeftButtonDown = true;
  panel.Slider(0).Scrolled(40);
  EXPECT_EQ(panel.EffectParams[0][0], 40);
  EXPECT_EQ(panel.Label5.Caption(), "40");
  EXPECT_EQ(panel.Timer1.Interval(), 0);
  desk.App.Screen().LeftButtonDown = false;
  panel.Slider(0).Scrolled(40);
  EXPECT_EQ(panel.Timer1.Interval(), 500);
}

TEST_F(PanelTest, TheMenuBarSpeaksTheChosenLanguage) {
  // ASSERT, since the captions mean nothing if the language was not set. The fixture's destructor
  // clears the message table again for the tests that follow.
  ASSERT_TRUE(SetLanguage(*program, "Italian"));
  std::vector<std::string> bar;
  for (int i = 0; i < Panel().MenuBar1.Items.Count(); ++i) bar.push_back(Panel().MenuBar1.Items.Item(i).Caption());
  EXPECT_EQ(bar, (std::vector<std::string>{"Carica parametri", "Salva parametri", "Ripristina parametri"}));
}

TEST(ParameterFile, TheFileListsEachEffectsValuesAndThenTheRow) {
  // Blocks 0, 1 and 28 are the first two and the last, so checking the two ends of the text
  // settles the layout: a header, five values, one to a line, and the row after the last block.
  // That makes 29 * 6 + 1 = 175 lines.
  ParameterSet set;
  set.Values[0] = {25, 100, 80, 160, 25};
  set.Values[1] = {7, 127, 30, 127, 0};
  set.Values[28] = {50, 50, 50, 130, 130};
  set.Row = 1;
  const std::string text = FormatParameterFile(set);
  const std::string head = "[0]\r\n25\r\n100\r\n80\r\n160\r\n25\r\n[1]\r\n7\r\n127\r\n30\r\n127\r\n0\r\n";
  const std::string tail = "[28]\r\n50\r\n50\r\n50\r\n130\r\n130\r\n1\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // The name serves the error messages only; the text is passed in and no file is opened.
  const ParameterSet back = ParseParameterFile(text, "x.amk");
  EXPECT_EQ(back.Values, set.Values);
  EXPECT_EQ(back.Row, 1);
  // Lines ended by LF alone read the same.
  std::string lf = text;
  std::erase(lf, '\r');
  EXPECT_EQ(ParseParameterFile(lf, "x.amk").Values, set.Values);
}

TEST(ParameterFile, AFileThatDoesNotReadWholeIsRefusedNamingTheLine) {
  ParameterSet set;
  const std::string good = FormatParameterFile(set);
  // The first `count` lines with their line ends. Each find stops at a line feed and + 1 steps
  // past it, so `at` ends as the offset of the line that follows.
  auto lines = [&](int count) {
    std::string t;
    size_t at = 0;
    for (int i = 0; i < count; ++i) at = good.find('\n', at) + 1;
    return good.substr(0, at);
  };
  // Lines count from 1, as in the error messages. The text is replaced up to its carriage return,
  // so the line keeps its CR LF and only its content is wrong.
  auto replaceLine = [&](int line, const std::string& with) {
    std::string t = good;
    size_t at = 0;
    for (int i = 1; i < line; ++i) at = t.find('\n', at) + 1;
    t.replace(at, t.find('\r', at) - at, with);
    return t;
  };
  // The line numbers follow the layout: 1 is the header [0], 3 a value of effect 0, 7 the header
  // [1], 9 a value of effect 1 and 175 the row, which may run from 0 to 34.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } bad[] = {
      {"not a number", replaceLine(3, "12a"), "line 3"},
      {"short, a lost header", lines(7).substr(0, lines(6).size()) + "[2]\r\n", "line 7 should read [1]"},
      {"short, ending in a header", lines(7), "line 7 (\"[1]\") is not a whole number"},
      {"garbage",
       "\x7F"
       "ELF\x02\x01\x01",
       "line 1 should read [0]"},
      {"too big", replaceLine(9, "99999999999"), "line 9"},
      {"a lost header", replaceLine(7, "5"), "line 7"},
      {"row past the list", replaceLine(175, "35"), "outside"},
      {"negative row", replaceLine(175, "-1"), "outside"},
      // Read as one line: named by its line ends, not as a wrong first line.
      {"lines ended by CR alone",
       [&] {
         std::string cr = good;
         std::erase(cr, '\n');
         return cr;
       }(),
       "its lines end in a carriage return alone (CR), where a parameter file's lines end in CR LF or in LF"},
      {"one line ended by CR alone", replaceLine(2, "25\r100"), "carriage return alone"},
  };
  for (const auto& b : bad) {
    // ADD_FAILURE is reached only when the parse did not throw, and it does not end the test, so
    // the other cases still run. An exception of another type is not caught here and fails the
    // test.
    try {
      ParseParameterFile(b.text, "bad.amk");
      ADD_FAILURE() << b.what << " was read";
    } catch (const EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << b.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.amk"), std::string::npos) << b.what;
    }
  }
}

TEST(ParameterFile, AShortFileRepeatsItsLastLineForWhatItLacks) {
  ParameterSet set;
  // The last slot is 3 + e, different for each effect, so the value that fills the gap shows where
  // the file was cut: 3 after effect 0, 31 after effect 28.
  for (int e = 0; e < ParameterFileEffects; ++e) set.Values[e] = {e, 10 + e, 20, 30, 3 + e};
  set.Row = 7;
  const std::string whole = FormatParameterFile(set);
  auto firstLines = [&](int count) {
    size_t at = 0;
    for (int i = 0; i < count; ++i) at = whole.find('\n', at) + 1;
    return whole.substr(0, at);
  };
  // Six lines: effect 0's values, then its last value (3) everywhere else.
  const ParameterSet six = ParseParameterFile(firstLines(6), "six.amk");
  EXPECT_EQ(six.Values[0], set.Values[0]);
  // The headers of effects 1 to 28 are absent as well and are not asked for. Cut one line later,
  // after the header [1], the file is refused, because a header cannot be repeated as a value.
  for (int e = 1; e < ParameterFileEffects; ++e) EXPECT_EQ(six.Values[e], (std::array<int, 5>{3, 3, 3, 3, 3})) << e;
  EXPECT_EQ(six.Row, 3);
  // Without the row line the row is effect 28's last value (31).
  const ParameterSet noRow = ParseParameterFile(firstLines(174), "norow.amk");
  EXPECT_EQ(noRow.Values, set.Values);
  // 31 passes as a row because it lies inside the list, which ends at 34.
  EXPECT_EQ(noRow.Row, 31);
  // An empty file reads 0 throughout.
  const ParameterSet empty = ParseParameterFile("", "empty.amk");
  for (const auto& values : empty.Values) EXPECT_EQ(values, (std::array<int, 5>{}));
  EXPECT_EQ(empty.Row, 0);
}

TEST(ParameterFile, AByteOrderMarkIsNotPartOfTheFirstLine) {
  ParameterSet set;
  set.Values[0] = {1, 2, 3, 4, 5};
  set.Row = 12;
  // These three bytes are the UTF-8 byte order mark. Left in place they would make the first line
  // differ from [0], and the file would be refused.
  const ParameterSet back = ParseParameterFile("\xEF\xBB\xBF" + FormatParameterFile(set), "bom.amk");
  EXPECT_EQ(back.Values, set.Values);
  EXPECT_EQ(back.Row, 12);
}

TEST(ParameterFile, AHugeLineIsQuotedShortAndAHugeFileIsRefusedUnread) {
  ParameterSet set;
  std::string text = FormatParameterFile(set);
  text.replace(text.find("\r\n") + 2, 0, std::string(1 << 20, '7') + "\x01" + "\r\n");
  try {
    ParseParameterFile(text, "long.amk");
    ADD_FAILURE() << "was read";
  } catch (const EConvertError& e) {
    const std::string message = e.what();
    EXPECT_LT(message.size(), 200u) << message;
    EXPECT_NE(message.find("line 2 (\"7777"), std::string::npos) << message;
    EXPECT_NE(message.find("7...\")"), std::string::npos) << message;
  }
  // Binary bytes show as escapes.
  try {
    ParseParameterFile(
        "[0]\r\n\x01\xFF"
        "\xC3\xA9\r\n",
        "bin.amk");
    ADD_FAILURE() << "was read";
  } catch (const EConvertError& e) {
    // The bytes 01 and FF come out as escapes, while C3 A9, a valid UTF-8 pair, is quoted as it
    // is.
    EXPECT_NE(std::string(e.what()).find("(\"\\x01\\xFF\xC3\xA9\")"), std::string::npos) << e.what();
  }
  const std::string path = TempPath("huge.amk");
  {
    std::ofstream huge(path, std::ios::binary);
    huge << FormatParameterFile(set);
    // Seeking beyond the end and writing one byte makes the file MaxParameterFileBytes + 1 long,
    // one over the limit, without writing the gap. It begins with a good parameter file, so the
    // size is the reason to refuse it.
    huge.seekp(static_cast<std::streamoff>(MaxParameterFileBytes));
    huge << '\n';
  }
  try {
    LoadParameterFile(path);
    ADD_FAILURE() << "was read";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("larger than any parameter file"), std::string::npos) << e.what();
  }
  std::filesystem::remove(path);
}

TEST_F(PanelTest, SaveThenLoadBringsBackEveryValueAndTheRow) {
  TForm4& panel = Panel();
  Choose(26);
  panel.Slider(1).SetPosition(300);
  Choose(6);
  panel.Slider(1).SetPosition(8);
  const auto saved = panel.EffectParams;
  const std::string base = TempPath("saved");
  // A file left by an earlier run would satisfy the check for existence below even if this save
  // wrote nothing.
  std::filesystem::remove(base + ".amk");
  AnswerFile(base);
  User([&] { panel.Saveparameters1Click(); });
  ASSERT_TRUE(std::filesystem::exists(base + ".amk")) << "the extension is added";
  EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs.back().FileName, "Params.amk");
  // The reset and Choose(0) move the values, the row and the effect away from what was saved, so a
  // load that did nothing would be noticed.
  User([&] { panel.Resetparameters1Click(); });
  Choose(0);
  AnswerFile(base + ".amk");
  User([&] { panel.Loadparameters1Click(); });
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(panel.EffectParams, saved);
  // The file stores a row, not an effect: row 13 is effect 6, which was chosen at the time of the
  // save.
  EXPECT_EQ(panel.ListBox1.ItemIndex(), 13);
  EXPECT_EQ(panel.CurrentEffect, 6);
  EXPECT_EQ(panel.Slider(1).Position(), 8);
  // Extensions are told apart by case.
  for (const char* name : {"upper.AMK", "kept.amk"}) std::filesystem::remove(TempPath(name) + ".amk");
  AnswerFile(TempPath("upper.AMK"));
  User([&] { panel.Saveparameters1Click(); });
  EXPECT_TRUE(std::filesystem::exists(TempPath("upper.AMK.amk")));
  AnswerFile(TempPath("kept.amk"));
  User([&] { panel.Saveparameters1Click(); });
  EXPECT_TRUE(std::filesystem::exists(TempPath("kept.amk")));
  EXPECT_FALSE(std::filesystem::exists(TempPath("kept.amk.amk")));
}

TEST_F(PanelTest, AValueOutOfRangeInAParameterFileIsStoredAsTheSliderShowsIt) {
  // Effect 6's first slider, loaded with 999 and with -999; beforehand the
  // slider stands at the end the value clamps to, or at the other one.
  TForm4& panel = Panel();
  Choose(6);
  const int low = panel.Slider(0).Min(), high = panel.Slider(0).Max();
  // Where the slider already stands at the end the value clamps to, loading does not move it. The
  // clamped value must then reach EffectParams without the help of a move, so both starting ends
  // are tried.
  const struct {
    int before, loaded, shown;
  } cases[] = {{high, 999, high}, {low, 999, high}, {low, -999, low}, {high, -999, low}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.loaded) + " with the slider at " + std::to_string(c.before));
    Choose(6);
    panel.Slider(0).SetPosition(c.before);
    ASSERT_EQ(panel.EffectParams[6][0], c.before);
    const std::string path = TempPath("clamped.amk");
    std::filesystem::remove(path);
    AnswerFile(path);
    User([&] { panel.Saveparameters1Click(); });
    std::vector<std::string> lines;
    {
      std::ifstream in(path, std::ios::binary);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 175u);
    // With six lines to a block, effect 6's header has index 36 and its first value index 37.
    // getline took off the line feed only, so the carriage return has to be supplied again.
    lines[6 * 6 + 1] = std::to_string(c.loaded) + "\r";  // effect 6, slot 0
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    WriteText(path, text);
    AnswerFile(path);
    User([&] { panel.Loadparameters1Click(); });
    ASSERT_EQ(panel.CurrentEffect, 6);
    EXPECT_EQ(panel.Slider(0).Position(), c.shown);
    EXPECT_EQ(panel.EffectParams[6][0], c.shown) << "stored as shown";
    std::filesystem::remove(path);
    AnswerFile(path);
    User([&] { panel.Saveparameters1Click(); });
    std::ifstream again(path, std::ios::binary);
    std::string line;
    // Reads 38 lines, so `line` ends as index 37, the same value that was edited above.
    for (int i = 0; i <= 6 * 6 + 1; ++i) std::getline(again, line);
    EXPECT_EQ(line, std::to_string(c.shown) + "\r") << "saved as shown";
  }
}

TEST_F(PanelTest, ABadOrMissingParameterFileChangesNothing) {
  TForm4& panel = Panel();
  Choose(4);
  const auto before = panel.EffectParams;
  const std::string path = TempPath("short.amk");
  WriteText(path, "[0]\r\n1\r\n2\r\n3\r\n4\r\n5\r\n[7]\r\n");
  AnswerFile(path);
  User([&] { panel.Loadparameters1Click(); });
  // ASSERT, because the next line indexes the first box and must not run on an empty list.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("short.amk"), std::string::npos);
  EXPECT_EQ(panel.EffectParams, before);
  EXPECT_EQ(panel.CurrentEffect, 4);
  AnswerFile(TempPath("nowhere.amk"));
  User([&] { panel.Loadparameters1Click(); });
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], "File not found");
  EXPECT_EQ(panel.EffectParams, before);
  // A cancelled dialog does nothing.
  User([&] { panel.Loadparameters1Click(); });
  EXPECT_EQ(Boxes().size(), 2u);
}

// Built on ProgramTest because the start itself is under test; PanelTest would already have
// started the program on the photo.
TEST_F(ProgramTest, AParameterFileOnTheCommandLineSelectsItsEffectAndValues) {
  ParameterSet set;
  // Slot s of effect e holds e + s, so a value tells where it came from: effect 22, slot 4 is 26,
  // and effect 3, slot 0 is 3. Row 26 is the row of effect 22.
  for (int e = 0; e < ParameterFileEffects; ++e) set.Values[e] = {e, e + 1, e + 2, e + 3, e + 4};
  set.Row = 26;
  // The command line takes .AMK in capitals for a parameter file, whereas the save dialog would
  // add .amk to such a name.
  const std::string path = TempPath("start.AMK");
  SaveParameterFile(path, set);
  StartAndShow({path});
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Panel().CurrentEffect, 22);
  EXPECT_EQ(Panel().Edit1.Text(), "Emergence");
  EXPECT_EQ(Panel().Slider(4).Position(), 26);
  EXPECT_EQ(Panel().EffectParams[3][0], 3);
  EXPECT_EQ(Panel().AlphaBlendValue(), 255) << "the panel was set up to show them";
}

TEST_F(PanelTest, EnterDrawsLikeTheButtonUnlessARunIsUnderWay) {
  TForm4& panel = Panel();
  // Busy is raised by hand and lowered again before the event loop turns, so only the key handler
  // meets it.
  program->Run.Busy = true;
  TKey enter = VK_RETURN;
  panel.FormKeyDown(enter, 0);
  EXPECT_TRUE(panel.Visible());
  EXPECT_EQ(Main().Timer1.Interval(), 0);
  program->Run.Busy = false;
  Key(VK_RETURN);
  EXPECT_FALSE(panel.Visible());
  // Drawing hides the panel and leaves the start to the main window's Timer1, 400 ms later. An
  // interval of 0, as checked above, means that no run was asked for.
  EXPECT_EQ(Main().Timer1.Interval(), 400);
}

TEST_F(PanelTest, ClosingDuringARunStopsItAndClosesHalfASecondLater) {
  TForm4& panel = Panel();
  // Closing during a run has two steps: the stop is requested at once, and the window goes 500 ms
  // later, with CloseRequested set in between. Post and RunFor are used instead of User so that
  // 499 and 500 ms can be told apart.
  desk.App.Post([&] {
    program->Run.Busy = true;
    panel.CloseMessage();
    EXPECT_TRUE(Ctx().StopRequested());
    EXPECT_TRUE(panel.CloseRequested);
  });
  desk.App.RunFor(499);
  EXPECT_TRUE(panel.Visible());
  desk.App.RunFor(1);
  EXPECT_FALSE(panel.Visible());
  EXPECT_FALSE(panel.CloseRequested);
  // With nothing running the close is at once.
  User([&] { panel.Show(); });
  User([&] { panel.CloseMessage(); });
  EXPECT_FALSE(panel.Visible());
}

TEST_F(PanelTest, CollapsingShrinksIntoTheThumbnailAndRestoringGrowsBack) {
  TForm4& panel = Panel();
  // With the main window at the screen's origin, the expected place of the collapsed panel, 11,
  // 112, can be written as plain numbers.
  Main().SetBounds(0, 0, Main().Width(), Main().Height());
  const int width = panel.Width(), height = panel.Height();
  panel.SetBounds(700, 300, width, height);
  User([&] { panel.Image7Click(); });
  EXPECT_EQ(panel.BoundsRect(), Bounds(11, 112, 80, 80));
  EXPECT_EQ(panel.AlphaBlendValue(), 180);
  EXPECT_TRUE(panel.PanelDocked);
  EXPECT_TRUE(panel.Panel1.Visible());
  EXPECT_EQ(panel.Image8.Picture().Width(), 80);
  User([&] { panel.Image8MouseEnter(); });
  EXPECT_EQ(panel.BoundsRect(), Bounds(700, 300, width, height));
  EXPECT_EQ(panel.AlphaBlendValue(), 255);
  // PanelDocked stays set after the restore, so it does not say whether the panel is collapsed
  // right now; Panel1's visibility does change with it.
  EXPECT_FALSE(panel.Panel1.Visible());
  EXPECT_TRUE(panel.PanelDocked) << "only the Drawing parameters command undocks";
  EXPECT_EQ(panel.BorderStyle(), bsSingle);
  // Collapsed again while collapsed (each step of a script collapses it),
  // it still comes back whole where it was, not at the thumbnail's place.
  User([&] { panel.Image7Click(); });
  User([&] { panel.Image7Click(); });
  User([&] { panel.Image8MouseEnter(); });
  EXPECT_EQ(panel.BoundsRect(), Bounds(700, 300, width, height));
}

// A script's run left the panel at a size its animation passed through (the
// window system reported it late), and the collapse at its end kept that
// size: the panel came back as a strip without sliders or Draw, for good.
TEST_F(PanelTest, ThePanelComesBackWholeWhateverSizeItWasCollapsedFrom) {
  TForm4& panel = Panel();
  Main().SetBounds(0, 0, Main().Width(), Main().Height());
  // The whole size, taken before anything is collapsed. A restore takes its corner from the
  // remembered bounds and must never come out smaller than this; in the last case the remembered
  // width, 40 wider, is kept.
  const int width = panel.Width(), height = panel.Height();
  const struct {
    const char* what;
    TRect atCollapse;  // the panel's bounds when it collapses
    TRect remembered;  // then written over what it remembers; empty: kept
    TRect restored;
  } cases[] = {
      {"whole", Bounds(600, 200, width, height), {}, Bounds(600, 200, width, height)},
      {"halfway through an animation", Bounds(600, 200, width, 321), {}, Bounds(600, 200, width, height)},
      {"the menu bar alone", Bounds(600, 200, width, 41), {}, Bounds(600, 200, width, height)},
      {"grown square by the animation", Bounds(600, 200, 525, 525), {}, Bounds(600, 200, width, height)},
      {"remembered too small", Bounds(600, 200, width, height), Bounds(650, 250, width - 200, 41),
       Bounds(650, 250, width, height)},
      {"remembered wider than needed", Bounds(600, 200, width, height), Bounds(650, 250, width + 40, height),
       Bounds(650, 250, width + 40, height)},
  };
  for (const auto& c : cases) {
    panel.SetBounds(c.atCollapse.Left, c.atCollapse.Top, c.atCollapse.Width(), c.atCollapse.Height());
    User([&] { panel.Image7Click(); });
    // Written after the collapse, because the collapse records the bounds it started from and
    // would replace an earlier value.
    if (c.remembered.Width() > 0) panel.PanelRestoreBounds = c.remembered;
    User([&] { panel.Image8MouseEnter(); });
    EXPECT_EQ(panel.BoundsRect(), c.restored) << c.what;
    EXPECT_GE(panel.ClientHeight(), panel.SpeedButton1.Top() + panel.SpeedButton1.Height()) << c.what << ": Draw shows";
  }
}

TEST_F(ProgramTest, TheFirstShowingSetsThePanelUpWithoutAnActivation) {
  StartOn(SmallPhoto());
  // The textures are held outside the Program object, so an earlier test in the same process may
  // have loaded them. Dropping them first makes the check below show that this showing did it.
  ResetPaperTextures();
  TForm4& panel = Panel();
  ASSERT_TRUE(panel.FirstActivation);
  EXPECT_EQ(panel.AlphaBlendValue(), 1);
  // Showing without activation raises no activation for the panel, so the first set-up must not
  // depend on one.
  User([&] { panel.ShowNoActivate(); });
  EXPECT_FALSE(panel.FirstActivation);
  EXPECT_TRUE(PaperTexturesLoaded());
  EXPECT_EQ(panel.AlphaBlendValue(), 255);
  EXPECT_EQ(panel.Label12.Caption(), "Texture 1  ");
  EXPECT_EQ(panel.Timer1.Interval(), 500) << "a preview follows";
}

TEST_F(PanelTest, ShowingBringsTheMainWindowForwardForAMomentAndThenTakesTheFocus) {
  TForm4& panel = Panel();
  User([&] { panel.Close(); });
  User([&] { Main().Activate(); });
  Main().SetActiveControl(nullptr);
  bool mainForward = false;
  // The main window is in front only while Show is still at work, too briefly to be seen after
  // User returns. The pump asks this hook at every look at the queue, and mainForward keeps the
  // first time that all the conditions hold together. It returns false because it delivers no
  // input.
  desk.Pump.OnDispatch = [&] {
    if (panel.Visible() && !mainForward)
      mainForward = Main().Active() && Main().ActiveControl() == &Main().Panel1 && Main().FormStyle() == fsNormal;
    return false;
  };
  User([&] { panel.Show(); });
  // The hook refers to locals of this test while the pump belongs to the fixture and outlives
  // them, so it is taken off here.
  desk.Pump.OnDispatch = nullptr;
  EXPECT_TRUE(mainForward) << "the main window in front, its toolbar focused, a normal window again";
  EXPECT_TRUE(panel.Active());
  EXPECT_EQ(panel.ActiveControl(), &panel.Go_Button);
  EXPECT_EQ(Main().FormStyle(), fsNormal);
}

TEST_F(PanelTest, ThePaperTileAndStrengthTickTheTextureAndPostponeThePreview) {
  TForm4& panel = Panel();
  User([&] { panel.CheckBox3.SetChecked(true); });
  desk.App.RunFor(600);  // the previews have run
  ASSERT_EQ(panel.Timer1.Interval(), 0);
  User([&] {
    panel.UpDown1.ClickButton(btNext);
    panel.UpDown1MouseUp();
  });
  EXPECT_TRUE(panel.CheckBox3.Checked());
  EXPECT_TRUE(panel.ComboBox2.Enabled());
  // TextureNumber counts from 0 and the caption from 1, so tile 1 reads Texture 2. The caption's
  // two trailing blanks are part of the comparison.
  EXPECT_EQ(panel.TextureNumber, 1);
  EXPECT_EQ(panel.Label12.Caption(), "Texture 2  ");
  EXPECT_EQ(panel.Timer1.Interval(), 600);
  User([&] { panel.CheckBox3.SetChecked(false); });
  EXPECT_FALSE(panel.ComboBox2.Enabled());
  // The texture is off at this point, so the tick checked below comes from choosing a strength.
  // The index 2 has to reach both the panel and the render context.
  User([&] { panel.ComboBox2.Select(2); });
  EXPECT_TRUE(panel.CheckBox3.Checked());
  EXPECT_EQ(panel.TextureStrength, 2);
  EXPECT_EQ(Ctx().TextureStrengthIndex(), 2);
  User([&] { panel.Label11.Click(); });
  EXPECT_TRUE(panel.CheckBox2.Checked());
}

TEST_F(PanelTest, TheTextureLineShowsOneNumberForTheTile) {
  TForm4& panel = Panel();
  // Every text box of the panel, however deep.
  std::vector<const TEdit*> boxes;
  // A std::function, because the lambda calls itself and needs a name to do so. Each control that
  // can hold others is walked in turn, which finds boxes inside nested panels.
  std::function<void(const TWinControl&)> walk = [&](const TWinControl& parent) {
    for (const TControl* c : parent.Controls()) {
      if (const auto* edit = dynamic_cast<const TEdit*>(c)) boxes.push_back(edit);
      if (const auto* inner = dynamic_cast<const TWinControl*>(c)) walk(*inner);
    }
  };
  walk(panel);
  for (int tile = 0; tile <= 9; ++tile) {
    while (panel.UpDown1.Position() < tile) User([&] { panel.UpDown1.ClickButton(btNext); });
    User([&] { panel.UpDown1MouseUp(); });
    EXPECT_EQ(panel.Label12.Caption(), "Texture " + std::to_string(tile + 1) + "  ");
    for (const TEdit* box : boxes) {
      // Hidden boxes may hold the index. At tile 3 the label reads Texture 4, and a visible box
      // showing 3 next to it would contradict the label.
      if (box->Visible()) {
        EXPECT_NE(box->Text(), std::to_string(tile)) << box->Name << " shows the tile's own index";
      }
    }
  }
}

TEST_F(PanelTest, ACustomBrushIsCentredInAWhiteSquareAndATooLargeOneIsRefused) {
  TForm4& panel = Panel();
  TBitmap picture(100, 50);
  picture.Fill(clRed);
  const std::string path = TempPath("brush.png");
  SavePNG(picture, path);
  AnswerFile(path);
  User([&] { panel.spSkinButton1Click(); });
  TBitmap& brush = program->Artwork().Get(Artwork::CustomBrush);
  EXPECT_EQ(brush.Width(), 142);
  EXPECT_EQ(brush.Height(), 142);
  // Centring 100 x 50 in 142 x 142 leaves (142 - 100) / 2 = 21 columns and (142 - 50) / 2 = 46
  // rows before the picture, which so covers x 21 to 120 and y 46 to 95. The four samples lie just
  // inside and just outside two opposite corners.
  EXPECT_EQ(brush.Canvas().Pixel(21, 46), clRed);
  EXPECT_EQ(brush.Canvas().Pixel(20, 46), clWhite);
  EXPECT_EQ(brush.Canvas().Pixel(120, 95), clRed);
  EXPECT_EQ(brush.Canvas().Pixel(121, 96), clWhite);
  EXPECT_TRUE(panel.CheckBox5.Checked());
  EXPECT_TRUE(panel.Visible());
  // A picture whose brush would pass the picture limits; and one that does
  // not load: both refused, the panel back.
  SavePNG(TBitmap(10565, 1), TempPath("wide.png"));
  WriteText(TempPath("broken.png"), "not a picture");
  for (const char* name : {"wide.png", "broken.png"}) {
    AnswerFile(TempPath(name));
    User([&] { panel.spSkinButton1Click(); });
    EXPECT_TRUE(panel.Visible()) << name;
    // The width of 142 belongs to the brush loaded before: a refused file must leave the brush in
    // use alone.
    EXPECT_EQ(program->Artwork().Get(Artwork::CustomBrush).Width(), 142) << name;
  }
  // One box for each refused file, in the order of the loop, so the first is the one about the
  // size.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[0].find("too large"), std::string::npos);
  User([&] { panel.spSkinButton2Click(); });
  EXPECT_FALSE(panel.CheckBox5.Checked());
}

TEST_F(PanelTest, ABrushFileThatFailsToLoadLeavesThePreviewRenderingAgain) {
  TForm4& panel = Panel();
  User([&] { Choose(15); });
  desk.App.RunFor(600);
  WriteText(TempPath("broken.png"), "not a picture");
  AnswerFile(TempPath("broken.png"));
  // The user reads the error box for a while.
  desk.Fakes.Dialogs.OnBox = [&](const ScriptedDialogs::Box&) { desk.Clock.Advance(2000); };
  // The hook moves the clock on by 2000 ms while the error box is open, so timers armed before it
  // are overdue when the box closes.
  User([&] { panel.spSkinButton1Click(); });
  desk.Fakes.Dialogs.OnBox = nullptr;
  ASSERT_EQ(Boxes().size(), 1u);
  ASSERT_TRUE(panel.Visible());
  // A copy of what the preview pane shows right after the refusal. Once the clock runs on, the
  // effect's rendering has to replace it.
  const TBitmap raw = panel.Image2.Picture();
  desk.App.RunFor(1000);
  EXPECT_FALSE(panel.Image2.Picture().SamePixels(raw)) << "the raw window gave way to the effect's preview";
  EXPECT_FALSE(Flags().StopRequested);
}

TEST_F(PanelTest, TheSamplePopUpFadesInAfterAPauseAndStartsAfreshEachShowing) {
  TForm16& popup = *program->Form16Ptr();
  User([&] { Panel().Edit1Click(); });
  EXPECT_EQ(popup.AlphaBlendValue(), 0);
  desk.App.RunFor(749);
  EXPECT_EQ(popup.AlphaBlendValue(), 0);
  desk.App.RunFor(1);
  EXPECT_EQ(popup.AlphaBlendValue(), 5);
  desk.App.RunFor(30);
  EXPECT_EQ(popup.AlphaBlendValue(), 10);
  desk.App.RunFor(60);
  EXPECT_EQ(popup.AlphaBlendValue(), 20);
  // Hidden in the middle: the next showing waits its pause from 0 again.
  User([&] { Panel().CloseList(); });
  EXPECT_EQ(popup.AlphaBlendValue(), 0);
  User([&] { Panel().Edit1Click(); });
  desk.App.RunFor(749);
  EXPECT_EQ(popup.AlphaBlendValue(), 0);
  // The first step comes at 750 ms and brings 5, and each further 30 ms adds 5. 225 takes 45
  // steps, the first after the remaining 1 ms and the other 44 at 30 ms each.
  desk.App.RunFor(1 + 44 * 30);
  EXPECT_EQ(popup.AlphaBlendValue(), 225);
  desk.App.RunFor(1000);
  EXPECT_EQ(popup.AlphaBlendValue(), 225) << "it stays slightly translucent";
  EXPECT_FALSE(popup.Timer1.Enabled());
  // The sample follows the highlighted row as the list draws it.
  Hover(8);
  TBitmap surface;
  Panel().ListBox1.PaintItems(surface);
  // Row 8 is sample 6, the same mapping that SampleIndexOfRow gives.
  EXPECT_EQ(popup.SampleShown(), 6);
  EXPECT_EQ(popup.Left(), Panel().Left() + 178 + 270 + 10);
}

}  // namespace

TEST_F(PanelTest, InsertOnThePanelCyclesTheStylesUnlessARunIsUnderWay) {
  User([&] { Main().Carbon1Click(); });
  TForm4& panel = Panel();
  User([&] { panel.Show(); });
  desk.App.Post([&] {
    program->Run.Busy = true;
    TKey insert = VK_INSERT;
    panel.FormKeyDown(insert, 0);
    EXPECT_EQ(Main().SkinNumber, 1) << "ignored during a run";
    // The handler leaves the key as it was when it ignores the press.
    EXPECT_EQ(insert, VK_INSERT);
  });
  desk.App.RunUntilIdle();
  // Taken before the cycle: changing the style must not alter the main window's width, however
  // often it is done.
  const int width = Main().Width();
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    // The style change hides the panel; the user shows it again.
    User([&] { panel.Show(); });
    Key(VK_INSERT);
    seen.push_back(Main().SkinNumber);
    EXPECT_FALSE(panel.Visible());
    EXPECT_EQ(Main().Width(), width);
    EXPECT_EQ(Main().AlphaBlendValue(), 255);
  }
  // Three presses from style 1 lead through 3 and 2 back to 1, a full round downwards, so the last
  // style applied is the one the test began with.
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(desk.Fakes.Styles.Applied.back(), "Charcoal Dark Slate");
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}
