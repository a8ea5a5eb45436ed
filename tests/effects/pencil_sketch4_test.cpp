#include "effects/sketch/pencil_sketch4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "imaging/basic_context.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"
#include "tests/effects/reference/ink_plain.h"
#include "tests/support/photos.h"

namespace {

using pencil4::ResetStrokeTable;
using pencil4::StrokeEntryComplete;

bool TableComplete() {
  for (int i = 0; i < pencil4::StrokeAngles; ++i)
    if (!StrokeEntryComplete(i)) return false;
  return true;
}

bool AllWhite(const TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (PixelAt(b, x, y) != clWhite) return false;
  return true;
}

// A small part of a photograph (at most w x h), so a run's strokes stay few.
TBitmap PhotoPart(const std::string& name, int w, int h) {
  const TBitmap photo = LoadPhoto(name);
  w = std::min(w, photo.Width());
  h = std::min(h, photo.Height());
  const int left = std::min(90, photo.Width() - w), top = std::min(40, photo.Height() - h);
  TBitmap part(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) part.ScanLine(y)[x] = photo.ScanLine(y + top)[x + left * 3];
  return part;
}

TEST(PencilSketch4Test, SameDrawingWhetherOrNotTheTableWasBuilt) {
  const TBitmap src = PhotoPart("coffee.png", 160, 120);
  BasicRenderContext ctx;
  ResetStrokeTable();
  TBitmap first, second;
  RenderNewPencilSketch(ctx, src, first, 20, 101, 25, 10, 140);
  EXPECT_TRUE(TableComplete());
  EXPECT_EQ(ctx.currentEffect, 23);
  RandSeed = 5;
  RenderNewPencilSketch(ctx, src, second, 20, 101, 25, 10, 140);
  EXPECT_TRUE(first.SamePixels(second));
  EXPECT_FALSE(AllWhite(first));
  EXPECT_FALSE(ctx.progressShown);
}

TEST(PencilSketch4Test, MatchesPlainFormOnPhotos) {
  BasicRenderContext ctx;
  for (const auto& name : SamplePhotoNames()) {
    const TBitmap src = PhotoPart(name, 200, 150);
    // Short strokes, the default, the longest; no tone strokes, every one.
    const int cases[][3] = {{20, 0, 10}, {20, 25, 10}, {20, 100, 10}, {0, 25, 255}, {256, 25, 0}};
    for (const auto& c : cases) {
      TBitmap fast, slow;
      RenderNewPencilSketch(ctx, src, fast, c[0], 41, c[1], c[2], 140);
      plain::NewPencilSketch(src, slow, c[0], 41, c[1], c[2], 140);
      EXPECT_TRUE(fast.SamePixels(slow)) << name << " " << c[0] << " " << c[1] << " " << c[2];
    }
  }
}

TEST(PencilSketch4Test, MatchesPlainFormWhenShownWhileDrawing) {
  // The result pane shows the drawing at random strokes, the preview too:
  // the drawing is brought up to date there, with no change to it.
  const TBitmap src = PhotoPart("coffee.png", 300, 200);
  for (const bool panel : {false, true}) {
    BasicRenderContext ctx;
    ctx.panelVisible = panel;
    TBitmap fast, slow;
    RenderNewPencilSketch(ctx, src, fast, 20, 101, 25, 10, 140);
    plain::NewPencilSketch(src, slow, 20, 101, 25, 10, 140);
    EXPECT_TRUE(fast.SamePixels(slow)) << panel;
    EXPECT_GT(panel ? ctx.previewRefreshes : ctx.resultRefreshes, 0);
  }
}

TEST(PencilSketch4Test, MatchesPlainFormOverManyStrokes) {
  // Over 300 000 strokes: the drawing is brought up to date in several
  // steps, its tiles on one thread and on all, and in the panel's preview
  // while the next strokes are worked out; the generator ends where the
  // plain form leaves it.
  const TBitmap src = LoadPhoto("coffee.png");
  struct Run {
    int threads;
    bool panel;
  };
  const Run runs[] = {{1, false}, {0, false}, {1, true}, {0, true}};
  TBitmap fast[4], slow;
  uint32_t seed[4];
  for (int i = 0; i < 4; ++i) {
    SetWorkerThreads(runs[i].threads);
    BasicRenderContext ctx;
    ctx.panelVisible = runs[i].panel;
    RenderNewPencilSketch(ctx, src, fast[i], 20, 256, 0, 10, 140);
    seed[i] = RandSeed;
  }
  SetWorkerThreads(0);
  // The plain form reads the stroke table the renderer has built.
  plain::NewPencilSketch(src, slow, 20, 256, 0, 10, 140);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(fast[i].SamePixels(slow)) << runs[i].threads << " threads, panel " << runs[i].panel;
    EXPECT_EQ(seed[i], RandSeed) << runs[i].threads << " threads, panel " << runs[i].panel;
  }
}

