// The full-size run: arming by Draw, the run timer, the effect methods,
// the stop by the user and the progress display on the main window.
#include "tests/app/app_fixture.h"
#include "tests/app/chain_result.h"

#include "imaging/progress.h"
#include "platform/core/random.h"

// Simulated clicks and a simulated clock drive the program here: a click on the panel's
// SpeedButton1 arms the main window's Timer1, the clock moves on 400 ms, and the picture, label,
// history and flags are read back. Busy and the stop request are the state that the checks share
// with the program. Where a run has to be broken into, a hook on the message pump presses Esc
// while Busy is set. Other tests set Busy by hand and call the progress display, the commands or
// the finishing pass without a run.
TEST_F(ProgramTest, DrawStartsTheRunOfTheChosenEffect400msLaterWithTheSlidersValues) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  const int effect = 10;  // pixelation reads all five sliders
  Panel().Show();
  Choose(effect);
  const int values[5] = {40, 30, 70, 4, 9};
  for (int s = 0; s < 5; ++s) Panel().Slider(s).SetPosition(values[s]);
  desk.App.RunUntilIdle();
  // Taken before the click, so that ChainResult can work out the expected picture from the random
  // state the run began with.
  const uint32_t seed = RandSeed;

  User([&] {
    Panel().SpeedButton1Click();
    EXPECT_FALSE(Panel().Visible());
    // The click itself raises the stop request. It has to be cleared again before the timer fires,
    // since a tick that finds it set is refused.
    EXPECT_TRUE(Ctx().StopRequested());
    EXPECT_TRUE(Main().Active());
  });
  EXPECT_FALSE(Ctx().StopRequested()) << "the idle moment after the click clears it";
  // 399 ms and then 1 ms more pin the delay from both sides: a run that came early would change
  // the picture here, and a late one would leave the interval set below.
  desk.App.RunFor(399);
  EXPECT_TRUE(Main().Image2.Picture().SamePixels(photo)) << "nothing runs before 400 ms";
  desk.App.RunFor(1);
  EXPECT_EQ(Main().Timer1.Interval(), 0) << "the run disarms its timer";
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Main().Image2.Picture().SamePixels(ChainResult(effect, photo, values, seed)));
  EXPECT_EQ(Main().Label4.Caption(), "Pixelation   ");
  EXPECT_FALSE(Flags().Busy);
  EXPECT_FALSE(Main().FreshImage);
  EXPECT_EQ(Main().HistoryIndex, 5);
  // The idle moment after the run brings the panel back.
  EXPECT_TRUE(Panel().Visible());
  EXPECT_FALSE(Main().ReshowPanelPending);
}

TEST_F(ProgramTest, TheRunTimerWaitsWhileAPreviewRendersOrAStopIsPending) {
  StartOn(SmallPhoto());
  Choose(14);
  User([&] { Panel().SpeedButton1Click(); });
  // Any effect number other than 0 stands for a preview still rendering. The tick then leaves the
  // timer armed, so the request to draw is delayed and not lost.
  Panel().RenderingEffect = 5;
  desk.App.RunFor(400);
  EXPECT_EQ(Main().Timer1.Interval(), 400) << "refused, still armed";
  EXPECT_EQ(Main().Label4.Caption(), "") << "a new picture clears the effect label";
  // The preview ends (its own end clears the flag) and a stop comes in
  // just before the next tick: refused again.
  desk.Pump.After(400, [&] {
    // With the preview flag back at 0, the stop request is the one thing left that can refuse the
    // next tick.
    Panel().RenderingEffect = 0;
    Ctx().SetStopRequested(true);
  });
  desk.App.RunFor(400);
  EXPECT_EQ(Main().Timer1.Interval(), 400);
  // The idle moment after it cleared the stop; the next tick runs.
  desk.App.RunFor(400);
  EXPECT_EQ(Main().Timer1.Interval(), 0);
  // The text is 28 characters long; 53 blanks and the 3 that follow the name in the other captions
  // too make 84.
  EXPECT_EQ(Main().Label4.Caption(), "Frame, texture and text only" + std::string(53, ' ') + "   ");
}

