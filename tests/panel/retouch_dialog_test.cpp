// The retouch dialog: its chain, Apply and Cancel on the source, the
// preview window dragged over the source, and Busy and the stop request
// around a full-size run.
#include "panel/retouch_dialog.h"

#include "imaging/basic_context.h"
#include "imaging/tone.h"
#include "tests/app/app_fixture.h"

namespace {

struct RetouchDialogTest : ProgramTest {
  TForm11& Retouch() { return program->Form11(); }
  TBitmap& Source() { return Main().Image1.Picture(); }
  void Open() {
    User([&] { Main().ModifySource1.Execute(); });
  }
  // The user lets the slider go at `position` (the button is up).
  void Slide(TTrackBar& bar, int position) {
    User([&] { bar.Scrolled(position); });
  }
  size_t SourceEntries() { return Main().SourceShots.size(); }
  // What the chain makes of `picture` with `values`, apart from the dialog.
  TBitmap Reference(TBitmap picture, const RetouchValues& values) {
    RetouchChain(Ctx(), picture, values);
    return picture;
  }
};

TBitmap Photo(int w, int h) { return PhotoPart(w, h, 150, 80); }

}  // namespace

TEST(RetouchChain, ContrastAtMinusHundredLeavesFlatGrey) {
  BasicRenderContext ctx;
  TBitmap picture = Photo(12, 8);
  RetouchChain(ctx, picture, RetouchValues{0, -100, 0, 0, 0});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(PixelAt(picture, x, y), RGB(127, 127, 127)) << x << "," << y;
}

TEST_F(RetouchDialogTest, ApplyRunsTheSlidersChainOnTheWholeSource) {
  StartOn(Photo(40, 30));
  const TBitmap original = Source();
  Open();
  TForm11& r = Retouch();
  ASSERT_TRUE(r.Visible());
  EXPECT_FALSE(Panel().Visible()) << "the effect panel gives way";
  Slide(r.TrackBar1, 30);
  Slide(r.TrackBar3, -40);
  Slide(r.TrackBar4, -5);
  Slide(r.TrackBar5, 2);
  EXPECT_EQ(r.Label5.Caption(), "2");
  EXPECT_EQ(r.RetouchLastSlider, 5);
  const size_t entries = SourceEntries();
  User([&] { r.Button2.Click(); });
  EXPECT_TRUE(Source().SamePixels(Reference(original, {30, 0, -40, -5, 2})));
  EXPECT_FALSE(Source().SamePixels(original));
  EXPECT_EQ(SourceEntries(), entries + 1);
  EXPECT_FALSE(r.Visible());
  EXPECT_FALSE(r.CheckBox1.Checked());
  EXPECT_TRUE(Panel().Visible()) << "back when the dialog closes";
}

TEST_F(RetouchDialogTest, CancelLeavesTheSourceAsItWas) {
  StartOn(Photo(40, 30));
  const TBitmap original = Source();
  Open();
  TForm11& r = Retouch();
  const size_t entries = SourceEntries();
  Slide(r.TrackBar2, 60);
  desk.App.RunFor(250);
  // The preview shows the chain on the window; the source is untouched.
  EXPECT_FALSE(Flags().Busy);
  User([&] { r.Button1.Click(); });
  EXPECT_FALSE(r.Visible());
  EXPECT_TRUE(Source().SamePixels(original));
  EXPECT_EQ(SourceEntries(), entries);
  // Shown again, the sliders start from 0.
  Open();
  EXPECT_EQ(r.TrackBar2.Position(), 0);
  EXPECT_EQ(r.Label2.Caption(), "0");
}

TEST_F(RetouchDialogTest, ApplyWithNoSliderChangedKeepsTheSourceAndStillRecordsIt) {
  StartOn(Photo(40, 30));
  const TBitmap original = Source();
  Open();
  const size_t entries = SourceEntries();
  User([&] { Retouch().Button2.Click(); });
  EXPECT_TRUE(Source().SamePixels(original));
  EXPECT_EQ(SourceEntries(), entries + 1);
}

