#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/random.h"
#include "tests/support/photos.h"

namespace {

TBitmap Blank(int w, int h, TPixelFormat f = pf24bit) { return TBitmap(w, h, f); }

// '.' white, '#' black, 'o' anything else.
std::vector<std::string> Art(const TBitmap& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = PixelAt(b, x, y);
      row += c == clWhite ? '.' : c == clBlack ? '#' : 'o';
    }
    rows.push_back(row);
  }
  return rows;
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + "\n";
  return s;
}

#define EXPECT_ART(bitmap, ...) EXPECT_EQ(Joined(Art(bitmap)), Joined(std::vector<std::string>{__VA_ARGS__}))

uint8_t AlphaAt(const TBitmap& b, int x, int y) { return b.ScanLine(y)[x * 4 + 3]; }

// Plain thin line: pixel s of D along the major axis has the exact minor
// coordinate rounded to nearest, ties toward +x / +y; the end is left out.
void ReferenceLine(TBitmap& b, int x0, int y0, int x1, int y1, TColor c) {
  const long double dx = static_cast<long double>(x1) - x0, dy = static_cast<long double>(y1) - y0;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int64_t d = static_cast<int64_t>(xMajor ? std::abs(dx) : std::abs(dy));
  // Only the steps whose major coordinate is inside; the rest cannot show.
  const int64_t m0 = xMajor ? x0 : y0, lim = xMajor ? b.Width() : b.Height();
  const bool up = (xMajor ? dx : dy) > 0;
  const int64_t from = std::max<int64_t>(0, up ? -m0 : m0 - lim + 1), to = std::min<int64_t>(d, up ? lim - m0 : m0 + 1);
  for (int64_t s = from; s < to; ++s) {
    int64_t x, y;
    if (xMajor) {
      x = x0 + (dx > 0 ? s : -s);
      // floor(y0 + s * dy / d + 1/2) in exact integers
      const __int128 num = static_cast<__int128>(2) * s * (static_cast<int64_t>(y1) - y0) + d;
      __int128 q = num / (2 * d);
      if (num % (2 * d) != 0 && num < 0) --q;
      y = y0 + static_cast<int64_t>(q);
    } else {
      y = y0 + (dy > 0 ? s : -s);
      const __int128 num = static_cast<__int128>(2) * s * (static_cast<int64_t>(x1) - x0) + d;
      __int128 q = num / (2 * d);
      if (num % (2 * d) != 0 && num < 0) --q;
      x = x0 + static_cast<int64_t>(q);
    }
    if (x >= 0 && y >= 0 && x < b.Width() && y < b.Height())
      b.Canvas().SetPixel(static_cast<int>(x), static_cast<int>(y), c);
  }
}

}  // namespace

TEST(CanvasLineTo, LeavesOutTheEndPixel) {
  const struct {
    int x0, y0, x1, y1;
    std::vector<std::string> art;
  } cases[] = {
      {1, 1, 5, 1, {"......", ".####.", "......"}},
      {4, 1, 0, 1, {"......", ".####.", "......"}},
      {1, 0, 1, 3, {".#....", ".#....", ".#...."}},
      {0, 0, 3, 3, {"#.....", ".#....", "..#..."}},
      // The tie at x = 2 (exact y 0.5) goes down in both directions.
      {0, 0, 4, 1, {"##....", "..##..", "......"}},
      {4, 1, 0, 0, {".#....", "..###.", "......"}},
      {2, 2, 2, 2, {"......", "......", "......"}},
  };
  for (const auto& c : cases) {
    TBitmap b = Blank(6, 3);
    b.Canvas().MoveTo(c.x0, c.y0);
    b.Canvas().LineTo(c.x1, c.y1);
    std::vector<std::string> want = c.art;
    for (auto& r : want) r.resize(6, '.');
    EXPECT_EQ(Joined(Art(b)), Joined(want)) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    EXPECT_EQ(b.Canvas().PenPos, (TPoint{c.x1, c.y1}));
  }
}

