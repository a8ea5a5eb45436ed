// The main window's own keys and its toolbar: the numpad zoom and its hold,
// the icons' commands, the greyed undo and redo twins and the hover.
#include "panel/manual_brush.h"
#include "tests/app/app_fixture.h"

namespace {

// Each test starts with the program already open on a small picture. Down and Up call the main
// window's key handlers directly, and a held key zooms on as the tests run the application through
// RunFor.
struct KeysTest : ProgramTest {
  void SetUp() override { StartOn(SmallPhoto()); }

  void Down(TKey key) { Main().KeyDown(key, 0); }
  void Up(TKey key) { Main().KeyUp(key, 0); }
  // The zoom after each 25 ms tick of a held key.
  std::vector<int> Ticks(int count) {
    // Running 25 ms at a time and reading the zoom after each run gives one entry per tick, so a
    // wrong step shows at its own place in the list.
    std::vector<int> seen;
    for (int i = 0; i < count; ++i) {
      desk.App.RunFor(25);
      seen.push_back(Main().Zoom());
    }
    return seen;
  }
};

}  // namespace

TEST_F(KeysTest, AHeldNumpadKeyZoomsFasterTickByTick) {
  struct Case {
    TKey key;
    // The step is the tick's number, counted from 1. Zooming in from 100, tick 1 adds 0 + 3 for
    // 103, tick 4 adds 1 + 3 to 109 for 113, and tick 8 adds 2 + 4 to 126 for 132. Zooming out,
    // tick 5 takes 1 + 2 from 92 for 89.
    std::vector<int> zooms;  // z + step div 4 + z div 30 in, z - step div 5 - z div 35 out
  };
  const Case cases[] = {
      {VK_ADD, {103, 106, 109, 113, 117, 121, 126, 132}},
      {VK_SUBTRACT, {98, 96, 94, 92, 89, 86, 83, 80}},
  };
  for (const Case& c : cases) {
    Main().SetZoom(100);
    Down(c.key);
    EXPECT_EQ(Ticks(8), c.zooms) << c.key;
    Up(c.key);
    // The last value twice over shows two things: the ticks have ended, and a release after
    // several ticks adds no step of its own.
    EXPECT_EQ(Ticks(2), (std::vector<int>{c.zooms.back(), c.zooms.back()})) << "the release stops it";
    EXPECT_FALSE(Main().ZoomKeyHeld);
  }
}

// The zoom stays within 5 and 1000. Five seconds are 200 ticks, enough to cross the whole range.
// Below 35 the z div 35 part is 0, so it is the growing step part that carries the zoom down to 5.
TEST_F(KeysTest, AHeldKeyStopsAtTheZoomBounds) {
  Down(VK_ADD);
  desk.App.RunFor(5000);
  EXPECT_EQ(Main().Zoom(), 1000);
  Up(VK_ADD);
  Down(VK_SUBTRACT);
  desk.App.RunFor(5000);
  EXPECT_EQ(Main().Zoom(), 5);
}

// A release before the first tick takes that step itself: 100 + 0 + 3 = 103. In the second half
// the tick has already gone from 103 to 103 - 0 - 2 = 101, so the release must leave it there.
TEST_F(KeysTest, ATapShorterThanATickStillZoomsOneStep) {
  Main().SetZoom(100);
  Down(VK_ADD);
  Up(VK_ADD);
  EXPECT_EQ(Main().Zoom(), 103);
  Down(VK_SUBTRACT);
  desk.App.RunFor(25);
  Up(VK_SUBTRACT);
  EXPECT_EQ(Main().Zoom(), 101) << "a tap after its first tick adds none";
}

TEST_F(KeysTest, WhileAZoomKeyIsHeldOtherKeysDoNothingAndActAgainAfterTheRelease) {
  const int style = Main().SkinNumber;
  Down(VK_ADD);
  User([&] { Down(VK_INSERT); });
  EXPECT_EQ(Main().SkinNumber, style);
  Up(VK_ADD);
  User([&] { Down(VK_INSERT); });
  EXPECT_NE(Main().SkinNumber, style);
}

