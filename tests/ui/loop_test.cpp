// The application loop on the virtual clock: idle, timers, modal loops and
// the error guard.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/core/errors.h"
#include "platform/ui/testing.h"

namespace {

// app refers to desk.App, so desk has to stay declared first.
struct Loop : ::testing::Test {
  TestDesktop desk;
  TApplication& app = desk.App;
};

}  // namespace

TEST_F(Loop, IdleRunsOnceWhenTheQueueEmpties) {
  int idles = 0;
  app.OnIdle = [&](bool&) { ++idles; };
  desk.Pump.Post([] {});
  desk.Pump.Post([] {});
  // Both posted messages are handled before the queue is empty, so idle runs once for the two and
  // not once for each.
  app.RunFor(50);
  EXPECT_EQ(idles, 1);
  // New input, then quiet again: one more idle.
  desk.Pump.After(10, [] {});
  app.RunFor(50);
  EXPECT_EQ(idles, 2);
}

TEST_F(Loop, IdleRunsAfterEveryTimerTick) {
  int idles = 0, ticks = 0;
  app.OnIdle = [&](bool&) { ++idles; };
  TTimer timer;
  timer.SetInterval(100);
  timer.SetOnTimer([&] { ++ticks; });
  // 350 ms hold the ticks at 100, 200 and 300. Each one wakes the loop, and the queue falls quiet
  // again after it.
  app.RunFor(350);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(idles, 4);  // the first quiet moment, then one after each tick
}

TEST_F(Loop, ProcessMessagesNeverRunsIdle) {
  int idles = 0, handled = 0;
  app.OnIdle = [&](bool&) { ++idles; };
  desk.Pump.Post([&] { ++handled; });
  // One message goes in through the pump and one through the application, and both must be
  // handled. The second ProcessMessages finds nothing left and still doesn't count as idle.
  app.Post([&] { ++handled; });
  app.ProcessMessages();
  app.ProcessMessages();
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(idles, 0);
}

TEST_F(Loop, ProcessMessagesFiresDueTimers) {
  int ticks = 0;
  TTimer timer;
  timer.SetInterval(40);
  timer.SetOnTimer([&] { ++ticks; });
  // At 39 ms the timer is one short of its interval. The clock moves only when told to, so the
  // edge can be tested exactly.
  desk.Clock.Advance(39);
  app.ProcessMessages();
  EXPECT_EQ(ticks, 0);
  desk.Clock.Advance(1);
  app.ProcessMessages();
  EXPECT_EQ(ticks, 1);
}

TEST_F(Loop, ProcessMessagesWithAPumpIntervalLooksAtTheQueueAtMostThatOften) {
  app.SetPumpInterval(5);
  int handled = 0;
  // This first call looks at the queue and starts the 5 ms wait, so the message posted next has to
  // stay there until the clock has moved on.
  app.ProcessMessages();
  desk.Pump.Post([&] { ++handled; });
  app.ProcessMessages();  // the same millisecond: nothing looked at
  EXPECT_EQ(handled, 0);
  desk.Clock.Advance(5);
  app.ProcessMessages();
  EXPECT_EQ(handled, 1);
}

TEST(RealClockTest, TheCoarseReadingIsTheFineClockATickBehindAtMost) {
  // The pump's throttle reads the coarse time and the timers the fine one:
  // both must count from the same start in the same unit.
  RealClock clock;
  for (int i = 0; i < 100; ++i) {
    // The coarse reading is taken between two fine ones. It may not be later than the second, and
    // may lag the first by 50 ms at most.
    const int64_t before = clock.NowMs();
    const int64_t coarse = clock.CoarseNowMs();
    const int64_t after = clock.NowMs();
    ASSERT_LE(coarse, after);
    ASSERT_GE(coarse, before - 50);
  }
}

TEST_F(Loop, ShowModalRunsIdleAndTimersUntilModalResult) {
  int idles = 0;
  app.OnIdle = [&](bool&) { ++idles; };
  TForm dialog("Dialog");
  TTimer closer;
  closer.SetInterval(1000);
  // The result is set by a timer that runs inside the modal loop, so ShowModal returns at 1000 ms
  // on the virtual clock, with no real wait.
  closer.SetOnTimer([&] { dialog.SetModalResult(mrOk); });
  const int64_t start = desk.Clock.NowMs();
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(desk.Clock.NowMs() - start, 1000);
  EXPECT_GE(idles, 1);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_FALSE(dialog.Modal());
}

