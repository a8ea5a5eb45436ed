// The script runner on a small picture: steps replayed through the effect
// panel and the full-size run, the last finishing pass, the windows back.
#include "tests/app/app_fixture.h"
#include "tests/app/chain_result.h"

#include <set>

#include "app/full_screen.h"

namespace {

struct ScriptRunnerTest : ProgramTest {
  TForm14& Script() { return *program->Form14Ptr(); }
  TStringGrid& Grid() { return Script().StringGrid1; }
  void Line(int row, const std::string& text, std::vector<std::string> values, int code) {
    Grid().SetCell(0, row, text);
    for (int c = 1; c <= 5; ++c) Grid().SetCell(c, row, c - 1 < static_cast<int>(values.size()) ? values[c - 1] : "");
    Grid().SetCell(6, row, std::to_string(code));
  }
  // Run pressed; the start timer's run, waits included, then idle.
  void Run() {
    User([&] { Script().SpeedButton1Click(); });
    desk.App.RunFor(1000);
    desk.App.RunUntilIdle();
  }
  void ExpectWindowsBack() {
    EXPECT_FALSE(desk.App.Minimized());
    EXPECT_FALSE(program->Form7().Visible()) << "the veil";
    EXPECT_EQ(Script().AlphaBlendValue(), 255);
    EXPECT_EQ(Panel().AlphaBlendValue(), 255);
    EXPECT_TRUE(Panel().Visible());
    EXPECT_FALSE(Main().Image6.Visible());
    EXPECT_TRUE(Main().Savecurrentimage1.Enabled);
    EXPECT_FALSE(Flags().Busy);
    EXPECT_FALSE(Flags().StopRequested);
  }
};

}  // namespace

TEST_F(ScriptRunnerTest, AThreeStepScriptReplaysOnTheResultAndPutsTheFirstSourceBack) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  const int first[5] = {40, 30, 70, 4, 9};
  const int second[5] = {12, 30, 70, 4, 9};
  Line(1, "Pixelation", {"40", "30", "70", "4", "9"}, 10);
  Line(3, "Swap left and right images", {}, 110);  // row 2 stays empty: skipped
  Line(4, "Pixelation", {"12"}, 10);               // the other sliders keep the first step's values
  Panel().CheckBox2.SetChecked(false);
  const uint32_t seed = RandSeed;
  const TBitmap once = ChainResult(10, photo, first, seed);
  const TBitmap twice = ChainResult(10, once, second, RandSeed);
  RandSeed = seed;

  Run();
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_TRUE(Main().Image1.Picture().SamePixels(photo)) << "the source the run started with";
  EXPECT_TRUE(Main().Image2.Picture().SamePixels(twice));
  EXPECT_EQ(Grid().Row(), 4) << "the last step stays selected";
  EXPECT_EQ(Panel().Slider(4).Position(), 9);
  ExpectWindowsBack();
}

TEST_F(ScriptRunnerTest, PictureCommandsStoreResizeAndRetrieve) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  Line(1, "Store left image", {}, 105);
  Line(2, "Resize left image", {"20", "10"}, 101);
  Line(3, "Resize right image", {"1", "10"}, 109);  // below 2: unchanged
  Line(4, "Invert colors", {}, 112);
  Line(5, "Retrieve stored image to right", {}, 108);
  Line(6, "", {}, 150);  // unknown: skipped
  Run();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Main().Image2.Picture().SamePixels(photo)) << "the stored source, retrieved";
  EXPECT_EQ(Main().ResultWidth, 36);
  EXPECT_TRUE(Main().Image1.Picture().SamePixels(photo)) << "the first source back";
  EXPECT_EQ(Main().SourceWidth, 36);
  ASSERT_TRUE(Script().StoredBitmap.has_value());
  EXPECT_EQ(Panel().ListBox1.ItemIndex(), 33) << "an unknown code points the list at \"No effect\"";
  ExpectWindowsBack();
}

