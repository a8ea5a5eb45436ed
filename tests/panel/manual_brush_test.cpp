// The manual brush: the mode and its cursor, the palette's preview, and
// strokes on the result pane painted, refused, undone and redone.
#include "panel/manual_brush.h"

#include "imaging/tone.h"
#include "panel/dialogs.h"
#include "tests/app/app_fixture.h"

namespace {

int ChannelDistance(TColor a, TColor b) {
  int d = 0;
  for (int shift : {0, 8, 16})
    d += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
  return d;
}

struct BrushTest : ProgramTest {
  TBitmap photo = SmallPhoto();  // 36 x 24
  TBitmap inverted;

  TForm13& Palette() { return *program->Form13Ptr(); }
  TBitmap& Result() { return Main().Image2.Picture(); }
  TColor ResultAt(int x, int y) { return PixelAt(Result(), x, y); }
  TColor SourceAt(int x, int y) { return PixelAt(photo, x, y); }

  // The result is the inverted photograph: anything that passed it through
  // a lossy copy would show.
  void SetUp() override {
    StartOn(photo);
    Main().SetZoom(100);
    inverted = photo;
    InvertBitmap(inverted);
    Main().Image2.SetPicture(inverted);
  }
  void BrushOn(int effect, int size = 10) {
    Choose(effect);
    User([&] { Panel().Button4Click(); });
    ASSERT_TRUE(Main().ManualBrushActive);
    Palette().TrackBar1.SetPosition(size);
  }
  // A drag on the result pane from (x0, y0) to (x1, y1), in picture pixels
  // at 100 %, each event from the loop, then the idle moment.
  void Stroke(int x0, int y0, int x1, int y1) {
    TImage* pane = &Main().Image2;
    desk.App.Post([=] { pane->MouseDown(mbLeft, ssLeft, x0, y0); });
    desk.App.Post([=] { pane->MouseMove(ssLeft, (x0 + x1) / 2, (y0 + y1) / 2); });
    desk.App.Post([=] { pane->MouseMove(ssLeft, x1, y1); });
    desk.App.Post([=] { pane->MouseUp(mbLeft, 0, x1, y1); });
    desk.App.RunUntilIdle();
  }
};

}  // namespace

TEST(BrushCursor, FollowsTheZoomAndTheSize) {
  struct Case {
    int zoom, size;
    bool doubled;
    int side;
  } cases[] = {
      {100, 99, false, 83},  // 99 x 100 div 120 = 82
      {10, 5, false, 17},    // the product is 0: raised to 16
      {100, 99, true, 166},
      {1000, 199, false, 251},  // lowered to 250
  };
  for (const Case& c : cases) EXPECT_EQ(BrushCursorSide(c.zoom, c.size, c.doubled), c.side) << c.zoom << " " << c.size;

  const TBitmap cursor = BrushCursorPicture(17);
  ASSERT_EQ(cursor.PixelFormat(), pf32bit);
  const auto at = [&](int x, int y) { return cursor.ScanLine(y) + 4 * x; };
  EXPECT_EQ(at(8, 0)[3], 255);
  EXPECT_EQ(at(8, 0)[0], 255) << "the outer ring is white";
  EXPECT_EQ(at(8, 1)[3], 255);
  EXPECT_EQ(at(8, 1)[0], 0) << "the inner ring is black";
  EXPECT_EQ(at(8, 8)[3], 255) << "the cross";
  EXPECT_EQ(at(8, 8)[0], 0);
  EXPECT_EQ(at(0, 0)[3], 0) << "outside the ring: clear";
  EXPECT_EQ(at(4, 8)[3], 0) << "inside the ring: clear";
}

TEST_F(BrushTest, TheModeBuildsTheCursorRecordsTheResultAndEnds) {
  const int entries = Main().HistoryIndex;
  BrushOn(14, 99);
  EXPECT_TRUE(Palette().Visible());
  EXPECT_EQ(Main().HistoryIndex, entries + 1) << "the result is recorded when the mode starts";
  EXPECT_EQ(Main().Image2.Cursor(), 2);
  TScreen& screen = desk.App.Screen();
  ASSERT_EQ(screen.Cursors.count(2), 1u);
  EXPECT_EQ(screen.Cursors[2].Width(), 83);
  Main().SetZoom(200);
  EXPECT_EQ(screen.Cursors[2].Width(), 166) << "the cursor follows the zoom";
  Palette().CheckBox1.SetChecked(true);
  EXPECT_EQ(screen.Cursors[2].Width(), 332) << "X 2";
  // The wheel over the main window or the palette sets the size.
  bool handled = false;
  Main().FormMouseWheel(120, 0, handled);
  EXPECT_EQ(Palette().TrackBar1.Position(), 94);
  EXPECT_EQ(screen.Cursors[2].Width(), 2 * (200 * 94 / 120 + 1));
  Palette().FormMouseWheel(-120);
  EXPECT_EQ(Palette().TrackBar1.Position(), 99);

  User([&] { Panel().Button4Click(); });
  EXPECT_FALSE(Main().ManualBrushActive);
  EXPECT_FALSE(Palette().Visible());
  EXPECT_EQ(screen.Cursors.count(2), 0u);
  EXPECT_EQ(Main().Image2.Cursor(), 3);

  // Closing the palette ends the mode too, and brings the panel back.
  Palette().CheckBox1.SetChecked(false);
  BrushOn(14);
  Panel().Hide();
  User([&] { Palette().Close(); });
  EXPECT_FALSE(Main().ManualBrushActive);
  EXPECT_EQ(screen.Cursors.count(2), 0u);
  EXPECT_TRUE(Panel().Visible());
}