TEST(CanvasLineTo, BackwardsCoversTheSamePixelsButTheEnds) {
  RandSeed = 7;
  for (int i = 0; i < 300; ++i) {
    const int x0 = Random(20), y0 = Random(20), x1 = Random(20), y1 = Random(20);
    TBitmap a = Blank(20, 20), b = Blank(20, 20);
    a.Canvas().MoveTo(x0, y0);
    a.Canvas().LineTo(x1, y1);
    a.Canvas().SetPixel(x1, y1, clBlack);
    b.Canvas().MoveTo(x1, y1);
    b.Canvas().LineTo(x0, y0);
    b.Canvas().SetPixel(x0, y0, clBlack);
    EXPECT_TRUE(a.SamePixels(b)) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
}

TEST(CanvasLineTo, ClipsLikeThePlainLine) {
  // Ends anywhere, far outside too; the clipped fast path must give exactly
  // the pixels of the unclipped plain formula.
  RandSeed = 11;
  const int far[] = {-2000000000, -70000, 2000000000, 123457};
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    for (int i = 0; i < 3000; ++i) {
      int c[4];
      for (int& v : c) v = Random(10) == 0 ? far[Random(4)] : Random(70) - 30;
      TBitmap got = Blank(12, 9, f), want = Blank(12, 9, f);
      got.Canvas().MoveTo(c[0], c[1]);
      got.Canvas().LineTo(c[2], c[3]);
      ReferenceLine(want, c[0], c[1], c[2], c[3], clBlack);
      ASSERT_TRUE(got.SamePixels(want)) << c[0] << "," << c[1] << " -> " << c[2] << "," << c[3];
    }
  }
}

TEST(CanvasLineTo, PenModesAndStyles) {
  TBitmap b = Blank(8, 4);
  TCanvas& c = b.Canvas();
  c.Pen.Color = RGB(255, 0, 0);
  c.Pen.Mode = pmXor;  // white xor red = cyan
  c.MoveTo(0, 0);
  c.LineTo(3, 0);
  EXPECT_EQ(PixelAt(b, 0, 0), RGB(0, 255, 255));
  EXPECT_EQ(PixelAt(b, 3, 0), clWhite);
  c.MoveTo(0, 0);
  c.LineTo(2, 0);  // xor twice restores
  EXPECT_EQ(PixelAt(b, 1, 0), clWhite);
  EXPECT_EQ(PixelAt(b, 2, 0), RGB(0, 255, 255));
  c.Pen.Mode = pmNot;
  c.MoveTo(0, 1);
  c.LineTo(2, 1);
  EXPECT_EQ(PixelAt(b, 0, 1), clBlack);
  EXPECT_EQ(PixelAt(b, 2, 1), clWhite);
  c.Pen.Mode = pmCopy;
  c.Pen.Style = psClear;
  c.MoveTo(0, 2);
  c.LineTo(8, 2);
  EXPECT_EQ(Art(b)[2], "........");
  EXPECT_EQ(c.PenPos, (TPoint{8, 2}));
}

TEST(CanvasLineTo, DottedPenFillsGapsWithASolidBrush) {
  TBitmap b = Blank(10, 2);
  TCanvas& c = b.Canvas();
  c.Pen.Style = psDot;
  c.Brush.Color = RGB(0, 0, 255);
  c.MoveTo(0, 0);
  c.LineTo(10, 0);
  c.Brush.Style = bsClear;
  c.MoveTo(0, 1);
  c.LineTo(10, 1);
  EXPECT_ART(b, "###ooo###o", "###...###.");
}

TEST(CanvasLineTo, ThickPenCoversItsWidth) {
  const struct {
    int width;
    std::vector<std::string> art;
  } cases[] = {
      {2, {"..........", "..........", ".#######..", ".#######..", "..........", ".........."}},
      {3, {"..........", "..........", ".########.", ".########.", ".########.", ".........."}},
      {4, {"..........", ".#######..", "#########.", "#########.", ".#######..", ".........."}},
  };
  for (const auto& k : cases) {
    TBitmap b = Blank(10, 6);
    b.Canvas().Pen.Width = k.width;
    b.Canvas().MoveTo(2, 3);
    b.Canvas().LineTo(7, 3);
    EXPECT_ART(b, k.art[0], k.art[1], k.art[2], k.art[3], k.art[4], k.art[5]) << "width " << k.width;
  }
}

TEST(CanvasFillRect, ExcludesRightAndBottomAndClips) {
  const struct {
    TRect r;
    std::vector<std::string> art;
  } cases[] = {
      {Rect(1, 1, 4, 3), {".....", ".###.", ".###.", "....."}},
      {Rect(-5, -5, 2, 1), {"##...", ".....", ".....", "....."}},
      {Rect(3, 2, 100, 100), {".....", ".....", "...##", "...##"}},
      {Rect(4, 3, 1, 1), {".....", ".....", ".....", "....."}},  // inverted: empty
      {Rect(2, 2, 2, 4), {".....", ".....", ".....", "....."}},
  };
  for (const auto& k : cases) {
    TBitmap b = Blank(5, 4);
    b.Canvas().Brush.Color = clBlack;
    b.Canvas().Brush.Style = bsClear;  // FillRect paints anyway
    b.Canvas().FillRect(k.r);
    EXPECT_ART(b, k.art[0], k.art[1], k.art[2], k.art[3]) << k.r.Left << "," << k.r.Top;
  }
}

