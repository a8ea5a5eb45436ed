#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/painting/halftone.h"
#include "imaging/basic_context.h"
#include "imaging/blocks.h"
#include "imaging/rotate.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"
#include "tests/effects/reference/halftone_plain.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

BasicRenderContext Context(int slot0, int slot2) {
  BasicRenderContext ctx;
  const int values[5] = {slot0, 45, slot2, 0, 0};
  ctx.sliderMax[1] = 360;
  ctx.LoadSliders(values);
  return ctx;
}

TBitmap White(int w, int h) { return TBitmap(w, h); }

int Grey(const TBitmap& b, int x, int y) { return GetRValue(PixelAt(b, x, y)); }

}  // namespace

// Black cells of size 4 (slot 0 = 0): the target length is 255 div 63 = 4,
// reached by steps growing 0.2, 0.27, 0.34, ... from 1.1; segments hang on
// row 6, one cell below the cell's middle. '#' segment, 'e' end pixel.
TEST(RenderHalftoneLines, BlackCellsGrowTheirSegmentsTowardsTheTarget) {
  BasicRenderContext ctx = Context(0, 100);
  TBitmap src = MakeBitmap(16, 8, [](int, int) { return clBlack; });
  TBitmap dst = White(16, 8);
  RenderHalftoneLines(ctx, src, dst);
  const std::vector<std::string> expected = {
      "................", "................", "................", "........eeee....",
      "....eeee####....", "eeee########....", "eeee########....", "....eeee####....",
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const TColor c = PixelAt(dst, x, y);
      const char want = expected[y][x];
      if (want == '.') {
        EXPECT_EQ(c, clWhite) << x << "," << y;
      } else if (want == '#') {
        EXPECT_EQ(c, clBlack) << x << "," << y;
      } else {
        EXPECT_TRUE(c != clWhite && c != clBlack) << x << "," << y;
      }
    }
  // End pixels blend pen, this column's tint and the previous column's.
  const struct {
    int x, y, grey;
  } ends[] = {{0, 5, 170}, {0, 6, 170}, {1, 5, 161}, {2, 6, 130}, {3, 5, 78}, {4, 4, 99}, {4, 7, 99}};
  for (const auto& e : ends) EXPECT_EQ(Grey(dst, e.x, e.y), e.grey) << e.x << "," << e.y;
}

TEST(RenderHalftoneLines, PenMixesSourceColourWithTheCellsGrey) {
  const struct {
    TColor source;
    int intensity;
    std::vector<TColor> rowFive;  // columns 0, 1, 2, 3
  } cases[] = {
      // White, no source colour: pen grey 100 * 255 div 165 = 154; no
      // segments, only end pixels lightened by the tint.
      {clWhite, 0, {RGB(221, 221, 221), RGB(218, 218, 218), RGB(214, 214, 214), RGB(214, 214, 214)}},
      // k = 118: pen (80 + 49, 40 + 49, 20 + 49); first end pixel (pen + 510) div 3.
      {RGB(200, 100, 50), 40, {RGB(213, 199, 193)}},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx = Context(0, c.intensity);
    TBitmap src = MakeBitmap(16, 8, [&](int, int) { return c.source; });
    TBitmap dst = White(16, 8);
    RenderHalftoneLines(ctx, src, dst);
    for (size_t x = 0; x < c.rowFive.size(); ++x) {
      EXPECT_EQ(PixelAt(dst, static_cast<int>(x), 5), c.rowFive[x]) << x;
      EXPECT_EQ(PixelAt(dst, static_cast<int>(x), 6), c.rowFive[x]) << x;
    }
  }
}

TEST(RenderHalftoneLines, PictureTooLowForACellDrawsNothingAndOnlyOpensProgress) {
  BasicRenderContext ctx = Context(0, 100);
  TBitmap src = MakeBitmap(16, 7, [](int, int) { return clBlack; });
  TBitmap dst = White(16, 7);
  RenderHalftoneLines(ctx, src, dst);
  EXPECT_TRUE(dst.SamePixels(White(16, 7)));
  ASSERT_EQ(ctx.progress.size(), 1u);
  EXPECT_EQ(ctx.progress[0].percent, 33);  // pass 2 of 3 at 0
  EXPECT_EQ(ctx.processMessagesCalls, 0);
}

// A cell of 131 pixels on a picture 10 wide: its block and colour pixel lie
// beyond the last column and are read there. The black last column makes
// the cell dark, so the segments grow as for any black cell.
TEST(RenderHalftoneLines, NarrowPictureReadsItsLastColumnForCellsBeyondIt) {
  BasicRenderContext ctx = Context(255, 100);
  TBitmap src = MakeBitmap(10, 300, [](int x, int) { return x == 9 ? clBlack : clWhite; });
  TBitmap dst = White(10, 300);
  RenderHalftoneLines(ctx, src, dst);
  for (int y = 195; y <= 196; ++y) EXPECT_EQ(PixelAt(dst, 4, y), clBlack) << y;
  for (int y = 194; y <= 197; ++y) EXPECT_EQ(PixelAt(dst, 9, y), clBlack) << y;
  EXPECT_EQ(PixelAt(dst, 9, 193), PixelAt(dst, 9, 198));
  EXPECT_NE(PixelAt(dst, 9, 193), clBlack);
}