TEST(PencilSketch4Test, StopWhileAnEntryIsTurnedLeavesItToTheNextRun) {
  const TBitmap src = PhotoPart("chelsea.png", 120, 90);
  BasicRenderContext fresh;
  ResetStrokeTable();
  TBitmap expected;
  RenderNewPencilSketch(fresh, src, expected, 20, 101, 25, 10, 140);

  ResetStrokeTable();
  BasicRenderContext ctx;
  // The turns let the event loop run while the panel is hidden; ask to stop
  // in the middle of one of them.
  int calls = 0;
  ctx.onProcessMessages = [&] {
    if (++calls == 100) ctx.stopRequested = true;
  };
  TBitmap stopped;
  RenderNewPencilSketch(ctx, src, stopped, 20, 101, 25, 10, 140);
  EXPECT_TRUE(AllWhite(stopped)) << "the run ends before its first stroke";
  EXPECT_FALSE(ctx.progressShown);
  int incomplete = -1;
  for (int i = 0; i < pencil4::StrokeAngles; ++i)
    if (!StrokeEntryComplete(i)) {
      incomplete = i;
      break;
    }
  ASSERT_GE(incomplete, 0);
  EXPECT_TRUE(StrokeEntryComplete(incomplete - 1));

  BasicRenderContext again;
  TBitmap after;
  RenderNewPencilSketch(again, src, after, 20, 101, 25, 10, 140);
  EXPECT_TRUE(TableComplete());
  EXPECT_TRUE(after.SamePixels(expected));
}

TEST(PencilSketch4Test, StopRequestsBetweenEntriesAreDropped) {
  const TBitmap src = PhotoPart("coffee.png", 60, 40);
  ResetStrokeTable();
  BasicRenderContext ctx;
  ctx.panelVisible = true;  // the turns then leave the event loop alone: only the dots run it
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
  TBitmap dst;
  RenderNewPencilSketch(ctx, src, dst, 20, 101, 25, 10, 140);
  EXPECT_TRUE(TableComplete());
  EXPECT_FALSE(AllWhite(dst));
}

TEST(PencilSketch4Test, StopAfterSomeStrokesKeepsThemAndClosesTheDisplay) {
  const TBitmap src = PhotoPart("coffee.png", 300, 200);
  BasicRenderContext ctx;
  TBitmap warm;
  RenderNewPencilSketch(ctx, src, warm, 20, 101, 25, 10, 140);  // the table is built
  // The first work-in-progress point lets the loop run: stop there.
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
  ctx.processMessagesCalls = 0;
  TBitmap dst;
  RenderNewPencilSketch(ctx, src, dst, 20, 101, 25, 10, 140);
  EXPECT_FALSE(AllWhite(dst));
  EXPECT_FALSE(dst.SamePixels(warm));
  EXPECT_EQ(ctx.processMessagesCalls, 1);
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_EQ(ctx.preview.Canvas().Pen.Color, clBlack);
}

TEST(PencilSketch4Test, FirstRunShowsDotsWhileTheTableIsBuilt) {
  const TBitmap src = PhotoPart("coffee.png", 60, 40);
  ResetStrokeTable();
  BasicRenderContext ctx;
  ctx.panelVisible = true;
  // Dark pixels in the middle of the preview at each turn of the loop.
  std::vector<int> dark;
  ctx.onProcessMessages = [&] {
    int n = 0;
    for (int y = 80; y < 120; ++y)
      for (int x = 85; x < 150; ++x) n += PixelAt(ctx.preview, x, y) != clWhite;
    dark.push_back(n);
  };
  TBitmap dst;
  RenderNewPencilSketch(ctx, src, dst, 20, 101, 25, 10, 140);
  // Blank after the preview is cleared, then one to five dots.
  ASSERT_GE(dark.size(), 6u);
  EXPECT_EQ(dark[0], 0);
  for (int i = 1; i < 6; ++i) EXPECT_GT(dark[i], dark[i - 1]) << i << " dots";
}