TEST(CanvasRectangle, OutlineOnTheBorderPixelsBrushInside) {
  const struct {
    int x1, y1, x2, y2, pen;
    TBrushStyle brush;
    std::vector<std::string> art;
  } cases[] = {
      {1, 1, 6, 5, 1, bsSolid, {".......", ".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}},
      {6, 5, 1, 1, 1, bsSolid, {".......", ".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}},
      {1, 1, 6, 5, 1, bsClear, {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}},
      {-1, -1, 3, 3, 1, bsSolid, {"oo#....", "oo#....", "###....", ".......", ".......", "......."}},
      {2, 2, 3, 3, 1, bsSolid, {".......", ".......", "..#....", ".......", ".......", "......."}},
      {1, 1, 6, 6, 2, bsSolid, {".......", ".#####.", ".#####.", ".##o##.", ".#####.", ".#####."}},
      {1, 1, 6, 6, 3, bsClear, {"#######", "#######", "#######", "###.###", "#######", "#######"}},
  };
  for (const auto& k : cases) {
    TBitmap b = Blank(7, 6);
    TCanvas& c = b.Canvas();
    c.Brush.Color = RGB(0, 0, 255);
    c.Brush.Style = k.brush;
    c.Pen.Width = k.pen;
    c.Rectangle(k.x1, k.y1, k.x2, k.y2);
    EXPECT_ART(b, k.art[0], k.art[1], k.art[2], k.art[3], k.art[4], k.art[5])
        << k.x1 << "," << k.y1 << "," << k.x2 << "," << k.y2 << " pen " << k.pen;
  }
}

TEST(CanvasRectangle, ClearPenLetsTheBrushCoverTheBox) {
  TBitmap b = Blank(5, 4);
  b.Canvas().Pen.Style = psClear;
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().Rectangle(1, 1, 4, 3);
  EXPECT_ART(b, ".....", ".###.", ".###.", ".....");
}

TEST(CanvasPixel, OutsideReadsNoneAndWritesNothing) {
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b = Blank(3, 2, f);
    TCanvas& c = b.Canvas();
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-2147483647 - 1, 2147483647}}) {
      EXPECT_EQ(c.Pixel(x, y), clNone);
      c.SetPixel(x, y, clBlack);
    }
    EXPECT_ART(b, "...", "...");
    c.SetPixel(2, 1, RGB(1, 2, 3));
    EXPECT_EQ(c.Pixel(2, 1), RGB(1, 2, 3));
  }
  TBitmap empty;
  EXPECT_EQ(empty.Canvas().Pixel(0, 0), clNone);
  empty.Canvas().LineTo(5, 5);
  empty.Canvas().FillRect(Rect(0, 0, 5, 5));
}

TEST(CanvasPixel, DrawingMakesPf32bitOpaque) {
  TBitmap b = Blank(4, 1, pf32bit);
  for (int x = 0; x < 4; ++x) b.ScanLine(0)[x * 4 + 3] = 0;
  b.Canvas().SetPixel(0, 0, clBlack);
  b.Canvas().MoveTo(1, 0);
  b.Canvas().LineTo(2, 0);
  b.Canvas().FillRect(Rect(2, 0, 3, 1));
  EXPECT_EQ(AlphaAt(b, 0, 0), 255);
  EXPECT_EQ(AlphaAt(b, 1, 0), 255);
  EXPECT_EQ(AlphaAt(b, 2, 0), 255);
  EXPECT_EQ(AlphaAt(b, 3, 0), 0);
}