TEST_F(RetouchDialogTest, ThePreviewWindowFollowsThePointerInsideTheSource) {
  StartOn(Photo(300, 200));
  Open();
  TForm11& r = Retouch();
  EXPECT_EQ(r.RetouchCropX, 110);
  EXPECT_EQ(r.RetouchCropY, 0);
  EXPECT_EQ(PixelAt(r.Image1.Picture(), 20, 20), PixelAt(Source(), 130, 20));
  struct Case {
    int dx, dy, x, y;
  };
  // 30 to the right moves the window 30 to the left; the source's edges
  // hold it.
  for (const Case c : {Case{30, 0, 80, 0}, Case{-10, -25, 90, 25}, Case{200, 0, 0, 25}, Case{-500, -500, 150, 50}}) {
    r.Image1MouseDown(mbLeft, ssLeft, 75, 75);
    r.Image1MouseMove(ssLeft, 75 + c.dx, 75 + c.dy);
    r.Image1MouseUp(mbLeft, 0, 75 + c.dx, 75 + c.dy);
    EXPECT_EQ(r.RetouchCropX, c.x) << c.dx << "," << c.dy;
    EXPECT_EQ(r.RetouchCropY, c.y) << c.dx << "," << c.dy;
  }
  EXPECT_EQ(PixelAt(r.Image1.Picture(), 20, 20), PixelAt(Source(), 170, 70));
  EXPECT_EQ(PixelAt(r.Image1.Picture(), 0, 0), clBlack) << "outlined";
}

TEST_F(RetouchDialogTest, ANarrowSourceHoldsTheWindowAtItsLeft) {
  StartOn(Photo(120, 100));
  Open();
  TForm11& r = Retouch();
  r.Image1MouseDown(mbLeft, ssLeft, 50, 50);
  r.Image1MouseMove(ssLeft, 40, 45);
  r.Image1MouseUp(mbLeft, 0, 40, 45);
  EXPECT_EQ(r.RetouchCropX, 0);
  EXPECT_EQ(r.RetouchCropY, 0);
}

// The dialog's activation asks running work to stop; Apply clicked before
// the next idle moment still processes the whole source.
TEST_F(RetouchDialogTest, ApplyRightAfterActivationIsNotCutShort) {
  StartOn(Photo(40, 30));
  const TBitmap original = Source();
  Open();
  TForm11& r = Retouch();
  Slide(r.TrackBar5, 1);
  desk.App.Post([&] {
    Main().Activate();
    r.Activate();
    ASSERT_TRUE(Ctx().StopRequested());
    r.Button2.Click();
  });
  desk.App.RunUntilIdle();
  EXPECT_TRUE(Source().SamePixels(Reference(original, {0, 0, 0, 0, 1})));
}

// A stop asked while Apply works leaves the source whole and the dialog
// open, with no history entry.
TEST_F(RetouchDialogTest, AStoppedApplyCommitsNothing) {
  StartOn(Photo(40, 30));
  const TBitmap original = Source();
  Open();
  TForm11& r = Retouch();
  Slide(r.TrackBar5, 3);
  const size_t entries = SourceEntries();
  desk.App.Post([&] { r.Button2.Click(); });
  // Reached from inside the median filter's event-loop passes.
  desk.App.Post([&] { Ctx().SetStopRequested(true); });
  desk.App.RunUntilIdle();
  EXPECT_TRUE(Source().SamePixels(original));
  EXPECT_EQ(SourceEntries(), entries);
  EXPECT_TRUE(r.Visible());
}

TEST_F(RetouchDialogTest, DuringAFullSizeRunApplyIsRefusedAndBusyStaysTheRuns) {
  StartOn(Photo(40, 30));
  const TBitmap original = Source();
  Open();
  TForm11& r = Retouch();
  Slide(r.TrackBar1, 50);
  // A run holds Busy meanwhile (set as the run's method does).
  const size_t entries = SourceEntries();
  desk.App.Post([&] {
    Flags().Busy = true;
    // The preview timer fires inside the run's event-loop passes.
    desk.Clock.Advance(250);
    desk.App.ProcessMessages();
    EXPECT_TRUE(Flags().Busy) << "the preview leaves the run's Busy alone";
    r.Button2.Click();
    EXPECT_TRUE(Flags().Busy);
    Flags().Busy = false;
  });
  desk.App.RunUntilIdle();
  EXPECT_TRUE(Source().SamePixels(original));
  EXPECT_EQ(SourceEntries(), entries);
  EXPECT_TRUE(r.Visible());
  EXPECT_EQ(r.RetouchLastSlider, 1) << "the change waits for an apply after the run";
}