TEST_F(BrushTest, ThePreviewShowsTheTipAsTheMaskWeightsIt) {
  BrushOn(14, 99);
  Palette().TrackBar2.SetPosition(50);
  const TBitmap& preview = Palette().Image1.Picture();
  EXPECT_EQ(PixelAt(preview, 100, 100), RGB(127, 127, 127)) << "the centre at half strength";
  EXPECT_EQ(PixelAt(preview, 2, 2), clWhite);
}

TEST_F(BrushTest, AStrokePaintsItsRegionAndLeavesTheRestExactlyAsItWas) {
  BrushOn(14);  // the finishing options alone: the source comes back under the brush
  Stroke(8, 12, 14, 12);
  for (int x : {11, 14}) EXPECT_EQ(ResultAt(x, 12), SourceAt(x, 12)) << "full weight at the tip's centre, x " << x;
  // The tip's rim mixes the two.
  const TColor rim = ResultAt(11, 8);
  EXPECT_NE(rim, SourceAt(11, 8));
  EXPECT_NE(rim, PixelAt(inverted, 11, 8));
  // Away from the stroke not a pixel changed: no lossy copy, no magenta left.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 36; ++x)
      if (x >= 28 || y >= 20 || y < 4) {
        ASSERT_EQ(ResultAt(x, y), PixelAt(inverted, x, y)) << x << "," << y;
      }
  EXPECT_FALSE(Flags().Busy);
  EXPECT_FALSE(Panel().Visible()) << "the panel is hidden while the brush paints";
  EXPECT_EQ(Main().Label4.Caption(), Panel().Edit1.Text() + "   ");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BrushTest, EachStrokeIsOneUndoStep) {
  BrushOn(14);
  const int entries = Main().HistoryIndex;
  Stroke(8, 12, 8, 12);
  Stroke(26, 12, 26, 12);
  EXPECT_EQ(Main().HistoryIndex, entries + 2);
  ASSERT_EQ(ResultAt(26, 12), SourceAt(26, 12));
  ASSERT_GT(ChannelDistance(SourceAt(26, 12), PixelAt(inverted, 26, 12)), 60) << "a pixel that tells them apart";

  User([&] { Main().Annuler1Click(); });
  EXPECT_EQ(Main().HistoryIndex, entries + 1);
  EXPECT_LT(ChannelDistance(ResultAt(26, 12), PixelAt(inverted, 26, 12)), 20) << "the second stroke undone";
  EXPECT_LT(ChannelDistance(ResultAt(8, 12), SourceAt(8, 12)), 20) << "the first one kept";
  User([&] { Main().Annuler1Click(); });
  EXPECT_LT(ChannelDistance(ResultAt(8, 12), PixelAt(inverted, 8, 12)), 20) << "both undone";
  User([&] { Main().Rtablir1Click(); });
  User([&] { Main().Rtablir1Click(); });
  EXPECT_EQ(Main().HistoryIndex, entries + 2);
  EXPECT_LT(ChannelDistance(ResultAt(26, 12), SourceAt(26, 12)), 20) << "redone";
}

TEST_F(BrushTest, APressRefusedWhileSomethingRendersPaintsNothing) {
  BrushOn(14);
  Stroke(26, 12, 26, 12);
  const TBitmap painted = Result();
  const int entries = Main().HistoryIndex;
  TImage& pane = Main().Image2;
  Flags().Busy = true;
  pane.MouseDown(mbLeft, ssLeft, 10, 12);
  Flags().Busy = false;  // the rendering ends during the drag
  pane.MouseMove(ssLeft, 12, 12);
  pane.MouseMove(ssLeft, 14, 12);
  pane.MouseUp(mbLeft, 0, 14, 12);
  desk.App.RunUntilIdle();
  EXPECT_TRUE(Result().SamePixels(painted)) << "no stamp, no render, the earlier stroke kept";
  EXPECT_EQ(Main().HistoryIndex, entries);
  EXPECT_TRUE(Boxes().empty());

  // The next stroke is taken as usual.
  Stroke(10, 12, 10, 12);
  EXPECT_EQ(ResultAt(10, 12), SourceAt(10, 12));
  EXPECT_EQ(ResultAt(26, 12), SourceAt(26, 12));
}

TEST_F(BrushTest, OnAFramedResultTheSourceRegionIsShiftedByHalfTheDifference) {
  // The result with a 10-pixel white frame around the source, as the
  // finishing pass leaves it.
  TBitmap framed(56, 44);
  framed.Canvas().Draw(10, 10, inverted);
  Main().ShowNaturalSize();
  Main().Image2.SetPicture(framed);
  Main().TakeNaturalSizes();
  Main().SetZoom(100);
  Main().CenterImages();
  BrushOn(14);
  Stroke(30, 22, 30, 22);
  EXPECT_EQ(ResultAt(30, 22), SourceAt(20, 12));
  EXPECT_EQ(ResultAt(2, 2), clWhite) << "the frame away from the stroke";
}

TEST_F(BrushTest, OnlyTheMergeEndsItsMarkAtOnce) {
  for (int effect : {14, 13}) {
    BrushOn(effect);
    TImage& pane = Main().Image2;
    pane.MouseDown(mbLeft, ssLeft, 10, 12);
    pane.MouseUp(mbLeft, 0, 10, 12);
    EXPECT_EQ(Panel().RenderingEffect, effect == 13 ? 0 : 14) << "before the idle moment";
    User([] {});
    EXPECT_EQ(Panel().RenderingEffect, 0);
    User([&] { Palette().Close(); });
  }
}