TEST_F(ProgramTest, EscDuringARunAsksAndOnOKStopsItKeepingThePartialResult) {
  const int effect = 22;  // emergence lets the loop run between its shapes
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  Choose(effect);
  int dispatchesInRun = 0;
  bool pressed = false;
  // The hook is called as the message loop turns. It counts while Busy is set, so the dispatches
  // of the 400 ms wait are not taken for dispatches of the run, and the third one presses Esc
  // inside the renderer.
  desk.Pump.OnDispatch = [&] {
    if (!Flags().Busy) return false;
    if (++dispatchesInRun == 3 && !pressed) {
      // Set before KeyDown, so that dispatches made while the question is open find the key
      // already pressed.
      pressed = true;
      Main().KeyDown(VK_ESCAPE, 0);
      return true;
    }
    return false;
  };
  User([&] { Panel().SpeedButton1Click(); });
  desk.App.RunFor(400);
  ASSERT_TRUE(pressed) << "the renderer never let the loop run";
  const auto& boxes = desk.Fakes.Dialogs.Boxes;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Do you really wish to stop the process?");
  EXPECT_EQ(boxes[0].Caption, "Interrupt process (ESC)");
  // The low four bits of the flags hold the set of buttons and the icon lies in the bits above
  // them, so the two are tested apart.
  EXPECT_EQ(boxes[0].Flags & 0xF, MB_OKCANCEL);
  EXPECT_EQ(boxes[0].Flags & MB_ICONQUESTION, MB_ICONQUESTION);
  EXPECT_TRUE(Panel().Visible());
  EXPECT_FALSE(Flags().Busy);
  EXPECT_FALSE(Main().ProgressBar1.Visible());
  EXPECT_TRUE(Main().ActionMainMenuBar1.Visible());
  // The partial result is kept and recorded.
  const TBitmap partial = Main().Image2.Picture();
  EXPECT_EQ(Main().HistoryIndex, 5);
  EXPECT_EQ(partial.Width(), 36);
  Choose(effect);
  // The hook must go before the second run, which has to reach its end to differ from the partial
  // picture.
  desk.Pump.OnDispatch = nullptr;
  User([&] { Panel().SpeedButton1Click(); });
  desk.App.RunFor(400);
  EXPECT_FALSE(Main().Image2.Picture().SamePixels(partial)) << "the full run draws more";
}

TEST_F(ProgramTest, AStoppedRunGivesTheZoomBackAsAFinishedOneDoes) {
  // The finished round comes first and is the measure for the stopped one: both pass through the
  // same checks after the run.
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "finished");
    StartOn(SmallPhoto());
    Choose(22);  // emergence lets the loop run between its shapes
    Main().SetZoom(50);
    bool pressed = false;
    desk.Pump.OnDispatch = [&] {
      if (!stop || !Flags().Busy || pressed) return false;
      pressed = true;
      EXPECT_EQ(Main().Zoom(), 100) << "the run works at 100 %";
      Main().KeyDown(VK_ESCAPE, 0);
      return true;
    };
    User([&] { Panel().SpeedButton1Click(); });
    desk.App.RunFor(3000);
    // The hook holds a reference to this round's pressed, which ends with the round, so it is
    // taken off first.
    desk.Pump.OnDispatch = nullptr;
    // Shows that Esc really broke into the stopped round and that the other one ran undisturbed.
    EXPECT_EQ(pressed, stop);
    EXPECT_FALSE(Flags().Busy);
    EXPECT_EQ(Main().Zoom(), 50);
    // The picture is 36 wide, and 50 % of that is 18.
    EXPECT_EQ(Main().Image1.Width(), 18) << "both panes at the zoom";
    EXPECT_EQ(Main().Image2.Width(), 18);
  }
}