TEST_F(Loop, AModalWindowThatWaitsForNothingIsReported) {
  TForm dialog("Dialog");
  // No message, timer or idle handler is left that could close the dialog, so the loop throws
  // instead of waiting for ever.
  EXPECT_THROW(dialog.ShowModal(), LoopStalled);
}

TEST_F(Loop, MessageBoxesRunNoIdle) {
  int idles = 0;
  app.OnIdle = [&](bool&) { ++idles; };
  // Starting from -1 tells a box that was not shown from one shown before any idle.
  int idlesDuringBox = -1;
  desk.Fakes.Dialogs.OnBox = [&](const ScriptedDialogs::Box&) { idlesDuringBox = idles; };
  // The box opens inside a handler, before the queue has emptied. Idle therefore stands at 0 while
  // it is up and runs once after the handler returns.
  desk.Pump.Post([&] { app.MessageBox("Sure?", "Title", MB_OKCANCEL); });
  app.RunUntilIdle();
  EXPECT_EQ(idlesDuringBox, 0);
  EXPECT_EQ(idles, 1);
}

TEST_F(Loop, BoxesShowAboveTheStayOnTopWindows) {
  TForm tool("Tool");
  tool.SetFormStyle(fsStayOnTop);
  tool.Show();
  std::vector<bool> onTop;
  // The state is sampled while a box is up. The first box comes from ShowMessage, the second from
  // the exception that the loop catches.
  desk.Fakes.Dialogs.OnBox = [&](const ScriptedDialogs::Box&) { onTop.push_back(tool.EffectiveStayOnTop()); };
  desk.Pump.Post([&] { app.ShowMessage("File not found"); });
  desk.Pump.Post([] { throw EConvertError("not a number"); });
  app.RunUntilIdle();
  EXPECT_EQ(onTop, (std::vector<bool>{false, false}));
  EXPECT_TRUE(tool.EffectiveStayOnTop()) << "back on top once the box is gone";
}

TEST_F(Loop, ErrorsInHandlersShowTheErrorBoxAndTheLoopGoesOn) {
  app.Title = "Artimorphica";
  TTimer failing;
  failing.SetInterval(10);
  int ticks = 0;
  failing.SetOnTimer([&] {
    ++ticks;
    throw EInvalidGraphic("LoadPicture: broken.jpg is not a picture");
  });
  desk.Pump.Post([] { throw std::runtime_error("plain failure"); });
  desk.Pump.Post([] { throw std::bad_alloc(); });
  app.OnIdle = [](bool&) { throw ERangeError("idle failed"); };
  // The timer fires at 10 and 20 ms. Before that the two posted errors are handled and the emptied
  // queue brings the first idle, which gives boxes 0 to 2. The first tick then makes box 3.
  app.RunFor(25);
  EXPECT_EQ(ticks, 2);
  const auto& boxes = desk.Fakes.Dialogs.Boxes;
  // This check is fatal, so the indexing below cannot run past the end.
  ASSERT_GE(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].Text, "plain failure");
  EXPECT_EQ(boxes[0].Caption, "Artimorphica");
  // The icon bits are masked out, since the flags may hold button bits as well.
  EXPECT_EQ(boxes[0].Flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(boxes[1].Text, "Out of memory") << "not the library's \"std::bad_alloc\"";
  EXPECT_EQ(boxes[2].Text, "idle failed");
  EXPECT_EQ(boxes[3].Text, "LoadPicture: broken.jpg is not a picture");
}

TEST_F(Loop, TerminateEndsRun) {
  TTimer quit;
  quit.SetInterval(300);
  quit.SetOnTimer([&] { app.Terminate(); });
  // Run has no time limit, so the timer's Terminate is what brings it back, at 300 ms on a clock
  // that starts at 0.
  app.Run();
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(desk.Clock.NowMs(), 300);
}

TEST_F(Loop, InputArrivingDuringAHandlerIsSeenByProcessMessages) {
  bool stop = false;
  int rows = 0;
  bool sent = false;
  // The hook plays input that arrives while a handler is busy. It returns true the one time it has
  // delivered something and false when there is nothing to deliver.
  desk.Pump.OnDispatch = [&] {
    if (rows == 3 && !sent) {
      sent = true;
      stop = true;
      return true;
    }
    return false;
  };
  desk.Pump.Post([&] {
    // The limit of 100 rows makes the test fail rather than hang if ProcessMessages misses the
    // input. When it works, the third row's call sets stop and the loop ends at 3.
    while (!stop && rows < 100) {
      ++rows;
      app.ProcessMessages();
    }
  });
  app.RunUntilIdle();
  EXPECT_EQ(rows, 3);
}

