// The pointer on the panes: the crop selection and its question, the
// full-screen view and its return, and the hooks that the text dialog and
// the brush fill.
#include "tests/app/app_fixture.h"

#include "app/full_screen.h"

namespace {

// A picture whose every pixel tells its position.
TBitmap Numbered(int w, int h) {
  // Three bytes per pixel: the column, the row and a mix of both. The casts wrap at 256, so the
  // first two bytes identify a pixel as long as neither side exceeds 256; the third wraps sooner,
  // e.g. 63 * 7 + 47 * 3 = 582 is stored as 70.
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + x * 3;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x * 7 + y * 3);
    }
  return b;
}

}  // namespace

// Starts from a picture whose pixels name their own coordinates, so a test can read from a crop
// which part was cut. photo itself stays untouched and serves as the reference for "restored".
struct CropTest : ProgramTest {
  TBitmap photo = Numbered(64, 48);

  void SetUp() override { StartOn(photo); }

  // Arms crop mode from the toolbar's icon, as the user does.
  void Arm() {
    // A fatal assertion below leaves this helper and not the calling test, which then carries on
    // without crop mode.
    User([&] { Main().CropStart(); });
    ASSERT_TRUE(Main().CropMode);
    ASSERT_FALSE(program->Run.Busy) << "the idle moment after the click clears it";
  }
  // Coordinates are the pane's own, so at a zoom other than 100 % they are not picture pixels. The
  // stop halfway gives the band an intermediate size to draw and undo. The release passes no shift
  // state because the button is already up by then.
  void Drag(TImage& pane, int x0, int y0, int x1, int y1) {
    pane.MouseDown(mbLeft, ssLeft, x0, y0);
    pane.MouseMove(ssLeft, (x0 + x1) / 2, (y0 + y1) / 2);
    pane.MouseMove(ssLeft, x1, y1);
    pane.MouseUp(mbLeft, 0, x1, y1);
  }
};

TEST_F(CropTest, CancelRestoresThePictureFromItsCopy) {
  Main().SetZoom(200);
  Arm();
  // Queued before the drag, because the question opens inside it, on the release, and needs its
  // answer there.
  desk.Fakes.Dialogs.Answers = {IDCANCEL};
  Drag(Main().Image1, 20, 20, 60, 50);  // picture pixels (10, 10) to (30, 25) at 200 %
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Main().Image1.Picture().SamePixels(photo)) << "band and highlight gone";
  EXPECT_EQ(Main().SourceWidth, 64);
  EXPECT_EQ(Main().Zoom(), 200);
  EXPECT_FALSE(Main().CropMode);
  EXPECT_FALSE(program->Run.Busy);
}

TEST_F(CropTest, OKCropsThePaneToTheSelectionAndRecordsIt) {
  struct Case {
    const char* pane;
    bool source;
  };
  for (const Case c : {Case{"source", true}, Case{"result", false}}) {
    // A fresh start for each pane: the crop of the first pass would otherwise leave the second a
    // smaller picture.
    StartOn(photo);
    // The boxes of the earlier pass may still be listed, so the count is compared with its value
    // before this drag.
    const size_t asked = Boxes().size();
    TImage& pane = c.source ? Main().Image1 : Main().Image2;
    const int index = Main().HistoryIndex;
    Arm();
    desk.Fakes.Dialogs.Answers = {IDOK};
    Drag(pane, 10, 12, 30, 20);  // pixels 10..30 x 12..20, the release's pixel included
    EXPECT_EQ(Boxes().size(), asked + 1) << c.pane;
    const TBitmap& cut = pane.Picture();
    // Both ends of the selection belong to it: 30 - 10 + 1 = 21 columns and 20 - 12 + 1 = 9 rows.
    ASSERT_EQ(cut.Width(), 21) << c.pane;
    ASSERT_EQ(cut.Height(), 9) << c.pane;
    EXPECT_EQ(cut.ScanLine(0)[0], 10) << c.pane << ": x of the top-left pixel";
    EXPECT_EQ(cut.ScanLine(0)[1], 12) << c.pane << ": y of the top-left pixel";
    // Byte 60 is the first byte of column 20, the last one, so it holds the photo's x: 10 + 20 =
    // 30. Together with the top-left pixel it pins the cut at both ends.
    EXPECT_EQ(cut.ScanLine(8)[60], 30);
    EXPECT_EQ(c.source ? Main().SourceWidth : Main().ResultWidth, 21) << c.pane;
    EXPECT_EQ(Main().HistoryIndex, index + 1) << c.pane;
    // A crop adds one history entry, whose kind tells the pane: 1 for the source, 2 for the
    // result.
    EXPECT_EQ(Main().HistoryKinds[Main().HistoryIndex], c.source ? 1 : 2) << c.pane;
    EXPECT_FALSE(Main().CropMode);
    EXPECT_FALSE(program->Run.Busy);
  }
}