// Once the focus is gone the key up may never arrive, so both ways of losing it have to end the
// hold. Otherwise the zoom would keep running and the held state would go on blocking the other
// keys.
TEST_F(KeysTest, AKeyUpLostWhileTheFocusMovesAwayEndsTheHold) {
  struct Case {
    const char* how;
    std::function<void(TForm1&)> leave;
  };
  const Case cases[] = {
      {"the window system took the focus", [](TForm1& w) { w.FocusLost(); }},
      {"another form was activated", [](TForm1& w) { w.OnDeactivate(); }},
  };
  for (const Case& c : cases) {
    Main().SetZoom(100);
    Down(VK_ADD);
    desk.App.RunFor(25);
    c.leave(Main());
    EXPECT_FALSE(Main().ZoomKeyHeld) << c.how;
    // Forty more ticks would take a live hold far past 103, the value after the single tick above.
    desk.App.RunFor(1000);
    EXPECT_EQ(Main().Zoom(), 103) << c.how << ": the zoom does not run on to 1000";
    const int style = Main().SkinNumber;
    User([&] { Down(VK_INSERT); });
    EXPECT_NE(Main().SkinNumber, style) << c.how << ": the keys act again";
  }
}

// The busy flag keeps the hold from starting at all. The release must then add no step either,
// although no tick came before it, unlike after a short tap.
TEST_F(KeysTest, NoZoomKeyActsWhileARunIsOn) {
  Main().SetZoom(100);
  Flags().Busy = true;
  Down(VK_ADD);
  EXPECT_FALSE(Main().ZoomKeyHeld);
  desk.App.RunFor(200);
  Up(VK_ADD);
  EXPECT_EQ(Main().Zoom(), 100);
  Flags().Busy = false;
}

// The program shows the effect panel by itself after these, and the panel
// takes the focus: the main window's command keys still act at once.
TEST_F(KeysTest, TheWindowsCommandKeysActAfterTheProgramShowsThePanel) {
  struct Case {
    const char* route;
    std::function<void()> action;
  };
  // The active form is looked up at each press, so the key goes to whichever form has the focus by
  // then, as a real key would.
  const auto keyToActive = [&](TKey key, TShiftState shift) { desk.App.Screen().ActiveForm()->KeyDown(key, shift); };
  const Case cases[] = {
      {"Open cancelled", [&] { keyToActive('O', ssCtrl); }},
      {"Open",
       [&] {
         // The answer is queued before the key is sent because the dialog takes it while Ctrl+O is
         // being handled. The case above queues none, which stands for a cancel.
         desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{SourcePath, 1});
         keyToActive('O', ssCtrl);
       }},
      {"paste",
       [&] {
         desk.Fakes.Clipboard.Picture = SmallPhoto();
         keyToActive('V', ssCtrl);
       }},
      {"drop", [&] { Main().ScrollBox1.DropFiles({SourcePath}); }},
      {"finished run", [&] { Panel().SpeedButton1Click(); }},
  };
  for (const Case& c : cases) {
    User(c.action);
    desk.App.RunFor(1000);
    ASSERT_TRUE(Panel().Visible()) << c.route;
    // The message text is read only when the check fails, so indexing the first box is valid
    // there.
    ASSERT_TRUE(Boxes().empty()) << c.route << ": " << Boxes()[0];
    // Read afresh for each route, since the cases share one program and each leaves the picture
    // turned and inverted for the next.
    const int width = Main().Image1.Picture().Width(), height = Main().Image1.Picture().Height();
    User([&] { keyToActive('R', 0); });
    EXPECT_EQ(Main().Image1.Picture().Width(), height) << c.route << ": R turns the pictures";
    EXPECT_EQ(Main().Image1.Picture().Height(), width) << c.route;
    TBitmap turned;
    turned.Assign(Main().Image1.Picture());
    User([&] { keyToActive('I', ssCtrl); });
    const TBitmap& inverted = Main().Image1.Picture();
    // This has to stop the test on a mismatch, because the loop below reads rows of both pictures
    // by the same index.
    ASSERT_EQ(inverted.Height(), turned.Height()) << c.route;
    // Each of a pixel's three bytes must become 255 minus its old value, so 40 turns into 215.
    bool allInverted = true;
    for (int y = 0; y < turned.Height(); ++y)
      for (int i = 0; i < 3 * turned.Width(); ++i)
        allInverted = allInverted && inverted.ScanLine(y)[i] == 255 - turned.ScanLine(y)[i];
    EXPECT_TRUE(allInverted) << c.route << ": Ctrl+I inverts them";
  }
}

