#include <gtest/gtest.h>

#include <random>
#include <string>

#include "effects/painting/quadrilateral_rows.h"
#include "platform/graphics/canvas.h"
#include "tests/support/photos.h"

namespace {

// The canvas's drawing of the shape as the mosaic draws it, against the
// rows': every pixel of the bitmap is in exactly one of them or in neither.
void ExpectSamePixels(const TPoint (&corners)[4], int w, int h) {
  TBitmap canvas(w, h);
  canvas.Canvas().Brush.Color = clWhite;
  canvas.Canvas().FillRect(Rect(0, 0, w, h));
  TCanvas& c = canvas.Canvas();
  c.Brush.Color = clBlack;
  c.Brush.Style = bsSolid;
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  c.Polygon({corners[0], corners[1], corners[2], corners[3]});

  for (const bool wide : {false, true}) {
    QuadrilateralRows rows;
    rows.Build(corners, wide);
    std::vector<bool> covered(static_cast<size_t>(w) * h, false);
    for (int r = 0; r < rows.Rows(); ++r) {
      const QuadrilateralRows::Run* runs = rows.Runs(r);
      for (int k = 0; k < rows.Count(r); ++k) {
        ASSERT_LT(runs[k].Left, runs[k].Right);
        if (k > 0) {
          ASSERT_LT(runs[k - 1].Right, runs[k].Left) << "runs apart";
        }
        for (int x = runs[k].Left; x < runs[k].Right; ++x) covered[static_cast<size_t>(rows.Top() + r) * w + x] = true;
      }
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(PixelAt(canvas, x, y) == clBlack, covered[static_cast<size_t>(y) * w + x])
            << x << ", " << y << " of (" << corners[0].X << "," << corners[0].Y << ") (" << corners[1].X << ","
            << corners[1].Y << ") (" << corners[2].X << "," << corners[2].Y << ") (" << corners[3].X << ","
            << corners[3].Y << ") wide " << wide;
  }
}

}  // namespace

TEST(QuadrilateralRows, CoverTheCanvasPolygonsPixels) {
  const TPoint shapes[][4] = {
      {{5, 5}, {5, 5}, {5, 5}, {5, 5}},        // one point
      {{2, 3}, {20, 3}, {20, 3}, {2, 3}},      // a level line
      {{7, 1}, {7, 25}, {7, 9}, {7, 1}},       // a vertical line, doubling back
      {{1, 1}, {30, 20}, {15, 10}, {1, 1}},    // collinear
      {{2, 2}, {28, 2}, {28, 24}, {2, 24}},    // a box
      {{2, 2}, {28, 24}, {28, 2}, {2, 24}},    // a bow tie
      {{15, 1}, {29, 25}, {15, 12}, {1, 25}},  // an arrowhead
      {{0, 0}, {31, 0}, {0, 27}, {31, 27}},    // corner to corner
      {{10, 0}, {11, 27}, {12, 0}, {13, 27}},  // steep crossings
      {{0, 10}, {31, 11}, {0, 12}, {31, 13}},  // shallow crossings
  };
  for (const auto& s : shapes) ExpectSamePixels(s, 32, 28);
  // Random ones, as the mosaic draws them: corners in a box about a point.
  std::mt19937 random(7);
  for (int trial = 0; trial < 3000; ++trial) {
    const int q = 2 + static_cast<int>(random() % 120);
    auto coordinate = [&] { return static_cast<int>(random() % q); };
    const TPoint corners[4] = {{coordinate(), coordinate()},
                               {coordinate(), coordinate()},
                               {coordinate(), coordinate()},
                               {coordinate(), coordinate()}};
    ExpectSamePixels(corners, q, q);
    if (HasFatalFailure()) return;
  }
}