TEST_F(ProgramTest, EscAnsweredWithCancelLetsTheRunFinish) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  Choose(22);
  User([&] { Panel().SpeedButton1Click(); });
  desk.App.RunFor(400);
  const TBitmap uninterrupted = Main().Image2.Picture();
  // The first run's result is replaced by the photo, so that both runs start from the same picture
  // and can be compared pixel by pixel.
  Main().Image2.SetPicture(photo);

  bool pressed = false;
  desk.Fakes.Dialogs.Answers = {IDCANCEL};
  desk.Pump.OnDispatch = [&] {
    if (!Flags().Busy || pressed) return false;
    pressed = true;
    Main().KeyDown(VK_ESCAPE, 0);
    return true;
  };
  User([&] { Panel().SpeedButton1Click(); });
  desk.App.RunFor(400);
  ASSERT_TRUE(pressed);
  // One box proves that the question was asked; without it, an Esc that was ignored would pass the
  // picture check as well.
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Main().Image2.Picture().SamePixels(uninterrupted));
}

TEST_F(ProgramTest, EscOutsideARunOrWithTheBatchWindowOpenAsksNothing) {
  StartOn(SmallPhoto());
  Main().KeyDown(VK_ESCAPE, 0);
  // Busy alone would make Esc ask, as in the runs above. With Form2 open, neither the key nor the
  // menu command does.
  Flags().Busy = true;
  program->Form2().Show();
  Main().KeyDown(VK_ESCAPE, 0);
  Main().Canceloperation1Click();
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProgramTest, TheCancelCommandStopsCancelsTheBatchAndClosesTheProgress) {
  StartOn(SmallPhoto());
  TForm1& main = Main();
  // No run is started here. Busy is set by hand because the progress display stays closed without
  // it.
  Flags().Busy = true;
  ShowProgress(Ctx(), 0, 100, 1, 1);
  ASSERT_TRUE(main.ProgressBar1.Visible());
  main.CancelProcess1.Execute();
  EXPECT_TRUE(Ctx().StopRequested());
  EXPECT_TRUE(Ctx().BatchCancelled());
  EXPECT_FALSE(main.ProgressBar1.Visible());
  EXPECT_TRUE(main.ActionMainMenuBar1.Visible());
  EXPECT_FALSE(main.ActionMainMenuBar2.Visible());
  EXPECT_TRUE(Panel().Visible());
}

TEST_F(ProgramTest, TheProgressDisplayOpensReportsAndClosesOnTheMainWindow) {
  StartAndShow();
  desk.Fakes.Taskbar.HasProgress = true;
  TForm1& main = Main();
  main.TaskbarAvailable = true;
  Flags().Busy = true;
  // The arguments are the position, its maximum, the pass and the number of passes. Position 0 of
  // pass 1 opens the display.
  ShowProgress(Ctx(), 0, 100, 1, 2);
  EXPECT_FALSE(main.Label1.Visible());
  EXPECT_TRUE(main.ProgressBar1.Visible());
  EXPECT_FALSE(main.Label4.Visible());
  EXPECT_TRUE(main.Label3.Visible());
  EXPECT_FALSE(main.ActionMainMenuBar1.Visible());
  EXPECT_TRUE(main.ActionMainMenuBar2.Visible());
  EXPECT_EQ(main.Label3.Caption(), "0%");
  // The end of pass 1 of 2 is half of the whole: 100 of 200 gives 50 %, and the display stays
  // open.
  ShowProgress(Ctx(), 100, 100, 1, 2);
  EXPECT_EQ(main.ProgressBar1.Position(), 50);
  EXPECT_EQ(main.Label3.Caption(), "50%");
  ShowProgress(Ctx(), 100, 100, 2, 2);
  EXPECT_TRUE(main.Label1.Visible());
  EXPECT_FALSE(main.ProgressBar1.Visible());
  EXPECT_TRUE(main.Label4.Visible());
  EXPECT_FALSE(main.Label3.Visible());
  EXPECT_TRUE(main.ActionMainMenuBar1.Visible());
  EXPECT_FALSE(main.ActionMainMenuBar2.Visible());
  // The last call closes the display and sends no value of 100; the taskbar gets the state
  // NoProgress in its place.
  EXPECT_EQ(desk.Fakes.Taskbar.Values, (std::vector<uint64_t>{0, 50}));
  EXPECT_EQ(desk.Fakes.Taskbar.States.back(), TaskbarState::NoProgress);

  // With a classic menu in place the bars stay as they are.
  TMainMenu menu;
  main.SetMenu(&menu);
  ShowProgress(Ctx(), 0, 100, 1, 1);
  EXPECT_TRUE(main.ActionMainMenuBar1.Visible());
  EXPECT_FALSE(main.ActionMainMenuBar2.Visible());
  // Outside a run nothing shows.
  ShowProgress(Ctx(), 100, 100, 1, 1);
  // The call before this one closed the display while Busy was still set, so a bar seen after the
  // next call could come only from that call.
  Flags().Busy = false;
  ShowProgress(Ctx(), 0, 100, 1, 1);
  EXPECT_FALSE(main.ProgressBar1.Visible());
}