namespace {

// The mean difference of the bytes of two pictures; 255 when their sizes differ.
double MeanDifference(const TBitmap& a, const TBitmap& b) {
  // 255 is the largest mean two byte pictures can have, so a size mismatch can't pass for a close
  // match.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 255;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < 3 * a.Width(); ++i) sum += std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]);
  return sum / (3.0 * a.Width() * a.Height());
}

}  // namespace

// The script window and the retouch brush's palette take the focus when
// they show and keep it while the user works in them: the main window's
// command keys still act from there, undo and redo included.
TEST_F(KeysTest, TheWindowsCommandKeysActFromTheScriptWindowAndTheBrushPalette) {
  struct Case {
    const char* window;
    std::function<void()> open;
    // A function rather than a pointer, so that the form is asked for after open has run.
    std::function<TForm*()> form;
  };
  const Case cases[] = {
      {"script window", [&] { Main().Script1Click(); }, [&]() -> TForm* { return program->Form14Ptr(); }},
      {"brush palette", [&] { Panel().Button4Click(); }, [&]() -> TForm* { return program->Form13Ptr(); }},
  };
  const auto key = [&](TKey k, TShiftState shift) { User([&] { desk.App.Screen().ActiveForm()->KeyDown(k, shift); }); };
  for (const Case& c : cases) {
    User(c.open);
    // The keys below go to the active form, so without this they could reach another window and
    // prove nothing about this one.
    ASSERT_EQ(desk.App.Screen().ActiveForm(), c.form()) << c.window;
    const int width = Main().Image1.Picture().Width(), height = Main().Image1.Picture().Height();
    key('R', 0);
    EXPECT_EQ(Main().Image1.Picture().Width(), height) << c.window << ": R turns the pictures";
    EXPECT_EQ(Main().Image1.Picture().Height(), width) << c.window;
    TBitmap turned;
    turned.Assign(Main().Image1.Picture());
    key('I', ssCtrl);
    EXPECT_FALSE(Main().Image1.Picture().SamePixels(turned)) << c.window << ": Ctrl+I inverts them";
    // Undo and redo bring back JPEG snapshots: near the pictures, not equal.
    TBitmap inverted;
    inverted.Assign(Main().Image2.Picture());
    key('Z', ssCtrl);
    // A byte v and its inverse differ by |255 - 2v|: 40 gives 175, but 128 gives only 1. The limit
    // of 60 thus relies on a picture that is not mostly mid-grey, while 8 leaves room for JPEG
    // loss.
    EXPECT_GT(MeanDifference(Main().Image2.Picture(), inverted), 60) << c.window << ": Ctrl+Z undoes";
    key('Z', ssCtrl | ssAlt);
    EXPECT_LT(MeanDifference(Main().Image2.Picture(), inverted), 8) << c.window << ": Ctrl+Alt+Z redoes";
    User([&] { c.form()->Close(); });
  }
}

TEST_F(KeysTest, ThePanelShownModallyPassesNoCommandKeyOn) {
  TBitmap before;
  before.Assign(Main().Image1.Picture());
  // ShowModal does not return until the panel closes, so the key press and the Close are scheduled
  // beforehand and run inside the modal loop.
  desk.Pump.After(100, [&] {
    Panel().KeyDown('I', ssCtrl);
    Panel().Close();
  });
  Panel().ShowModal();
  EXPECT_TRUE(Main().Image1.Picture().SamePixels(before));
}

// ---------------------------------------------------------------- toolbar

namespace {

// Has no SetUp: each test picks its own start, with or without a picture.
struct ToolbarTest : ProgramTest {
  // Hovers icon n and clicks the highlight over its middle.
  void Click(TImage& icon, TMouseButton button = mbLeft) {
    // Entering the icon lays the highlight over it, so the mouse press goes to the highlight and
    // not to the icon. Without this step the highlight would not stand for the icon meant.
    icon.MouseEnter();
    Main().highlight.MouseDown(button, 0, 24, 24);
    Main().highlight.MouseUp(button, 0, 24, 24);
  }
};

}  // namespace