TEST(PencilSketch4Test, OutlyingCases) {
  BasicRenderContext ctx;
  const TBitmap white = MakeBitmap(40, 30, [](int, int) { return clWhite; });
  const TBitmap photo = PhotoPart("astronaut.png", 80, 60);
  struct Case {
    const char* what;
    const TBitmap& src;
    int p0, p3;
    bool blank;
  };
  const Case cases[] = {
      {"flat white source", white, 20, 10, true},
      {"no edge strokes and no tone strokes", photo, 256, 255, true},
      {"edge strokes only", photo, 0, 255, false},
      {"tone strokes only", photo, 256, 0, false},
  };
  for (const Case& c : cases) {
    TBitmap dst;
    RenderNewPencilSketch(ctx, c.src, dst, c.p0, 101, 25, c.p3, 140);
    EXPECT_EQ(AllWhite(dst), c.blank) << c.what;
    // The last column and the bottom row are never drawn.
    for (int y = 0; y < dst.Height(); ++y) EXPECT_EQ(PixelAt(dst, dst.Width() - 1, y), clWhite) << c.what;
    for (int x = 0; x < dst.Width(); ++x) EXPECT_EQ(PixelAt(dst, x, dst.Height() - 1), clWhite) << c.what;
  }
}

TEST(PencilSketch4Test, SmallPicturesAndRegions) {
  // A brush region of 10 x 10 gives 0 strokes per twentieth of the budget
  // at the lowest settings; pictures under 3 pixels a side get no strokes.
  const int cases[][3] = {{10, 10, 1}, {10, 10, 101}, {14, 14, 1}, {2, 2, 101}, {1, 9, 101}, {9, 2, 101}};
  for (const auto& c : cases) {
    BasicRenderContext ctx;
    const TBitmap src = MakeBitmap(c[0], c[1], [](int x, int y) { return RGB(25 * x, 25 * y, 60); });
    TBitmap dst;
    RenderNewPencilSketch(ctx, src, dst, 20, c[2], 25, 0, 140);
    EXPECT_EQ(dst.Width(), c[0]);
    EXPECT_EQ(dst.Height(), c[1]);
    EXPECT_FALSE(ctx.progressShown);
  }
}

TEST(PencilSketch4Test, ProgressOfTheLargestPictures) {
  // 32768 x 15001 at the highest budget: over 750 million strokes, so
  // count x 101 needs 64 bits.
  const int64_t total = pencil4::StrokeTotal(32768, 15001, 256, 100);
  EXPECT_EQ(total, 2457763LL * 306);
  BasicRenderContext ctx;
  ShowProgress(ctx, 0, static_cast<int>(total), 1, 1);
  ShowProgress(ctx, static_cast<int>(total / 2), static_cast<int>(total), 1, 1);
  EXPECT_EQ(ctx.lastPercent, 50);
  ShowProgress(ctx, static_cast<int>(total - 2), static_cast<int>(total), 1, 1);
  EXPECT_EQ(ctx.lastPercent, 100);
  EXPECT_EQ(pencil4::ShrinkInterval(total), total / 20);
  EXPECT_EQ(pencil4::ShrinkInterval(19), 1);
}

TEST(PencilSketch4Test, StrokeDegreesAreTheFloorsOfTheExactValues) {
  for (int gx = -1020; gx <= 1020; gx += 3)
    for (int gy = -1020; gy <= 1020; gy += 5)
      for (int jitter = 0; jitter <= 1; ++jitter) {
        const double radians =
            gx != 0 ? static_cast<double>(std::atan(static_cast<long double>(gy) / gx) + 1.5708L) : 0;
        const int expected = static_cast<int>(Floor(jitter + static_cast<long double>(radians) * 57));
        ASSERT_EQ(pencil4::StrokeDegrees(gx, gy, jitter), expected) << gx << " " << gy;
      }
  EXPECT_EQ(pencil4::StrokeDegrees(0, 500, 1), 1) << "gx = 0 gives the jitter alone";
}

TEST(PencilSketch4Test, BadParametersAreRefused) {
  BasicRenderContext ctx;
  const TBitmap src = MakeBitmap(10, 10, [](int, int) { return clWhite; });
  TBitmap dst;
  EXPECT_THROW(RenderNewPencilSketch(ctx, src, dst, 20, 300, 25, 10, 140), ERangeError);
  EXPECT_THROW(RenderNewPencilSketch(ctx, src, dst, 20, 101, -1, 10, 140), ERangeError);
}

}  // namespace
