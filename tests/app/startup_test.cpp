// Start-up and shutdown of the whole program on the virtual clock.
#include "tests/app/app_fixture.h"

#include "app/repository.h"
#include "platform/core/errors.h"

// Starts the whole program on a virtual clock and checks the order in which forms are built, the
// splash, the first idle moment, the command-line arguments and the shutdown. Start builds the
// forms and leaves the main window hidden; the window appears only when the message loop first
// becomes idle, which StartAndShow also brings about. Tests that need a hook or a setting in place
// before that moment call Start themselves and run the loop later. Where several starts are
// compared, each gets its own TestDesktop, so that clocks, dialogs and settings do not mix.
TEST_F(ProgramTest, FormsAreBuiltInTheirOrderAndTheMainWindowWaitsHidden) {
  Start();
  // The order is not numeric, and the resource form comes between 7 and 14. There are seventeen
  // names in all.
  EXPECT_EQ(program->Created, (std::vector<std::string>{"1", "12", "13", "10", "11", "9", "8", "2", "3", "4", "5", "6",
                                                        "7", "Repository", "14", "15", "16"}));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(desk.App.Title, "Artimorphica");
  EXPECT_EQ(program->Splash(), nullptr);
  EXPECT_FALSE(Main().Visible());
  EXPECT_TRUE(Main().AlphaBlend());
  // The window is almost fully transparent at this stage; the first idle moment raises the value
  // to 255.
  EXPECT_EQ(Main().AlphaBlendValue(), 1);
  EXPECT_FALSE(desk.App.ShowMainForm);
  EXPECT_EQ(desk.App.IdleCount(), 0) << "no idle before the loop proper";
  // The splash's label animation, the wait and the fade take their time.
  EXPECT_GE(desk.Clock.NowMs(), 200 + 16 * 25 + 10 * 25);
}

TEST_F(ProgramTest, TheSplashFadesOnlyWhereTheDesktopCanShowIt) {
  constexpr int64_t hold = 200, fadePauses = 16 * 25 + 10 * 25;
  const struct {
    bool translucency;
    bool waitsForFade;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    TestDesktop local;
    // Translucency must be set before Start, because the splash has come and gone by the time
    // Start returns.
    local.App.Screen().TranslucentWindows = c.translucency;
    Program p(local.App, {});
    const int64_t before = local.Clock.NowMs();
    p.Start();
    const int64_t spent = local.Clock.NowMs() - before;
    EXPECT_GE(spent, hold) << c.translucency;
    // With fading the start takes at least 200 + 650 = 850 ms. Without it the hold of 200 ms
    // remains, but the total must stay below 200 + 325 = 525 ms.
    if (c.waitsForFade)
      EXPECT_GE(spent, hold + fadePauses);
    else
      EXPECT_LT(spent, hold + fadePauses / 2);
    EXPECT_EQ(p.Splash(), nullptr);
    local.App.RunUntilIdle();
    EXPECT_TRUE(p.Form1().Visible()) << c.translucency;
  }
}

TEST_F(ProgramTest, AFormThatFailsToBuildIsReportedAndStartUpGoesOn) {
  const struct {
    std::string number;
    std::string first;
  } cases[] = {
      {"4", "Error creating Form4"}, {"12", "Error creating Form12"}, {"Repository", "Error creating Repository"}};
  for (const auto& c : cases) {
    TestDesktop local;
    Program p(local.App, {});
    // The hook runs before each form is built and receives its number; throwing here makes just
    // that form fail.
    p.BeforeCreate = [&](const std::string& number) {
      if (number == c.number) throw EInvalidGraphic("cannot read its pictures");
    };
    p.Start();
    // One failure gives three boxes in a fixed order: which form, the exception's class, its
    // message.
    EXPECT_EQ(local.Fakes.Dialogs.Texts(), (std::vector<std::string>{c.first, "Exception class name = EInvalidGraphic",
                                                                     "Exception message = cannot read its pictures"}));
    EXPECT_FALSE(p.HasForm(c.number));
    // Seventeen forms less the failed one. The last name being 16 shows that building went on to
    // the end.
    EXPECT_EQ(p.Created.size(), 16u);
    EXPECT_EQ(p.Created.back(), "16");
    local.App.RunUntilIdle();
    EXPECT_TRUE(p.Form1().Visible()) << c.number;
  }
}