TEST_F(ProgramTest, DrawingParametersShowsThePanelUnlessARunIsOn) {
  StartAndShow();
  Panel().PanelDocked = true;
  Flags().Busy = true;
  Main().Dessin1.Execute();
  // The command undocks the panel even during a run; only the showing is held back.
  EXPECT_FALSE(Panel().PanelDocked);
  EXPECT_FALSE(Panel().Visible());
  Flags().Busy = false;
  Main().ReshowPanelPending = true;
  EXPECT_TRUE(Main().KeyDown(VK_F10, 0));
  EXPECT_TRUE(Panel().Visible());
  EXPECT_FALSE(Main().ReshowPanelPending);
  EXPECT_EQ(Panel().AlphaBlendValue(), 255) << "its first activation made it visible";
}

TEST_F(ProgramTest, TheFinishingPassCutsTheResultsCentreAtTheSourceSize) {
  StartAndShow();
  TForm1& main = Main();
  // An odd-sized source and a larger result whose every pixel is distinct.
  main.SourceWidth = 5;
  main.SourceHeight = 3;
  // Red goes up to 140 and green up to 150, so no value passes 255 and each pixel's colour tells
  // where it came from.
  main.Image2.SetPicture(MakeBitmap(8, 6, [](int x, int y) { return RGB(x * 20, y * 30, 7); }));
  main.Finalize();
  const TBitmap& r = main.Image2.Picture();
  ASSERT_EQ(r.Width(), 5);
  ASSERT_EQ(r.Height(), 3);
  // The spare 3 columns and 3 rows do not halve evenly: 1.5 becomes an offset of 2. Pixel (0, 0)
  // therefore comes from (2, 2), colour (40, 60, 7), and pixel (4, 2) from (6, 4).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(r, x, y), RGB((x + 2) * 20, (y + 2) * 30, 7)) << x << "," << y;
  EXPECT_EQ(main.ResultWidth, 5);
  EXPECT_TRUE(main.ReshowPanelPending);
}

// Every effect through the run timer on a small picture: a result at the
// source's size, the source picture untouched.
TEST_F(ProgramTest, EveryEffectRunsThroughTheRunTimer) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  for (int effect = 0; effect < EffectCount(); ++effect) {
    SCOPED_TRACE("effect " + std::to_string(effect) + " " + EffectByNumber(effect).ListText);
    // Emptied for each effect, so that a message is reported under the effect that raised it.
    desk.Fakes.Dialogs.Boxes.clear();
    Choose(effect);
    User([&] { Panel().SpeedButton1Click(); });
    desk.App.RunFor(400);
    EXPECT_EQ(Main().Timer1.Interval(), 0);
    EXPECT_FALSE(Flags().Busy);
    EXPECT_TRUE(Main().Image1.Picture().SamePixels(photo)) << "the source picture changed";
    EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes()[0]);
    EXPECT_EQ(Main().Image2.Picture().Width(), photo.Width());
    EXPECT_EQ(Main().Image2.Picture().Height(), photo.Height());
    EXPECT_EQ(Main().Label4.Caption(), EffectRowText(EffectRow(effect)) + "   ");
    // Start the next one from the source again, as after an Open.
    Main().Image2.SetPicture(photo);
    // The result size is kept apart from the picture, so it is set back along with it.
    Main().ResultWidth = photo.Width();
    Main().ResultHeight = photo.Height();
    Main().TrackBar3.SetPosition(100);
  }
}