TEST_F(CropTest, ARunEndsCropModeAndTheCommandIsRefusedDuringOne) {
  Arm();
  Choose(22);  // emergence lets the loop run between its shapes
  // armedInRun and busyAfterDrag start at the values that fail below, so the test cannot pass if
  // the hook never did its work.
  bool inRun = false, armedInRun = true, busyAfterDrag = false;
  desk.Pump.OnDispatch = [&] {
    if (!Flags().Busy || inRun) return false;
    // Set before the calls that follow, so that a dispatch they cause returns at the guard above
    // instead of entering this block again.
    inRun = true;
    EXPECT_FALSE(Main().CropMode) << "the run ended the mode armed before it";
    Main().CropStart1.Execute();
    armedInRun = Main().CropMode;
    // A refused command must also leave the pointer without effect: a drag on either pane may
    // neither ask the crop question nor clear the run's Busy flag.
    Drag(Main().Image1, 2, 2, 20, 20);
    Drag(Main().Image2, 2, 2, 20, 20);
    busyAfterDrag = Flags().Busy;
    return true;
  };
  User([&] { Panel().SpeedButton1Click(); });
  desk.App.RunFor(400);
  // The hook refers to this function's locals, so it is taken out before they go.
  desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(inRun) << "the renderer never let the loop run";
  EXPECT_FALSE(armedInRun);
  EXPECT_TRUE(busyAfterDrag) << "the pointer left the run's state alone";
  EXPECT_TRUE(Boxes().empty()) << "no crop question during the run";
  EXPECT_EQ(Main().SourceWidth, 64);
  EXPECT_EQ(Main().Image1.Picture().Width(), 64);
}

TEST_F(CropTest, TheRubberBandBrightensTheSelectionAndRestoresWhatItLeaves) {
  Arm();
  TImage& pane = Main().Image1;
  // The button is not released in this test, as the release would end the selection and ask the
  // question.
  pane.MouseDown(mbLeft, ssLeft, 10, 10);
  pane.MouseMove(ssLeft, 40, 30);
  // Bound once and read after both moves, so this relies on Picture() giving the pane's live
  // bitmap rather than a copy.
  const TBitmap& shown = pane.Picture();
  // The mask compares a single colour byte; comparing whole pixel values would let the highest
  // byte decide.
  EXPECT_GT(PixelAt(shown, 20, 20) & 0xFF, PixelAt(photo, 20, 20) & 0xFF) << "inside: brightened";
  // The selection shrinks from 10..40 x 10..30 to 10..20 x 10..20. Pixel (35, 25) was inside the
  // old one and (40, 30) was its corner; both now lie outside.
  pane.MouseMove(ssLeft, 20, 20);
  EXPECT_EQ(PixelAt(shown, 35, 25), PixelAt(photo, 35, 25)) << "left by the band: restored";
  EXPECT_EQ(PixelAt(shown, 40, 30), PixelAt(photo, 40, 30));
}

TEST_F(CropTest, ASelectionOnTheLastColumnCropsNothingAndAsksNothing) {
  Arm();
  // The photo's columns run from 0 to 63, so the drag starts on the last one and ends beyond the
  // picture. No answer is queued, since no question is expected, yet the mode still ends.
  Drag(Main().Image1, 63, 10, 70, 20);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Main().Image1.Picture().SamePixels(photo));
  EXPECT_FALSE(Main().CropMode);
}

TEST(FullScreenFit, ThePictureFillsTheMonitorAlongItsLongerSide) {
  struct Case {
    int w, h, mw, mh;
    TRect fit;
  };
  // The sizes follow a side ratio in whole per cent, which is why 4:3 does not give 1440: 4000 x
  // 3000 is 133 %, and 133 x 1080 div 100 = 1436, centred at (1920 - 1436) div 2 = 242. The 1920 x
  // 1200 picture is stretched over the whole screen instead of keeping its shape at 1728 wide.
  const Case cases[] = {
      {4000, 3000, 1920, 1080, Bounds(242, 0, 1436, 1080)},  // too high at full width
      {1920, 1200, 1920, 1080, Bounds(0, 0, 1920, 1080)},    // close to the screen's shape
      {3000, 1000, 1920, 1080, Bounds(0, 223, 1920, 633)},   // landscape: 33 x 1920 div 100
      {1000, 2000, 1920, 1080, Bounds(690, 0, 540, 1080)},   // portrait
      {800, 800, 1080, 1920, Bounds(0, 420, 1080, 1080)},    // square on a tall monitor
      {20000, 10, 1920, 1080, Bounds(0, 539, 1920, 1)},      // a strip keeps one pixel
      {10, 20000, 1920, 1080, Bounds(959, 0, 1, 1080)},
  };
  for (const Case& c : cases) EXPECT_EQ(TForm1::FullScreenFit(c.w, c.h, c.mw, c.mh), c.fit) << c.w << "x" << c.h;
}