TEST_F(ToolbarTest, HoverLightsTheIconAndShowsItsHintUntilTheHighlightIsLeft) {
  StartAndShow();
  TForm1& w = Main();
  for (int n : {1, 7, 14, 17}) {
    TImage& icon = *w.Icon(n);
    icon.MouseEnter();
    EXPECT_TRUE(w.highlight.Visible()) << n;
    EXPECT_EQ(w.highlight.Left(), icon.Left() - 8) << n;
    EXPECT_EQ(w.Panel1.Hint(), icon.Hint()) << n;
    // Keeps the hint comparison above from passing on two empty texts.
    EXPECT_FALSE(icon.Hint().empty()) << n;
    EXPECT_TRUE(w.Panel1.ShowHint());
    w.highlight.MouseLeave();
    EXPECT_FALSE(w.highlight.Visible()) << n;
    EXPECT_FALSE(w.Panel1.ShowHint()) << n;
  }
  w.icon5off.MouseEnter();
  EXPECT_TRUE(w.highlight.Visible()) << "the greyed twins light too";
}

TEST_F(ToolbarTest, EveryIconHasItsPictureAndTheGreyedTwinsDiffer) {
  StartAndShow();
  for (int n = 1; n <= 17; ++n) EXPECT_FALSE(Main().Icon(n)->Picture().Empty()) << n;
  EXPECT_FALSE(Main().icon5off.Picture().SamePixels(Main().icon5.Picture()));
  EXPECT_FALSE(Main().icon6off.Picture().SamePixels(Main().icon6.Picture()));
}

// The lit icon and its greyed twin swap places as the history index moves. Undo lowers the index
// by one, which brings the redo icon up, and redo restores it.
TEST_F(ToolbarTest, UndoAndRedoActOnlyWhileTheirIconsShow) {
  StartOn(SmallPhoto());
  TForm1& w = Main();
  ASSERT_TRUE(w.icon5.Visible());
  EXPECT_FALSE(w.icon5off.Visible());
  EXPECT_FALSE(w.icon6.Visible()) << "nothing to redo yet";
  EXPECT_TRUE(w.icon6off.Visible());

  const int index = w.HistoryIndex;
  User([&] { Click(w.icon6off); });
  EXPECT_EQ(w.HistoryIndex, index) << "the greyed redo does nothing";
  User([&] { Click(w.icon5); });
  EXPECT_EQ(w.HistoryIndex, index - 1);
  EXPECT_TRUE(w.icon6.Visible());
  User([&] { Click(w.icon6); });
  EXPECT_EQ(w.HistoryIndex, index);
}

TEST_F(ToolbarTest, AClickRunsTheIconsCommandAndNothingWhileARunIsOn) {
  StartOn(SmallPhoto());
  TForm1& w = Main();
  Flags().Busy = true;
  Click(w.icon7);
  EXPECT_FALSE(w.CropMode);
  Flags().Busy = false;
  User([&] { Click(w.icon7); });
  EXPECT_TRUE(w.CropMode);
  // Crop mode is left first, so that the next icon is clicked from the normal state.
  w.CancelCrop();
  User([&] { Click(w.icon9); });
  EXPECT_TRUE(Panel().Visible()) << "Drawing parameters";
}

TEST_F(ToolbarTest, TheZoomIconsStepOnARightClick) {
  StartOn(SmallPhoto());
  TForm1& w = Main();
  struct Case {
    int icon, from, to;
  };
  // The step depends on the zoom: 10 at 100, 100 at 250 and above. A step that would pass a bound
  // is not taken at all: 14 - 10 = 4 is under 5 and 950 + 100 = 1050 is over 1000, so both stay.
  // Icon 16 goes straight to 100 on a left click.
  const Case cases[] = {
      {15, 100, 90}, {15, 250, 150}, {15, 14, 14}, {17, 900, 1000}, {17, 950, 950}, {16, 250, 100},
  };
  for (const Case& c : cases) {
    w.SetZoom(c.from);
    Click(*w.Icon(c.icon), c.icon == 16 ? mbLeft : mbRight);
    EXPECT_EQ(w.Zoom(), c.to) << "icon " << c.icon << " from " << c.from;
  }
}