TEST(RenderHalftoneLines, RefusesPicturesOfDifferentSizes) {
  BasicRenderContext ctx = Context(12, 100);
  TBitmap src(20, 20), dst(20, 19);
  EXPECT_THROW(RenderHalftoneLines(ctx, src, dst), EInvalidGraphic);
}

TEST(RenderHalftoneLines, ReportsPassTwoOfThreeOnlyWhileThePanelIsHidden) {
  TBitmap src = LoadPhoto("chelsea.png");
  BasicRenderContext hidden = Context(12, 100);
  TBitmap a(src.Width(), src.Height());
  RenderHalftoneLines(hidden, src, a);
  ASSERT_FALSE(hidden.progress.empty());
  for (const auto& p : hidden.progress) {
    EXPECT_EQ(p.step, BasicRenderContext::ProgressStep::Report);
    EXPECT_GE(p.percent, 33);
    EXPECT_LE(p.percent, 66);
  }
  BasicRenderContext visible = Context(12, 100);
  visible.panelVisible = true;
  TBitmap b(src.Width(), src.Height());
  RenderHalftoneLines(visible, src, b);
  EXPECT_TRUE(visible.progress.empty());
  EXPECT_TRUE(a.SamePixels(b));
}

// The turns as first written: padded, turned whole, halftoned on white,
// turned back whole and cut around the centre.
TBitmap PlainTurnedHalftone(RenderContext& ctx, const TBitmap& window) {
  const int w = window.Width(), h = window.Height(), b = 25;
  TBitmap padded(w + 2 * b, h + 2 * b), turned(w + 2 * b, h + 2 * b);
  padded.Canvas().Draw(b, b, window);
  const int pw = padded.Width(), ph = padded.Height();
  CopyBlock(padded, b, 0, b, ph, 0, 0);
  CopyBlock(padded, 0, b, pw, b, 0, 0);
  CopyBlock(padded, pw - 2 * b, 0, b, ph, pw - b, 0);
  CopyBlock(padded, 0, ph - 2 * b, pw, b, 0, ph - b);
  const int angle = ctx.Slider(1);
  RotateBitmapToBounds(ctx, padded, turned, angle);
  padded.SetSize(turned.Width(), turned.Height());
  padded.Fill(clWhite);
  RenderHalftoneLines(ctx, turned, padded);
  RotateBitmapToBounds(ctx, padded, turned, -angle);
  padded.SetSize(w, h);
  padded.Canvas().Draw(-((turned.Width() - w) / 2), -((turned.Height() - h) / 2), turned);
  return padded;
}

TEST(RenderTurnedHalftone, GivesThePixelsOfTheWholeTurnsOnPhotographs) {
  for (const std::string& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    for (const int angle : {45, 0, 200}) {
      BasicRenderContext plain = Context(12, 100);
      plain.sliders[1] = angle;
      const TBitmap expected = PlainTurnedHalftone(plain, photo);
      for (const int threads : TestThreadCounts()) {
        WorkerThreadsScope scope(threads);
        BasicRenderContext ctx = Context(12, 100);
        ctx.sliders[1] = angle;
        EXPECT_TRUE(RenderTurnedHalftone(ctx, photo).SamePixels(expected))
            << name << " at " << angle << ", " << threads << " threads";
      }
    }
  }
}

// The cells' darkness and the segments' lengths are worked out ahead on all
// threads; the lines must be those of the plain walk over the cells: with
// the sliders still, with the colour intensity moved during the run (read
// again at the next cell), with cells over 15 pixels (whose length is held
// short of the cell) and large ones, with the smallest cells (whose rows
// take several stretches ahead, each worked out while the one before is
// painted) and with a stop.
TEST(RenderHalftoneLines, WorkedOutAheadGivesThePlainWalksLines) {
  const TBitmap photo = LoadPhoto("astronaut.png");
  const struct {
    const char* name;
    int abstraction;
    int atCall;     // the event loop's call that acts, 0 for none
    int intensity;  // the colour intensity it sets, or -1 for a stop
  } cases[] = {{"still", 12, 0, 0},         {"large cells", 220, 0, 0},      {"small cells", 0, 0, 0},
               {"cells past 15", 30, 0, 0}, {"intensity moved", 12, 30, 40}, {"stopped", 12, 70, -1}};
  for (const auto& c : cases) {
    auto run = [&](auto render) {
      BasicRenderContext ctx = Context(c.abstraction, 100);
      int calls = 0;
      ctx.onProcessMessages = [&] {
        if (++calls != c.atCall) return;
        if (c.intensity < 0)
          ctx.stopRequested = true;
        else
          ctx.sliders[2] = c.intensity;
      };
      TBitmap dst(photo.Width(), photo.Height());
      render(ctx, dst);
      return std::make_pair(std::move(dst), calls);
    };
    const auto slow = run([&](BasicRenderContext& ctx, TBitmap& dst) { plain::HalftoneLines(ctx, photo, dst); });
    for (const int threads : TestThreadCounts()) {
      WorkerThreadsScope scope(threads);
      const auto fast = run([&](BasicRenderContext& ctx, TBitmap& dst) { RenderHalftoneLines(ctx, photo, dst); });
      EXPECT_TRUE(fast.first.SamePixels(slow.first)) << c.name << ", " << threads << " threads";
      EXPECT_EQ(fast.second, slow.second) << c.name << ": the event loop's calls";
    }
  }
}