TEST_F(ScriptRunnerTest, ResizeLeftImageNamesTheOpenedFileInTheStatusLine) {
  StartOn(SmallPhoto());
  const struct {
    const char* opened;  // the Open dialog's file name
    const char* status;
  } cases[] = {
      {"/pictures/holiday/beach.jpg", "/pictures/holiday/beach.jpg - 20x10 - 300 dpi"},
      {"", "beach.jpg - 20x10 - 300 dpi"},  // nothing opened yet: the picture's name stays
  };
  for (const auto& c : cases) {
    Main().ImageName = "beach.jpg";
    Main().OpenPictureDialog1.FileName = c.opened;
    User([&] { Script().resizeleftimage(20, 10); });
    EXPECT_EQ(Main().Label1.Caption(), c.status) << c.opened;
    EXPECT_EQ(Main().SourceWidth, 20);
  }
}

TEST_F(ScriptRunnerTest, TheLastPassFinishesTheResultBeforeTheFirstSourceGoesBack) {
  StartOn(SmallPhoto());
  Line(1, "Invert colors", {}, 112);
  Panel().CheckBox3.SetChecked(true);  // paper texture
  // A preview keeps rendering for a while: the last pass's run starts only
  // after the wait window's second is over.
  const int64_t start = desk.Clock.NowMs();
  desk.Pump.OnDispatch = [&] {
    if (desk.Clock.NowMs() < start + 2300) Panel().RenderingEffect = 5;
    return false;
  };
  Run();
  desk.Pump.OnDispatch = nullptr;
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Main().Timer1.Interval(), 0) << "the last pass has run";
  EXPECT_EQ(Main().HistoryKinds[Main().HistoryIndex], 1) << "the source was put back after the last run";
  EXPECT_EQ(Main().HistoryKinds[Main().HistoryIndex - 1], 2);
  EXPECT_TRUE(Panel().CheckBox3.Checked()) << "the option ticked again";
  ExpectWindowsBack();
}