TEST_F(ProgramTest, ADoubleClickShowsTheFullScreenViewAndPanesWaitAfterItCloses) {
  StartOn(Numbered(64, 48));
  TForm7& view = program->Form7();
  bool shown = false;
  // Scheduled before the double-click, because the view is modal and the call that opens it
  // returns once it has closed. The checks and the closing key therefore have to run from inside.
  desk.Pump.After(50, [&] {
    shown = view.Visible() && view.Modal();
    EXPECT_TRUE(Main().FullScreenShown);
    EXPECT_EQ(view.Image1.Width(), 1436);  // 4:3 on 1920 x 1080
    EXPECT_EQ(view.Image1.Left(), 242);
    TKey key = 'A';
    view.KeyDown(key, 0);
  });
  User([&] { Main().Image1DblClick(); });
  EXPECT_TRUE(shown);
  EXPECT_FALSE(view.Visible());
  EXPECT_TRUE(Main().FullScreenShown) << "until the return timer";
  Main().Image1.MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_FALSE(Main().Panning) << "the click that closed the view starts nothing";
  desk.App.RunFor(300);
  EXPECT_FALSE(Main().FullScreenShown);
  Main().Image1.MouseDown(mbLeft, ssLeft, 5, 5);
  EXPECT_TRUE(Main().Panning);
}

// A double-click on the view: its first click closes it, its second lands
// on the pane 0.1-0.2 s later, which Qt reports as a double-click there.
TEST_F(ProgramTest, ADoubleClickThatClosesTheFullScreenViewDoesNotOpenItAgain) {
  // The times for each pane: the view opens, a click closes it at 50 ms, the stray press and
  // double-click reach the pane at 200 ms, and 450 ms looks for a view that came back.
  StartOn(Numbered(64, 48));
  TForm7& view = program->Form7();
  for (TImage* pane : {&Main().Image1, &Main().Image2}) {
    bool reopened = false, stuck = false;
    desk.Pump.After(50, [&] { view.Image1.Click(); });
    desk.Pump.After(200, [&] {
      pane->MouseDown(mbLeft, ssLeft, 5, 5);
      pane->DblClick();
    });
    desk.Pump.After(450, [&] {
      if (!view.Visible()) return;
      reopened = true;
      TKey key = VK_ESCAPE;
      view.KeyDown(key, 0);
      stuck = view.Visible();
      // A last resort, so that a view that ignores Esc is reported as stuck instead of holding the
      // test in its modal loop.
      if (stuck) view.Image1.Click();
    });
    User([&] { pane->DblClick(); });
    // Runs past the 450 ms check while the variables it refers to still exist, and gives the
    // return timer time to fire.
    desk.App.RunFor(600);
    EXPECT_FALSE(reopened) << pane->Name;
    EXPECT_FALSE(stuck) << pane->Name << ": a shown view closes on Esc";
    EXPECT_FALSE(Main().FullScreenShown) << pane->Name;

    // Once the return timer has fired, a double-click opens the view again.
    bool shown = false;
    desk.Pump.After(50, [&] {
      shown = view.Visible();
      TKey key = ' ';
      view.KeyDown(key, 0);
    });
    User([&] { pane->DblClick(); });
    EXPECT_TRUE(shown) << pane->Name;
    EXPECT_FALSE(view.Visible()) << pane->Name;
    // Lets the return timer fire again; with FullScreenShown still set, the next pane's first
    // double-click would be ignored.
    desk.App.RunFor(300);
  }
}

TEST_F(ProgramTest, TheVeilIgnoresKeysAndClicks) {
  StartAndShow();
  TForm7& veil = program->Form7();
  // The veil is the same form as the full-screen view, but here Esc and a click, which close that
  // view, must leave it up until HideVeil.
  veil.ShowVeil(Main().BoundsRect(), 128);
  TKey key = VK_ESCAPE;
  veil.KeyDown(key, 0);
  veil.Click();
  EXPECT_TRUE(veil.Visible());
  EXPECT_TRUE(veil.Image2.Visible());
  desk.App.RunFor(200);
  EXPECT_GT(veil.StripFrame(), 0) << "the strip turns";
  veil.HideVeil();
  EXPECT_FALSE(veil.Visible());
}