TEST_F(ProgramTest, TheFirstIdleMomentShowsTheWindowOnce) {
  StartAndShow();
  TForm1& main = Main();
  EXPECT_TRUE(main.Visible());
  EXPECT_EQ(main.AlphaBlendValue(), 255);
  EXPECT_TRUE(main.FirstIdleDone);
  EXPECT_EQ(main.Label1.Caption(), "Artimorphica image - 600x400 - 300 dpi");
  EXPECT_EQ(main.LanguageName, "English");
  EXPECT_EQ(main.StyleName, "Obsidian");
  EXPECT_FALSE(main.CheckUpdateAtStart);
  // 95 % of the desktop, centred.
  EXPECT_EQ(main.Width(), 1920 * 95 / 100);
  // 95 % of 1920 is 1824, so the left edge is at 960 - 912 = 48.
  EXPECT_EQ(main.Left(), 960 - 1824 / 2);
  EXPECT_EQ(Panel().Edit1.Text(), "Pencil sketch 1");

  // Later idle moments leave the start-up alone...
  main.Label1.SetCaption("changed");
  // The caption and the bounds are moved away from their start-up values, so a second run of the
  // first idle step would overwrite them and be noticed.
  main.SetBounds(10, 10, 900, 700);
  // The empty callback only gives the loop something to do, so that it becomes idle again
  // afterwards.
  desk.Pump.After(5, [] {});
  desk.App.RunFor(20);
  EXPECT_GT(desk.App.IdleCount(), 1);
  EXPECT_EQ(main.Label1.Caption(), "changed");
  EXPECT_EQ(main.Left(), 10);

  // ...and reset the run flags.
  Flags().Busy = true;
  Flags().Finalizing = true;
  Ctx().SetStopRequested(true);
  // Every flag is set to something other than its resting value, so the next idle moment has to
  // reset each one.
  Panel().RenderingEffect = 7;
  desk.Pump.After(5, [] {});
  desk.App.RunFor(20);
  EXPECT_FALSE(Flags().Busy);
  EXPECT_FALSE(Flags().Finalizing);
  EXPECT_FALSE(Ctx().StopRequested());
  EXPECT_EQ(Panel().RenderingEffect, 0);
}

TEST_F(ProgramTest, AStepOfTheFirstIdleThatFailsStillShowsTheWindow) {
  StartAndShow({"/nonexistent/picture.jpg"});
  // ASSERT stops the test here if there is no box, since the next line reads the first one.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("picture.jpg"), std::string::npos);
  EXPECT_TRUE(Main().Visible());
  EXPECT_EQ(Main().AlphaBlendValue(), 255);
  // The design pictures stay.
  EXPECT_EQ(Main().SourceWidth, 600);
}

TEST_F(ProgramTest, AModalWindowDuringTheFirstIdleDoesNotRunItAgain) {
  // Start is used rather than StartAndShow because the hook on the error box must be in place
  // before the first idle moment.
  Start({"/nonexistent/picture.jpg"});
  int modalIdles = 0;
  TForm dialog("Dialog");
  // The error box of the failing step is a modal window with idle in its loop.
  desk.Fakes.Dialogs.OnBox = [&](const ScriptedDialogs::Box&) {
    // The closing is scheduled before ShowModal, which does not return until the modal result is
    // set.
    desk.Pump.After(10, [&] { dialog.SetModalResult(mrOk); });
    const int before = desk.App.IdleCount();
    dialog.ShowModal();
    modalIdles = desk.App.IdleCount() - before;
  };
  desk.App.RunUntilIdle();
  // At least one idle moment must have fallen inside the modal loop, otherwise the test would
  // prove nothing.
  EXPECT_GE(modalIdles, 1);
  // A repeated first idle would try the missing picture again and add a second box.
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Main().Visible());
}

TEST_F(ProgramTest, StartingOnAPictureShowsItInBothPanes) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  TForm1& main = Main();
  EXPECT_TRUE(main.Image1.Picture().SamePixels(photo));
  EXPECT_TRUE(main.Image2.Picture().SamePixels(photo));
  EXPECT_EQ(main.SourceWidth, 36);
  EXPECT_EQ(main.ResultHeight, 24);
  EXPECT_EQ(main.Label1.Caption(), SourcePath + " - 36x24 - 300 dpi");
  // Centred in its pane.
  EXPECT_EQ(main.Image1.Left(), main.ScrollBox1.Width() / 2 - 18);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProgramTest, SilentModeKeepsNoTaskbarButtonAndNoMinimumSize) {
  StartAndShow({"-silent"});
  EXPECT_FALSE(desk.App.TaskbarButtonVisible());
  EXPECT_EQ(Main().MinWidth, 0);
  EXPECT_TRUE(Boxes().empty()) << "the argument is not a picture to open";
  // A normal start on a second desktop serves as the counterpart: there the taskbar button and the
  // minimum size are present.
  TestDesktop other;
  Program normal(other.App, {});
  normal.Start();
  EXPECT_TRUE(other.App.TaskbarButtonVisible());
  EXPECT_EQ(normal.Form1().MinWidth, 770);
  EXPECT_EQ(normal.Form1().MinHeight, 110);
}

TEST_F(ProgramTest, QuitClosesTheWindowAndEndsTheApplication) {
  StartAndShow();
  // Scheduled ahead of Run, which returns only once the application has ended.
  desk.Pump.After(50, [&] { Main().Quit1Click(); });
  desk.App.Run();
  EXPECT_TRUE(desk.App.Terminated());
  // Quitting also raises the stop request, besides ending the application.
  EXPECT_TRUE(Ctx().StopRequested());
}

TEST_F(ProgramTest, TheResourceFormsPaperGrainMeasuresItsPicture) {
  Start();
  TRepository& repository = program->Repository();
  EXPECT_EQ(repository.Image1.Width(), 1452);
  EXPECT_EQ(repository.Image1.Height(), 1032);
  EXPECT_FALSE(repository.Visible());
  EXPECT_EQ(repository.Form4ImageList1().Width(), 1280);
  EXPECT_EQ(TRepository::LanguageNames().size(), 23u);
  // An unknown language throws instead of giving back an empty text.
  EXPECT_THROW(repository.LanguageText("Klingon"), EInOutError);
}