// ------------------------------------------------------------------ timers

TEST_F(Loop, TimerSemantics) {
  int ticks = 0;
  TTimer t;
  t.SetInterval(0);
  t.SetOnTimer([&] { ++ticks; });
  app.RunFor(1000);
  EXPECT_EQ(ticks, 0) << "interval 0 is off";

  // 300 ms, then the same interval set again, then 100 ms add up to the 400 of one tick. Had the
  // second call restarted the countdown, there would be none.
  t.SetInterval(400);
  app.RunFor(300);
  t.SetInterval(400);  // the same value: no restart
  app.RunFor(100);
  EXPECT_EQ(ticks, 1);

  // 300 of the 400 ms have passed when the interval changes. The next 400 ms are then too short
  // for the new 500, and the last 100 complete it.
  app.RunFor(300);
  t.SetInterval(500);  // a new value restarts the countdown
  app.RunFor(400);
  EXPECT_EQ(ticks, 1);
  app.RunFor(100);
  EXPECT_EQ(ticks, 2);

  // A disabled timer saves up no ticks: 2000 ms add none, and the 500 ms after it is enabled again
  // bring exactly one.
  t.SetEnabled(false);
  app.RunFor(2000);
  EXPECT_EQ(ticks, 2);
  t.SetEnabled(true);
  app.RunFor(500);
  EXPECT_EQ(ticks, 3);

  TTimer noHandler;
  // An interval alone does not start a timer; it needs a handler too.
  noHandler.SetInterval(10);
  EXPECT_FALSE(noHandler.Active());
}

TEST_F(Loop, ATimerThatDisarmsItselfFiresOnce) {
  int ticks = 0;
  TTimer t;
  t.SetInterval(100);
  t.SetOnTimer([&] {
    ++ticks;
    // The interval is cleared inside the timer's own tick, which must stop the rest of the ten
    // that 1000 ms would hold.
    t.SetInterval(0);
  });
  app.RunFor(1000);
  EXPECT_EQ(ticks, 1);
}

// ------------------------------------------------------------------- forms

TEST_F(Loop, ShowingActivatesAndHidingHandsActivationBack) {
  std::vector<std::string> events;
  TForm main("Main"), panel("Panel");
  main.OnShow = [&] { events.push_back("main show"); };
  main.OnActivate = [&] { events.push_back("main activate"); };
  main.OnDeactivate = [&] { events.push_back("main deactivate"); };
  panel.OnShow = [&] { events.push_back("panel show"); };
  panel.OnActivate = [&] { events.push_back("panel activate"); };
  panel.OnHide = [&] { events.push_back("panel hide"); };
  // Showing the panel takes activation from main before the panel gets it. Hiding it gives
  // activation back to main, which was visible all along and so has no second "main show".
  main.Show();
  panel.Show();
  panel.Hide();
  EXPECT_EQ(events, (std::vector<std::string>{"main show", "main activate", "panel show", "main deactivate",
                                              "panel activate", "panel hide", "main activate"}));
  EXPECT_TRUE(main.Active());
}

TEST_F(Loop, CloseAsksTheFormAndTheMainFormEndsTheApplication) {
  TForm main("Main"), other("Other");
  app.SetMainForm(&main);
  // The handler reads allow at each query, so the same form first refuses to close and later
  // agrees.
  bool allow = false;
  other.OnCloseQuery = [&](bool& can) { can = allow; };
  other.Show();
  other.Close();
  EXPECT_TRUE(other.Visible());
  allow = true;
  other.Close();
  EXPECT_FALSE(other.Visible());

  // The query still agrees here, but caNone set in OnClose keeps the form open all the same.
  other.OnClose = [](TCloseAction& a) { a = caNone; };
  other.Show();
  other.Close();
  EXPECT_TRUE(other.Visible());

  main.Show();
  // other is still visible at this point; closing the main form ends the application regardless.
  main.Close();
  EXPECT_TRUE(app.Terminated());
}