TEST_F(ProgramTest, TheResultPaneCallsTheCaptionAndBrushHooks) {
  StartOn(Numbered(64, 48));
  TForm1& m = Main();
  std::vector<std::string> calls;
  // Spans x 10 to 30 and y 10 to 18, so the first press, at (30, 18), is on its far corner and
  // still counts as a hit. The hook keeps returning this box after the move.
  TRect caption = Bounds(10, 10, 20, 8);
  m.CaptionDrag.Box = [&]() -> std::optional<TRect> { return caption; };
  m.CaptionDrag.BeginDrag = [&] { calls.push_back("begin drag"); };
  m.CaptionDrag.MoveTo = [&](int l, int t) { calls.push_back("move " + std::to_string(l) + "," + std::to_string(t)); };
  // A press on the caption drags it (centred on the pointer), beside it pans.
  m.Image2.MouseDown(mbLeft, ssLeft, 30, 18);
  EXPECT_TRUE(m.DraggingCaption);
  EXPECT_FALSE(m.Panning);
  m.Image2.MouseMove(ssLeft, 40, 20);
  m.Image2.MouseUp(mbLeft, 0, 40, 20);
  EXPECT_FALSE(m.DraggingCaption);
  m.Image2.MouseDown(mbLeft, ssLeft, 50, 40);
  EXPECT_TRUE(m.Panning);
  m.Image2.MouseUp(mbLeft, 0, 50, 40);
  // The pointer at (40, 20) less half the 20 x 8 box gives (30, 16). The presses and releases add
  // no move of their own.
  EXPECT_EQ(calls, (std::vector<std::string>{"begin drag", "move 30,16"}));
  m.Image2.MouseMove(0, 15, 12);
  EXPECT_EQ(m.Image2.Cursor(), crSizeAll);
  m.Image2.MouseMove(0, 50, 40);
  EXPECT_EQ(m.Image2.Cursor(), 3);

  // With the brush on, presses and moves go to the brush, in picture pixels.
  calls.clear();
  m.Brush.Begin = [&] { calls.push_back("begin"); };
  m.Brush.Stamp = [&](int x, int y) { calls.push_back("stamp " + std::to_string(x) + "," + std::to_string(y)); };
  m.Brush.End = [&](int x, int y) { calls.push_back("end " + std::to_string(x) + "," + std::to_string(y)); };
  m.ManualBrushActive = true;
  // At 200 % the pane's (40, 30) is picture pixel (20, 15). The press reports a beginning without
  // a stamp, and either button paints.
  m.SetZoom(200);
  m.Image2.MouseDown(mbRight, ssRight, 20, 20);
  m.Image2.MouseMove(ssLeft, 40, 30);
  m.Image2.MouseMove(0, 42, 30);  // no button: no stamp
  m.Image2.MouseUp(mbRight, 0, 40, 30);
  EXPECT_EQ(calls, (std::vector<std::string>{"begin", "stamp 20,15", "end 20,15"}));
  EXPECT_EQ(desk.Fakes.Dialogs.Boxes.size(), 0u);
  EXPECT_FALSE(m.Panning);
  m.Image2.DblClick();
  EXPECT_FALSE(m.FullScreenShown) << "no full screen with the brush on";
}

TEST_F(CropTest, ACropAtAnotherZoomTakesTheNewSizeAndKeepsTheZoom) {
  for (const int zoom : {25, 400}) {
    StartOn(Numbered(200, 120));
    Main().SetZoom(zoom);
    Arm();
    desk.Fakes.Dialogs.Answers = {IDOK};
    // Picture pixels 8..48 x 4..24, the release's pixel included.
    Drag(Main().Image1, 8 * zoom / 100, 4 * zoom / 100, 48 * zoom / 100, 24 * zoom / 100);
    ASSERT_EQ(Main().Image1.Picture().Width(), 41) << zoom;
    EXPECT_EQ(Main().SourceWidth, 41) << zoom;
    EXPECT_EQ(Main().SourceHeight, 21) << zoom;
    EXPECT_EQ(Main().Zoom(), zoom);
    // The pane's size is the new picture's at the kept zoom, rounded down: 10 x 5 at 25 % and 164
    // x 84 at 400 %.
    EXPECT_EQ(Main().Image1.Width(), zoom * 41 / 100) << zoom;
    EXPECT_EQ(Main().Image1.Height(), zoom * 21 / 100) << zoom;
    EXPECT_NE(Main().Label1.Caption().find("41x21"), std::string::npos) << Main().Label1.Caption();
  }
}