TEST_F(ScriptRunnerTest, AGridThatCannotRunIsRefusedBeforeAnythingIsHidden) {
  StartOn(SmallPhoto());
  Line(2, "Resize left image", {"40000", "10"}, 101);
  Panel().Show();
  User([&] { Script().SpeedButton1Click(); });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("Script line 2 cannot run"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(Script().Timer2.Interval(), 0);
  EXPECT_FALSE(desk.App.Minimized());
  EXPECT_TRUE(Panel().Visible());
}

// Esc during the first of four steps, the stop question answered with
// `answer`: OK ends the script as a stop does (the rows after it and the
// last pass skipped, the finishing options ticked again, the first source
// back, the windows back); Cancel lets the step and the script go on.
void StopAnsweredDuringTheFirstStep(ScriptRunnerTest& t, int answer) {
  const bool scriptGoesOn = answer != IDOK;
  const TBitmap photo = SmallPhoto();
  t.StartOn(photo);
  t.Line(1, "Emergence", {}, 22);
  t.Line(2, "Store right image", {}, 106);
  t.Line(3, "Invert colors", {}, 112);
  t.Line(4, "Swap left and right images", {}, 110);
  t.Panel().CheckBox3.SetChecked(true);  // paper texture: the last pass would run
  t.desk.Fakes.Dialogs.Answers = {answer};
  bool pressed = false;
  t.desk.Pump.OnDispatch = [&] {
    if (!t.Flags().Busy.Running() || pressed) return false;
    pressed = true;
    t.program->Form15Ptr()->KeyDown(VK_ESCAPE, 0);
    return true;
  };
  t.Run();
  t.desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(pressed);
  EXPECT_EQ(t.Boxes(), std::vector<std::string>{"Do you really wish to stop the process?"});
  EXPECT_EQ(t.Script().StoredBitmap.has_value(), scriptGoesOn) << "the row after the stopped step";
  EXPECT_EQ(t.Grid().Row(), scriptGoesOn ? 4 : 1) << "the last row the runner reached";
  // The last pass chooses "Frame, texture and text only" (row 34).
  EXPECT_EQ(t.Panel().ListBox1.ItemIndex() == 34, scriptGoesOn) << "the last pass";
  EXPECT_TRUE(t.Panel().CheckBox3.Checked()) << "the option ticked again";
  EXPECT_TRUE(t.Main().Image1.Picture().SamePixels(photo)) << "the source the run started with";
  EXPECT_FALSE(t.Flags().ProcessStopAnswered) << "nothing left over for the next run";
  t.ExpectWindowsBack();
}

TEST_F(ScriptRunnerTest, AStopAnsweredDuringAStepEndsTheScript) { StopAnsweredDuringTheFirstStep(*this, IDOK); }

TEST_F(ScriptRunnerTest, AStopQuestionCancelledDuringAStepLetsTheScriptGoOn) {
  StopAnsweredDuringTheFirstStep(*this, IDCANCEL);
}

// The program was minimised during the run, so no window of it had the
// keyboard and the script could not be stopped. `target` gets the Esc.
void EscStopsTheScriptWithTheWindowsOnScreen(ScriptRunnerTest& t, const std::function<TForm&()>& target) {
  t.StartOn(SmallPhoto());
  t.Line(1, "Emergence", {}, 22);
  t.Line(2, "Store right image", {}, 106);
  // As after the panel was collapsed and expanded again.
  t.Panel().SetAlphaBlend(false);
  bool pressed = false, minimised = true, mainShown = false, panelSeeThrough = false;
  t.desk.Pump.OnDispatch = [&] {
    if (!t.Flags().Busy.Running() || pressed) return false;
    pressed = true;
    minimised = t.desk.App.Minimized();
    mainShown = t.Main().Visible();
    panelSeeThrough = !t.Panel().Visible() || (t.Panel().AlphaBlend() && t.Panel().AlphaBlendValue() == 1);
    target().KeyDown(VK_ESCAPE, 0);
    return true;
  };
  t.Run();
  t.desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(minimised);
  EXPECT_TRUE(mainShown);
  EXPECT_TRUE(panelSeeThrough) << "an opaque panel over the window takes its keys";
  EXPECT_EQ(t.Boxes(), std::vector<std::string>{"Do you really wish to stop the process?"});
  EXPECT_FALSE(t.Script().StoredBitmap.has_value()) << "the script ended with the stopped step";
  t.ExpectWindowsBack();
}

TEST_F(ScriptRunnerTest, EscInTheMainWindowStopsTheScriptWhileTheWindowsStayOnScreen) {
  EscStopsTheScriptWithTheWindowsOnScreen(*this, [this]() -> TForm& { return Main(); });
}

TEST_F(ScriptRunnerTest, EscOnTheVeilStopsTheScriptToo) {
  EscStopsTheScriptWithTheWindowsOnScreen(*this, [this]() -> TForm& { return program->Form7(); });
}

// Most of a script's time passes between its runs: in the wait before a
// run starts, and in steps that run at once. Esc there asked nothing, so a
// long script of quick steps could hardly be stopped. It asks as during a
// run; OK ends the script after the step it came in, Cancel lets it go on.
TEST_F(ScriptRunnerTest, EscBetweenTheRunsOfAScriptAsksAndOKEndsIt) {
  struct Case {
    const char* when;
    bool afterTheRun;  // else before it starts
    std::function<TForm&()> target;
    int answer;
  };
  const Case cases[] = {
      {"in the wait before the first run", false, [this]() -> TForm& { return *program->Form15Ptr(); }, IDOK},
      {"after the first run", true, [this]() -> TForm& { return Main(); }, IDOK},
      {"after the first run, cancelled", true, [this]() -> TForm& { return Main(); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    StartOn(SmallPhoto());
    Line(1, "Emergence", {}, 22);
    Line(2, "Invert colors", {}, 112);
    Line(3, "Store right image", {}, 106);
    desk.Fakes.Dialogs.Boxes.clear();
    desk.Fakes.Dialogs.Answers = {c.answer};
    bool pressed = false, ran = false;
    desk.Pump.OnDispatch = [&] {
      ran = ran || Flags().Busy.Running();
      if (pressed || !Main().Image6.Visible() || Flags().Busy.Running() || ran != c.afterTheRun) return false;
      pressed = true;
      c.target().KeyDown(VK_ESCAPE, 0);
      return true;
    };
    Run();
    desk.Pump.OnDispatch = nullptr;
    ASSERT_TRUE(pressed) << c.when;
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Do you really wish to stop the process?"}) << c.when;
    EXPECT_EQ(Script().StoredBitmap.has_value(), c.answer != IDOK) << c.when << ": the last row";
    ExpectWindowsBack();
  }
}

TEST_F(ScriptRunnerTest, TheBusyIndicatorTurnsWhileTheScriptRunsAndStopsAfter) {
  StartOn(SmallPhoto());
  Line(1, "Pixelation", {"40"}, 10);
  Line(2, "Invert colors", {}, 112);
  std::set<int> framesSeen;
  std::set<uint32_t> picturesSeen;
  desk.Pump.OnDispatch = [&] {
    if (Main().Image6.Visible()) {
      framesSeen.insert(Main().BusyFrame());
      const TBitmap& cell = Main().Image6.Picture();
      uint32_t sum = 0;
      for (int y = 0; y < cell.Height(); ++y)
        for (int x = 0; x < cell.Width() * 3; ++x) sum = sum * 31 + cell.ScanLine(y)[x];
      picturesSeen.insert(sum);
    }
    return false;
  };
  Run();
  desk.Pump.OnDispatch = nullptr;
  EXPECT_GE(framesSeen.size(), 3u) << "frames shown during the run";
  EXPECT_EQ(picturesSeen.size(), framesSeen.size()) << "each frame shows a picture of its own";
  EXPECT_EQ(Main().BusyTimer.Interval(), 0);
  ExpectWindowsBack();
}

TEST_F(ScriptRunnerTest, TheBusyIndicatorStepsOnTheLoopsTimerAndWrapsAround) {
  StartOn(SmallPhoto());
  Main().ShowScriptRunning(true);
  ASSERT_TRUE(Main().Image6.Visible());
  EXPECT_EQ(Main().BusyFrame(), 0);
  desk.App.RunFor(350);
  EXPECT_EQ(Main().BusyFrame(), 3);
  desk.App.RunFor(500);
  EXPECT_EQ(Main().BusyFrame(), 0) << "eight frames, then the first again";
  EXPECT_EQ(Main().Image6.Width(), 48);
  Main().ShowScriptRunning(false);
  EXPECT_FALSE(Main().Image6.Visible());
  desk.App.RunFor(300);
  EXPECT_EQ(Main().BusyFrame(), 0) << "hidden, it stands still";
}

// Quitting during a step's run ends the script there, and the program can
// end. The runner went on to the next effect step, whose wait returned at
// once in the ending program and was begun again for ever, the run it
// waited for never starting.
TEST_F(ScriptRunnerTest, QuittingDuringAStepEndsTheScript) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  Line(1, "Emergence", {}, 22);
  Line(2, "Store right image", {}, 106);
  Line(3, "Pixelation", {"40"}, 10);
  TForm15& wait = *program->Form15Ptr();
  int waits = 0;
  wait.OnShow = [&] {
    if (++waits > 100) throw LoopStalled{"the wait window shows again and again"};
  };
  bool quit = false;
  desk.Pump.OnDispatch = [&] {
    if (quit || !Flags().Busy.Running()) return false;
    quit = true;
    Main().Quit1Click();
    return true;
  };
  Run();
  desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(quit);
  EXPECT_TRUE(desk.App.Terminated());
  EXPECT_FALSE(Script().StoredBitmap.has_value()) << "no step after the quit";
  EXPECT_TRUE(Main().Image1.Picture().SamePixels(photo)) << "the source the run started with";
  EXPECT_FALSE(program->Form7().Visible()) << "the veil";
}

// With the batch dialog open, the panel's Draw only closes the panel: the
// script ended with none of its effects run, and said nothing.
TEST_F(ScriptRunnerTest, AScriptRunsItsEffectsWhenTheBatchDialogWasOpen) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  User([&] { Main().Batchprocessing1Click(); });
  ASSERT_TRUE(program->Form2().Visible());
  User([&] { Main().Script1Click(); });
  Line(1, "Pixelation", {"40", "30", "70", "4", "9"}, 10);
  Run();
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_FALSE(program->Form2().Visible());
  EXPECT_FALSE(Main().Image2.Picture().SamePixels(photo)) << "the effect ran";
  EXPECT_EQ(Main().Label4.Caption(), "Pixelation   ");
  ExpectWindowsBack();
}

// The script's end shows the effect panel, which takes the focus.
TEST_F(ScriptRunnerTest, AfterTheScriptTheMainWindowsCommandKeysAct) {
  StartOn(SmallPhoto());
  Line(1, "Pixelation", {"40", "30", "70", "4", "9"}, 10);
  User([&] { Main().Script1Click(); });
  Run();
  ExpectWindowsBack();
  User([&] { desk.App.Screen().ActiveForm()->KeyDown('R', 0); });
  EXPECT_EQ(Main().Image1.Picture().Width(), 24) << "R turns the 36 x 24 pictures";
}

// Between two steps the run that ended had cleared Busy, and a picture
// pasted, dropped or opened there, or an undo, changed what the later
// steps worked on. The script holds Busy for its whole run; its own
// turn and swap still act under it.
TEST_F(ScriptRunnerTest, APictureCommandBetweenTwoStepsIsRefusedAndTheScriptGivesItsOwnResult) {
  TBitmap red(50, 40);
  red.Canvas().Brush.Color = clRed;
  red.Canvas().FillRect(Rect(0, 0, 50, 40));
  const std::string redFile = ScratchFolder() + "/script_red.png";
  SavePNG(red, redFile);
  const struct {
    const char* command;
    std::function<void(TForm1&)> run;
  } cases[] = {
      {"nothing", nullptr},
      {"paste", [](TForm1& main) { main.Colleruneimagedepuislepressepapier1Click(); }},
      {"drop", [&](TForm1& main) { main.ImageFileDrop({redFile}); }},
      {"open", [](TForm1& main) { main.Openpicture1Click(); }},
      {"undo", [](TForm1& main) { main.Annuler1Click(); }},
  };
  const uint32_t seed = RandSeed;
  TBitmap alone;
  for (const auto& c : cases) {
    StartOn(SmallPhoto());
    Line(1, "Pixelation", {"40", "30", "70", "4", "9"}, 10);
    Line(2, "Rotate right", {}, 104);
    Line(3, "Pixelation", {"12"}, 10);
    Line(4, "Swap left and right images", {}, 110);
    Panel().CheckBox2.SetChecked(false);
    desk.Fakes.Clipboard.Picture = red;
    desk.Fakes.Dialogs.FileAnswers = {FileDialogResult{redFile, 1}};
    RandSeed = seed;
    // In the moment before the second run starts.
    bool done = false;
    desk.Pump.OnDispatch = [&] {
      if (done || !c.run || Grid().Row() != 3 || Flags().Busy.Running()) return false;
      done = true;
      c.run(Main());
      return true;
    };
    Run();
    desk.Pump.OnDispatch = nullptr;
    EXPECT_TRUE(Boxes().empty()) << c.command;
    EXPECT_EQ(done, c.run != nullptr) << c.command;
    const TBitmap& result = Main().Image2.Picture();
    EXPECT_EQ(result.Width(), 24) << c.command << ": turned, then swapped";
    if (!c.run)
      alone = result;
    else
      EXPECT_TRUE(result.SamePixels(alone)) << c.command << ": the result of the script alone";
    EXPECT_TRUE(Main().Image1.Picture().SamePixels(SmallPhoto())) << c.command << ": the first source back";
    ExpectWindowsBack();
  }
}