// Dragging a window's edge or maximising it gives it the size the window
// system chose; a window without a sizing border keeps its own. The effect
// panel and the text dialog, maximised from the title bar, filled the
// screen with their controls in a corner and their hidden ones in sight.
TEST_F(Loop, OnlyAWindowWhoseBorderSizesTakesTheSizeTheWindowSystemGives) {
  // The last row shows that a maximised window takes the given size even with a border that does
  // not size.
  const struct {
    const char* what;
    TBorderStyle border;
    TWindowState state;
    bool sized;
  } cases[] = {
      {"a sizing border", bsSizeable, wsNormal, true},
      {"a sizing tool border", bsSizeToolWin, wsNormal, true},
      {"a single border", bsSingle, wsNormal, false},
      {"a dialog border", bsDialog, wsNormal, false},
      {"a tool border", bsToolWindow, wsNormal, false},
      {"no border", bsNone, wsNormal, false},
      {"a maximised single border", bsSingle, wsMaximized, true},
  };
  for (const auto& c : cases) {
    TForm form(c.what);
    form.SetBorderStyle(c.border);
    form.SetBounds(100, 80, 400, 300);
    form.SetWindowState(c.state);
    // The client size is read after the border and the state are set, as both may affect it. It is
    // the size that an unsized window must keep.
    const int clientWidth = form.ClientWidth(), clientHeight = form.ClientHeight();
    EXPECT_EQ(form.SizedByWindowSystem(), c.sized) << c.what;
    int moves = 0;
    form.OnMoved = [&] { ++moves; };
    // The position is taken for every border and reported by one OnMoved; the size is taken where
    // sized is true.
    form.UserBounds(150, 90, 1600, 1000);
    EXPECT_EQ(form.Left(), 150) << c.what;
    EXPECT_EQ(form.Top(), 90) << c.what;
    EXPECT_EQ(moves, 1) << c.what;
    EXPECT_EQ(form.ClientWidth(), c.sized ? 1600 : clientWidth) << c.what;
    EXPECT_EQ(form.ClientHeight(), c.sized ? 1000 : clientHeight) << c.what;
  }
}

TEST_F(Loop, AButtonWithAModalResultEndsTheModalLoop) {
  TForm dialog("Dialog");
  TButton ok(&dialog, "OK");
  ok.ModalResult = mrOk;
  bool clicked = false;
  ok.OnClick = [&] { clicked = true; };
  // The click comes from within the modal loop, at 20 ms. It must run OnClick as well as end the
  // loop with the button's result.
  desk.Pump.After(20, [&] { ok.Click(); });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_TRUE(clicked);
}

TEST_F(Loop, AModalCloseRefusedByTheFormKeepsItOpen) {
  TForm dialog("Dialog");
  int queries = 0;
  // queries is 1 at the first close, which refuses, and 2 at the second, which agrees. The dialog
  // therefore ends at 20 ms, with mrCancel as the result of a plain close.
  dialog.OnCloseQuery = [&](bool& can) { can = ++queries > 1; };
  desk.Pump.After(10, [&] { dialog.Close(); });
  desk.Pump.After(20, [&] { dialog.Close(); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(desk.Clock.NowMs(), 20);
}

TEST_F(Loop, ShortcutsComeBeforeTheFormsKeyPreview) {
  TForm form("Form");
  TEdit edit(&form, "Edit");
  TAction action("Act");
  action.ShortCut = ShortCut('S', ssCtrl);
  std::vector<std::string> seen;
  action.OnExecute = [&] { seen.push_back("action"); };
  form.Actions.push_back(&action);
  form.KeyPreview = true;
  form.OnKeyDown = [&](TKey& key, TShiftState) {
    seen.push_back("form " + std::to_string(key));
    // Setting the key to 0 uses it up, so Escape does not reach the edit. 'A' passes through the
    // form to the edit, and KeyDown returns false because neither took it.
    if (key == VK_ESCAPE) key = 0;
  };
  edit.OnKeyDown = [&](TKey& key, TShiftState) { seen.push_back("edit " + std::to_string(key)); };
  form.Show();
  edit.SetFocus();
  // The action takes Ctrl+S first, so neither the form nor the edit records the key.
  EXPECT_TRUE(form.KeyDown('S', ssCtrl));
  EXPECT_TRUE(form.KeyDown(VK_ESCAPE, 0));
  EXPECT_FALSE(form.KeyDown('A', 0));
  EXPECT_EQ(seen, (std::vector<std::string>{"action", "form 27", "form 65", "edit 65"}));
}