TEST(CanvasDraw, CopiesClippedAndBlendsDefinedAlpha) {
  TBitmap src(3, 1, pf32bit);
  const uint8_t alpha[3] = {0, 128, 255};
  for (int x = 0; x < 3; ++x) {
    uint8_t* p = src.ScanLine(0) + x * 4;
    p[0] = 0, p[1] = 0, p[2] = 200, p[3] = alpha[x];  // red 200
  }
  // Without defined alpha the pixels are copied as they are.
  TBitmap plain = Blank(4, 1);
  plain.Canvas().Draw(-1, 0, src);
  EXPECT_EQ(PixelAt(plain, 0, 0), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(plain, 1, 0), RGB(200, 0, 0));
  EXPECT_EQ(PixelAt(plain, 2, 0), clWhite);

  src.SetAlphaFormat(afDefined);
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b = Blank(5, 2, f);
    b.Canvas().Draw(1, 1, src);
    b.Canvas().Draw(-1, 0, src);
    // (s a + d (255 - a) + 127) / 255 with d = 255
    const int g = (0 * 128 + 255 * 127 + 127) / 255, r = (200 * 128 + 255 * 127 + 127) / 255;
    EXPECT_EQ(PixelAt(b, 1, 1), clWhite);
    EXPECT_EQ(PixelAt(b, 2, 1), RGB(r, g, g));
    EXPECT_EQ(PixelAt(b, 3, 1), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(b, 0, 0), RGB(r, g, g));
    EXPECT_EQ(PixelAt(b, 1, 0), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(b, 2, 0), clWhite);
    if (f == pf32bit) {
      EXPECT_EQ(AlphaAt(b, 2, 1), 255);
    }
  }
  TBitmap clear(2, 1, pf32bit);
  for (int x = 0; x < 2; ++x) clear.ScanLine(0)[x * 4 + 3] = 0;
  clear.Canvas().Draw(-1, 0, src);
  EXPECT_EQ(AlphaAt(clear, 0, 0), 128);  // the larger alpha stays
  EXPECT_EQ(AlphaAt(clear, 1, 0), 255);
}

TEST(CanvasDraw, OntoItselfReadsTheOriginal) {
  TBitmap b = MakeBitmap(4, 1, [](int x, int) { return RGB(x * 10, 0, 0); });
  b.Canvas().Draw(1, 0, b);
  for (int x = 1; x < 4; ++x) EXPECT_EQ(PixelAt(b, x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(CanvasStretchDraw, SamplesTheNearestPixel) {
  // Column dx of a 7-wide target samples ((2 dx + 1) 3) div 14 of a 3-wide source.
  const TBitmap src = MakeBitmap(3, 2, [](int x, int y) { return RGB(x * 50 + 1, y * 50 + 1, 0); });
  const struct {
    TRect dest;
    int width;
    std::string cols;  // source column per target column, '-' untouched
    std::string rows;
  } cases[] = {
      {Rect(0, 0, 7, 3), 7, "0011122", "011"},
      {Rect(-2, -1, 5, 2), 7, "11122--", "11-"},
      {Rect(1, 0, 3, 1), 4, "-02-", "1--"},
      {Rect(2, 0, 1, 1), 4, "----", "---"},  // flipped: ignored
  };
  for (const auto& k : cases) {
    TBitmap b = Blank(k.width, 3);
    b.Canvas().StretchDraw(k.dest, src);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < k.width; ++x) {
        const bool untouched = k.cols[x] == '-' || k.rows[y] == '-';
        const TColor want = untouched ? clWhite : RGB((k.cols[x] - '0') * 50 + 1, (k.rows[y] - '0') * 50 + 1, 0);
        EXPECT_EQ(PixelAt(b, x, y), want) << "dest " << k.dest.Left << "," << k.dest.Top << " at " << x << "," << y;
      }
  }
}

TEST(CanvasCopyRect, ScalesPartOfAnotherCanvas) {
  TBitmap src = MakeBitmap(4, 4, [](int x, int y) { return RGB(x * 60, y * 60, 7); });
  TBitmap b = Blank(4, 2);
  // Columns 2..3 of row 1 doubled; the source rectangle running off the right
  // edge leaves those target pixels alone.
  b.Canvas().CopyRect(Rect(0, 0, 4, 1), src.Canvas(), Rect(2, 1, 4, 2));
  b.Canvas().CopyRect(Rect(0, 1, 4, 2), src.Canvas(), Rect(3, 0, 5, 1));
  EXPECT_EQ(PixelAt(b, 0, 0), RGB(120, 60, 7));
  EXPECT_EQ(PixelAt(b, 1, 0), RGB(120, 60, 7));
  EXPECT_EQ(PixelAt(b, 2, 0), RGB(180, 60, 7));
  EXPECT_EQ(PixelAt(b, 3, 0), RGB(180, 60, 7));
  EXPECT_EQ(PixelAt(b, 1, 1), RGB(180, 0, 7));
  EXPECT_EQ(PixelAt(b, 2, 1), clWhite);
}
