#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effects/painting/shaded_triangles.h"
#include "imaging/basic_context.h"
#include "tests/support/photos.h"

namespace {

ShadedVertex V(int x, int y, float r = 0, float g = 0, float b = 0) { return ShadedVertex{x, y, r, g, b}; }

// The pixels that are no longer white.
std::set<std::pair<int, int>> Painted(const TBitmap& b) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (PixelAt(b, x, y) != clWhite) out.insert({x, y});
  return out;
}

std::set<std::pair<int, int>> Fill(int w, int h, ShadedTriangle t, BasicRenderContext* ctx = nullptr) {
  BasicRenderContext own;
  TBitmap b(w, h);
  FillShadedTriangle(ctx ? *ctx : own, b, t);
  return Painted(b);
}

}  // namespace

TEST(FillShadedTriangle, CoversTheRowsAboveTheBottomCorner) {
  using P = std::set<std::pair<int, int>>;
  const struct {
    const char* name;
    ShadedTriangle tri;
    P painted;
  } cases[] = {
      // Long edge straight down on the left, middle corner on the right.
      {"right-angled", {{V(2, 0), V(2, 4), V(6, 4)}}, P{{2, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}, {4, 3}}},
      {"one row", {{V(0, 3), V(5, 3), V(9, 3)}}, P{}},
      // Two corners on the top row: only the lower half, between the edges
      // from those corners; the bottom corner's row is left out.
      {"flat top", {{V(1, 0), V(5, 0), V(3, 2)}}, P{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}}},
      // Left edge at 2.5 on row 1 starts at column 2, at 3.5 on row 3 at 4.
      {"halves",
       {{V(2, 0), V(10, 4), V(4, 4)}},
       P{{2, 1}, {3, 1}, {3, 2}, {4, 2}, {5, 2}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fill(12, 6, c.tri), c.painted) << c.name;
}

TEST(FillShadedTriangle, InterpolatesColourAcrossEachRowAndTruncates) {
  BasicRenderContext ctx;
  TBitmap b(10, 10);
  // Red 80 at (8, 0) falling to 0 at the two corners of column 0.
  FillShadedTriangle(ctx, b, ShadedTriangle{{V(0, 0), V(8, 0, 80), V(0, 8)}});
  const int row0[] = {0, 8, 17, 26, 35, 44, 53, 62};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(GetRValue(PixelAt(b, x, 0)), row0[x]) << x;
  EXPECT_EQ(PixelAt(b, 8, 0), clWhite);
  // Row 4: the span 0..3 over width 5 from 0 to 40.
  const int row4[] = {0, 8, 16, 24};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(GetRValue(PixelAt(b, x, 4)), row4[x]) << x;
  EXPECT_TRUE(ctx.messages.empty());
}

TEST(FillShadedTriangle, ClipsToTheBitmapWithTheColourItWouldHaveThere) {
  // Spans of rows 0..7 run from column -4 to 8 - y at red 0 .. 80 - 10 y;
  // on row 0 column 0 lies four steps of 80 / 13 in.
  BasicRenderContext ctx;
  TBitmap small(4, 4), large(12, 12);
  const ShadedTriangle t{{V(-4, 0), V(8, 0, 80), V(-4, 8)}};
  FillShadedTriangle(ctx, small, t);
  FillShadedTriangle(ctx, large, t);
  EXPECT_EQ(GetRValue(PixelAt(small, 0, 0)), 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(small, x, y), PixelAt(large, x, y)) << x << "," << y;

  // Rows above the bitmap are passed over as the edges advance.
  TBitmap above(12, 12), shifted(12, 12);
  FillShadedTriangle(ctx, above, ShadedTriangle{{V(0, -3), V(8, -3, 80), V(0, 5)}});
  FillShadedTriangle(ctx, shifted, ShadedTriangle{{V(0, 0), V(8, 0, 80), V(0, 8)}});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(PixelAt(above, x, y), PixelAt(shifted, x, y + 3)) << x << "," << y;
  EXPECT_TRUE(ctx.messages.empty());
}

TEST(FillShadedTriangle, ColourBeyondTheByteEndsTheFillWithTheNotice) {
  BasicRenderContext ctx;
  TBitmap b(8, 8);
  // Every pixel would be red 300: the first one gets blue and green, then
  // the fill gives up.
  FillShadedTriangle(ctx, b, ShadedTriangle{{V(0, 0, 300, 10, 20), V(6, 0, 300, 10, 20), V(0, 6, 300, 10, 20)}});
  EXPECT_EQ(PixelAt(b, 0, 0), RGB(255, 10, 20));
  EXPECT_EQ(Painted(b).size(), 1u);
  ASSERT_EQ(ctx.messages.size(), 1u);
  EXPECT_EQ(ctx.messages[0], "Error in triangle shading procedure");
}

TEST(FillShadedTriangle, FastFormsGiveTheNarrowExtendedFormsPixels) {
  // Random triangles over and around a small bitmap, with colours that may
  // leave the byte part way along a row, and degenerate ones: one point, a
  // line, a flat triangle, corners beyond 32 bits, a colour not a number,
  // colours too far apart in scale for double precision, right ends too
  // near zero for it, and more than sixteen rows before the bitmap.
  std::vector<ShadedTriangle> triangles = {
      {{V(5, 5, 10, 20, 30), V(5, 5, 10, 20, 30), V(5, 5, 10, 20, 30)}},
      {{V(0, 0, 0, 0, 0), V(20, 20, 255, 255, 255), V(40, 40, 100, 100, 100)}},
      {{V(0, 7, 9, 9, 9), V(39, 7, 200, 9, 9), V(20, 7, 9, 9, 9)}},
      {{V(-2000000000, 0, 1, 2, 3), V(2000000000, 30, 4, 5, 6), V(0, 39, 7, 8, 9)}},
      {{V(2, 1, std::nanf(""), 5, 5), V(30, 4, 5, 5, 5), V(9, 35, 5, 5, 5)}},
      {{V(1, 0, 1e-12f, 250, 3e-9f), V(38, 20, 200, 1e-20f, 7), V(3, 39, 0, 0.5f, 255)}},
      {{V(0, 0, 1, 2, 3), V(0, 39, 4, 5, 6), V(1, 39, 7, 8, 9)}},
      {{V(10, -50, 1, 2, 3), V(60, 45, 40, 50, 60), V(-30, 30, 7, 8, 9)}},
      {{V(3, 2, 9, 9, 9), V(100000, 20, 200, 9, 9), V(5, 38, 9, 9, 9)}},
  };
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int i = 0; i < 300; ++i) {
    ShadedTriangle t;
    for (ShadedVertex& v : t.V)
      v = V(next(70) - 15, next(70) - 15, static_cast<float>(next(300) - 20) + 0.37f, static_cast<float>(next(256)),
            static_cast<float>(next(256)) - 0.5f);
    triangles.push_back(t);
  }
  struct Form {
    bool narrow, extended;
  };
  const Form forms[] = {{false, false}, {true, false}, {false, true}};
  for (size_t i = 0; i < triangles.size(); ++i) {
    for (const Form& form : forms) {
      BasicRenderContext plainCtx, fastCtx;
      TBitmap plain(40, 40), fast(40, 40);
      // The form under test first, so it cannot find the plain one's bytes
      // left in the shared scratch.
      ShadedTrianglesNarrowLanes(form.narrow);
      ShadedTrianglesExtendedRows(form.extended);
      FillShadedTriangle(fastCtx, fast, triangles[i]);
      ShadedTrianglesNarrowLanes(true);
      ShadedTrianglesExtendedRows(true);
      FillShadedTriangle(plainCtx, plain, triangles[i]);
      ShadedTrianglesNarrowLanes(false);
      ShadedTrianglesExtendedRows(false);
      EXPECT_TRUE(fast.SamePixels(plain))
          << "triangle " << i << " narrow " << form.narrow << " extended " << form.extended;
      EXPECT_EQ(fastCtx.messages, plainCtx.messages) << "triangle " << i;
    }
  }
}
