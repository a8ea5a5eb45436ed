#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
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

// ---- Shapes -------------------------------------------------------------------

namespace {

// A small piece of a photograph: drawing must leave untouched pixels as they were.
TBitmap PhotoPatch(int w, int h, TPixelFormat f = pf24bit) {
  static const TBitmap photo = LoadPhoto("chelsea.png");
  TBitmap b = MakeBitmap(w, h, [&](int x, int y) { return PixelAt(photo, 200 + x, 100 + y); });
  b.SetPixelFormat(f);
  return b;
}

// Pixel centre (x, y) inside the ellipse inscribed in the box, exactly.
bool InEllipse(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x, int64_t y) {
  const __int128 n = x2 - x1, m = y2 - y1;
  if (n <= 0 || m <= 0) return false;
  const __int128 X = 2 * x + 1 - (x1 + x2), Y = 2 * y + 1 - (y1 + y2);
  return X * X * m * m + Y * Y * n * n <= n * n * m * m;
}

bool InsideEllipse(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x, int64_t y) {
  return InEllipse(x1, y1, x2, y2, x, y) && InEllipse(x1, y1, x2, y2, x - 1, y) &&
         InEllipse(x1, y1, x2, y2, x + 1, y) && InEllipse(x1, y1, x2, y2, x, y - 1) &&
         InEllipse(x1, y1, x2, y2, x, y + 1);
}

// Plain ellipse: the pen takes the outer ellipse (e pixels out) less the
// interior of the inner one (s pixels in); the brush that interior.
void ReferenceEllipse(TBitmap& b, int x1, int y1, int x2, int y2, const TPen& pen, const TBrush& brush) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;  // an empty box draws nothing, whatever the pen
  const int w = std::max(1, pen.Width), e = (w - 1) / 2, s = w - 1 - e;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      if (pen.Style == psClear) {
        if (brush.Style == bsSolid && InEllipse(x1, y1, x2, y2, x, y)) b.Canvas().SetPixel(x, y, brush.Color);
        continue;
      }
      const bool hole = InsideEllipse(x1 + s, y1 + s, x2 - s, y2 - s, x, y);
      if (hole && brush.Style == bsSolid) b.Canvas().SetPixel(x, y, brush.Color);
      if (!hole && InEllipse(x1 - e, y1 - e, x2 + e, y2 + e, x, y)) b.Canvas().SetPixel(x, y, pen.Color);
    }
}

// Plain even-odd fill: a pixel is inside when an odd number of edges cross
// its row at or left of its centre.
void ReferencePolygonFill(TBitmap& b, const std::vector<TPoint>& p, TColor c) {
  const size_t n = p.size();
  if (n < 3) return;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      int crossings = 0;
      for (size_t i = 0; i < n; ++i) {
        TPoint a = p[i], q = p[(i + 1) % n];
        if (a.Y == q.Y) continue;
        if (a.Y > q.Y) std::swap(a, q);
        if (y < a.Y || y >= q.Y) continue;
        const __int128 dx = static_cast<int64_t>(q.X) - a.X, dy = static_cast<int64_t>(q.Y) - a.Y;
        if ((2 * (static_cast<__int128>(y) - a.Y) + 1) * dx - dy <= 2 * dy * (static_cast<__int128>(x) - a.X))
          ++crossings;
      }
      if (crossings % 2) b.Canvas().SetPixel(x, y, c);
    }
}

std::vector<TPoint> RandomPoints(int count, int lo, int hi) {
  std::vector<TPoint> p(count);
  for (auto& q : p) q = {lo + Random(hi - lo), lo + Random(hi - lo)};
  return p;
}

}  // namespace

TEST(CanvasStretchDraw, WideAndNarrowFormsAgree) {
  // Shrinking, growing, clipped on every side, and reaching the source's last
  // row and column, where a wide fetch would read past the picture.
  const struct {
    int sw, sh;
    TRect dest;
  } cases[] = {
      {83, 61, Rect(1, 1, 39, 29)}, {17, 9, Rect(0, 0, 40, 30)}, {40, 30, Rect(-7, -5, 52, 41)},
      {64, 1, Rect(0, 3, 40, 4)},   {1, 40, Rect(2, 0, 38, 30)}, {90, 70, Rect(3, 2, 37, 27)},
  };
  for (const auto& k : cases) {
    TBitmap src = PhotoPatch(k.sw, k.sh);
    TBitmap narrow = PhotoPatch(40, 30), wide = PhotoPatch(40, 30), part = PhotoPatch(40, 30);
    CanvasNarrowLanes(true);
    narrow.Canvas().StretchDraw(k.dest, src);
    TBitmap narrowPart = part;
    narrowPart.Canvas().CopyRect(k.dest, src.Canvas(), Rect(k.sw / 3, 0, k.sw + 5, k.sh));
    CanvasNarrowLanes(false);
    wide.Canvas().StretchDraw(k.dest, src);
    part.Canvas().CopyRect(k.dest, src.Canvas(), Rect(k.sw / 3, 0, k.sw + 5, k.sh));
    EXPECT_TRUE(wide.SamePixels(narrow)) << k.sw << " x " << k.sh;
    EXPECT_TRUE(part.SamePixels(narrowPart)) << k.sw << " x " << k.sh << ", part";
  }
}

TEST(CanvasEllipse, SmallEllipses) {
  const struct {
    int x1, y1, x2, y2;
    std::vector<std::string> art;
  } cases[] = {
      {1, 1, 2, 2, {".....", ".#...", ".....", ".....", "....."}},
      {1, 1, 3, 3, {".....", ".##..", ".##..", ".....", "....."}},
      {0, 0, 1, 4, {"#....", "#....", "#....", "#....", "....."}},
      {0, 0, 5, 5, {".###.", "#ooo#", "#ooo#", "#ooo#", ".###."}},
      {5, 5, 0, 0, {".###.", "#ooo#", "#ooo#", "#ooo#", ".###."}},
      {0, 1, 5, 4, {".....", ".###.", "#ooo#", ".###.", "....."}},
      {2, 2, 2, 5, {".....", ".....", ".....", ".....", "....."}},
      {-2, -2, 3, 3, {"oo#..", "oo#..", "##...", ".....", "....."}},
  };
  for (const auto& k : cases) {
    TBitmap b = Blank(5, 5);
    b.Canvas().Brush.Color = RGB(0, 0, 255);
    b.Canvas().Ellipse(k.x1, k.y1, k.x2, k.y2);
    EXPECT_ART(b, k.art[0], k.art[1], k.art[2], k.art[3], k.art[4])
        << k.x1 << "," << k.y1 << "," << k.x2 << "," << k.y2;
  }
}

TEST(CanvasEllipse, MatchesThePlainFormulaClippedAndThick) {
  RandSeed = 5;
  for (int i = 0; i < 400; ++i) {
    const TPixelFormat f = i % 2 ? pf32bit : pf24bit;
    TBitmap got = PhotoPatch(24, 18, f), want = PhotoPatch(24, 18, f);
    TPen pen;
    pen.Color = RGB(255, 0, 0);
    pen.Width = 1 + Random(4);
    pen.Style = Random(6) == 0 ? psClear : psSolid;
    TBrush brush;
    brush.Color = RGB(0, 0, 255);
    brush.Style = Random(3) == 0 ? bsClear : bsSolid;
    const int x1 = Random(60) - 20, y1 = Random(50) - 16, x2 = Random(60) - 20, y2 = Random(50) - 16;
    got.Canvas().Pen = pen;
    got.Canvas().Brush = brush;
    got.Canvas().Ellipse(x1, y1, x2, y2);
    ReferenceEllipse(want, x1, y1, x2, y2, pen, brush);
    ASSERT_TRUE(got.SamePixels(want)) << x1 << "," << y1 << "," << x2 << "," << y2 << " pen " << pen.Width;
  }
}

TEST(CanvasEllipse, IsSymmetric) {
  for (auto [w, h] : {std::pair{9, 7}, {10, 10}, {13, 4}, {2, 11}}) {
    TBitmap b = Blank(w, h);
    b.Canvas().Brush.Color = RGB(0, 0, 255);
    b.Canvas().Ellipse(0, 0, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        EXPECT_EQ(PixelAt(b, x, y), PixelAt(b, w - 1 - x, y)) << w << "x" << h << " at " << x << "," << y;
        EXPECT_EQ(PixelAt(b, x, y), PixelAt(b, x, h - 1 - y)) << w << "x" << h << " at " << x << "," << y;
      }
  }
}

TEST(CanvasEllipse, GrowingTwoPixelRingsLeaveNoGaps) {
  // Rings (-i, -i)-(W + i, H + i) with a 2-pixel pen cover everything outside
  // the first ellipse's interior.
  const int W = 20, H = 14;
  TBitmap b = Blank(W, H);
  b.Canvas().Brush.Style = bsClear;
  b.Canvas().Pen.Width = 2;
  for (int i = 0; i <= 12; ++i) b.Canvas().Ellipse(-i, -i, W + i, H + i);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (!InsideEllipse(1, 1, W - 1, H - 1, x, y)) {
        EXPECT_EQ(PixelAt(b, x, y), clBlack) << x << "," << y;
      }
}

TEST(CanvasPolygon, EvenOddFillOfASelfIntersectingOutline) {
  TBitmap b = Blank(7, 7);
  TCanvas& c = b.Canvas();
  c.Pen.Style = psClear;
  c.Brush.Color = clBlack;
  // Two overlapping squares as one outline: the overlap is crossed twice.
  c.Polygon({{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 2}, {6, 2}, {6, 6}, {2, 6}, {2, 4}, {0, 4}});
  EXPECT_ART(b, "####...", "####...", "##..##.", "##..##.", "..####.", "..####.", ".......");
  // A bow tie: both halves filled, nothing across the waist's outside.
  TBitmap t = Blank(7, 4);
  t.Canvas().Pen.Style = psClear;
  t.Canvas().Brush.Color = clBlack;
  t.Canvas().Polygon({{0, 0}, {6, 4}, {6, 0}, {0, 4}});
  EXPECT_ART(t, "#....#.", "##..##.", "##..##.", "#....#.");
}

TEST(CanvasPolygon, OutlineClosesAndDegenerateInputsAreSafe) {
  TBitmap b = Blank(6, 5);
  b.Canvas().Brush.Color = RGB(0, 0, 255);
  b.Canvas().PenPos = {3, 3};
  b.Canvas().Polygon({{1, 1}, {4, 1}, {4, 3}, {1, 3}});
  EXPECT_ART(b, "......", ".####.", ".#oo#.", ".####.", "......");
  EXPECT_EQ(b.Canvas().PenPos, (TPoint{3, 3}));
  TBitmap d = Blank(6, 3);
  d.Canvas().Polygon({});
  d.Canvas().Polygon({{2, 1}});
  EXPECT_ART(d, "......", "......", "......");
  d.Canvas().Polygon({{1, 1}, {4, 1}});  // there and back: both ends drawn
  EXPECT_ART(d, "......", ".####.", "......");
  d.Canvas().Polygon({{-100, -100}, {-50, -100}, {-50, -50}});
  EXPECT_ART(d, "......", ".####.", "......");
}

TEST(CanvasPolygon, MatchesThePlainFillAndIsTheSameShifted) {
  RandSeed = 9;
  for (int i = 0; i < 400; ++i) {
    const TPixelFormat f = i % 2 ? pf32bit : pf24bit;
    const std::vector<TPoint> p = RandomPoints(3 + Random(6), -15, 40);
    TBitmap got = PhotoPatch(24, 18, f), want = PhotoPatch(24, 18, f);
    TCanvas& c = got.Canvas();
    c.Brush.Color = RGB(0, 0, 255);
    c.Pen.Color = RGB(255, 0, 0);
    c.Polygon(p);
    ReferencePolygonFill(want, p, RGB(0, 0, 255));
    want.Canvas().Pen.Color = RGB(255, 0, 0);
    want.Canvas().MoveTo(p.back().X, p.back().Y);
    for (const TPoint& q : p) want.Canvas().LineTo(q.X, q.Y);
    ASSERT_TRUE(got.SamePixels(want)) << "polygon " << i;

    // The same polygon drawn on a patch with its corners shifted gives the
    // patch's part of the big picture.
    const int dx = Random(10), dy = Random(8);
    std::vector<TPoint> shifted = p;
    for (auto& q : shifted) q = {q.X - dx, q.Y - dy};
    TBitmap patch = Blank(10, 8, f);
    patch.Canvas().CopyRect(Rect(0, 0, 10, 8), PhotoPatch(24, 18, f).Canvas(), Rect(dx, dy, dx + 10, dy + 8));
    patch.Canvas().Brush.Color = RGB(0, 0, 255);
    patch.Canvas().Pen.Color = RGB(255, 0, 0);
    patch.Canvas().Polygon(shifted);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(PixelAt(patch, x, y), PixelAt(got, x + dx, y + dy));
  }
}

TEST(CanvasShapes, SamePixelsOnBothFormats) {
  TBitmap a = PhotoPatch(20, 16, pf24bit), b = PhotoPatch(20, 16, pf32bit);
  for (TBitmap* t : {&a, &b}) {
    TCanvas& c = t->Canvas();
    c.Brush.Color = RGB(10, 200, 30);
    c.Pen.Color = RGB(250, 0, 90);
    c.Ellipse(-3, 2, 15, 19);
    c.Polygon({{2, 1}, {19, 5}, {4, 15}, {12, -3}});
    c.Pen.Width = 3;
    c.Rectangle(5, 5, 14, 12);
  }
  b.SetPixelFormat(pf24bit);
  EXPECT_TRUE(a.SamePixels(b));
}

TEST(CanvasShapes, WideAndNarrowRunsAgree) {
  // Runs of every length from one pixel to the patch's width, clipped on
  // both sides.
  RandSeed = 21;
  for (int i = 0; i < 200; ++i) {
    const std::vector<TPoint> p = RandomPoints(3 + Random(5), -20, 70);
    const int x = Random(60) - 10, y = Random(40) - 10, w = Random(60), h = Random(30);
    TBitmap shapes[2] = {PhotoPatch(50, 34), PhotoPatch(50, 34)};
    for (int narrow = 0; narrow < 2; ++narrow) {
      CanvasNarrowLanes(narrow == 1);
      TCanvas& c = shapes[narrow].Canvas();
      c.Brush.Color = RGB(i, 200, 30);
      c.Pen.Color = RGB(250, 0, i);
      c.Pen.Width = 1 + i % 4;
      c.Polygon(p);
      c.FillRect(Rect(x, y, x + w, y + h));
      c.Ellipse(y, x, y + w, x + h);
      c.Rectangle(x + 3, y - 2, x + h, y + w);
    }
    CanvasNarrowLanes(false);
    ASSERT_TRUE(shapes[0].SamePixels(shapes[1])) << "shapes " << i;
  }
}

// ---- Flood fill ---------------------------------------------------------------

namespace {

// Plain flood fill: breadth-first over 4-neighbours of the original pixels.
void ReferenceFloodFill(TBitmap& b, int x, int y, TColor color, TFillStyle style, TColor fill) {
  const int w = b.Width(), h = b.Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  const TBitmap original = b;
  auto in = [&](int px, int py) { return (PixelAt(original, px, py) == color) == (style == fsSurface); };
  if (!in(x, y)) return;
  std::vector<char> seen(static_cast<size_t>(w) * h, 0);
  std::vector<TPoint> queue{{x, y}};
  seen[static_cast<size_t>(y) * w + x] = 1;
  for (size_t i = 0; i < queue.size(); ++i) {
    const TPoint p = queue[i];
    b.Canvas().SetPixel(p.X, p.Y, fill);
    for (TPoint q : {TPoint{p.X - 1, p.Y}, TPoint{p.X + 1, p.Y}, TPoint{p.X, p.Y - 1}, TPoint{p.X, p.Y + 1}}) {
      if (q.X < 0 || q.Y < 0 || q.X >= w || q.Y >= h || seen[static_cast<size_t>(q.Y) * w + q.X] || !in(q.X, q.Y))
        continue;
      seen[static_cast<size_t>(q.Y) * w + q.X] = 1;
      queue.push_back(q);
    }
  }
}

// A posterised piece of a photograph: ragged regions of a few colours.
TBitmap Regions(int w, int h, TPixelFormat f) {
  static const TBitmap photo = LoadPhoto("coffee.png");
  TBitmap b = MakeBitmap(w, h, [&](int x, int y) {
    const TColor c = PixelAt(photo, 150 + x, 120 + y);
    return RGB(GetRValue(c) & 0x80, GetGValue(c) & 0x80, GetBValue(c) & 0x80);
  });
  b.SetPixelFormat(f);
  return b;
}

}  // namespace

TEST(CanvasFloodFill, MatchesThePlainFillOnAPhotograph) {
  RandSeed = 3;
  for (int i = 0; i < 300; ++i) {
    const TPixelFormat f = i % 2 ? pf32bit : pf24bit;
    TBitmap got = Regions(48, 40, f), want = Regions(48, 40, f);
    const int x = Random(52) - 2, y = Random(44) - 2;
    const TFillStyle style = Random(2) ? fsSurface : fsBorder;
    // Surface: mostly the seed's own colour; border: some colour of the picture.
    const TPoint at = {Random(48), Random(40)};
    TColor color = style == fsSurface && Random(4) ? got.Canvas().Pixel(x, y) : got.Canvas().Pixel(at.X, at.Y);
    if (color == clNone) color = clBlack;
    // The fill colour is sometimes the surface or border colour itself.
    const TColor fill = Random(4) == 0 ? color : RGB(Random(2) * 128, 0, 128);
    got.Canvas().Brush.Color = fill;
    got.Canvas().FloodFill(x, y, color, style);
    ReferenceFloodFill(want, x, y, color, style, fill);
    ASSERT_TRUE(got.SamePixels(want)) << "fill " << i << " at " << x << "," << y << " style " << style;
  }
}

TEST(CanvasFloodFill, EndsAndLeavesTheRightPixels) {
  // A ring of black on white with a black dot inside.
  const std::vector<std::string> ring = {".......", ".#####.", ".#...#.", ".#.#.#.", ".#...#.", ".#####.", "......."};
  auto make = [&] { return MakeBitmap(7, 7, [&](int x, int y) { return ring[y][x] == '#' ? clBlack : clWhite; }); };
  const struct {
    int x, y;
    TColor color, fill;
    TFillStyle style;
    std::vector<std::string> art;
  } cases[] = {
      // Inside the ring, surface white: the dot and the outside stay.
      {2,
       2,
       clWhite,
       RGB(0, 0, 255),
       fsSurface,
       {".......", ".#####.", ".#ooo#.", ".#o#o#.", ".#ooo#.", ".#####.", "......."}},
      // Fill colour equal to the surface: nothing changes, and it ends.
      {2, 2, clWhite, clWhite, fsSurface, ring},
      // The start pixel is not the surface colour.
      {1, 1, clWhite, RGB(0, 0, 255), fsSurface, ring},
      // Bounded by black: the same inside area; the fill keeps differing from
      // the border, so it must remember where it has been.
      {3,
       2,
       clBlack,
       RGB(0, 0, 255),
       fsBorder,
       {".......", ".#####.", ".#ooo#.", ".#o#o#.", ".#ooo#.", ".#####.", "......."}},
      {3, 2, clBlack, clWhite, fsBorder, ring},
      {3, 2, clBlack, clBlack, fsBorder, {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
      // Starting on the border colour does nothing.
      {1, 1, clBlack, RGB(0, 0, 255), fsBorder, ring},
      // Outside the bitmap does nothing.
      {-1, 3, clWhite, RGB(0, 0, 255), fsSurface, ring},
      {3, 7, clBlack, RGB(0, 0, 255), fsBorder, ring},
      // Outside the ring: around it, and not through it.
      {0,
       0,
       clBlack,
       RGB(0, 0, 255),
       fsBorder,
       {"ooooooo", "o#####o", "o#...#o", "o#.#.#o", "o#...#o", "o#####o", "ooooooo"}},
  };
  for (const auto& k : cases) {
    for (TPixelFormat f : {pf24bit, pf32bit}) {
      TBitmap b = make();
      b.SetPixelFormat(f);
      b.Canvas().Brush.Color = k.fill;
      b.Canvas().FloodFill(k.x, k.y, k.color, k.style);
      EXPECT_ART(b, k.art[0], k.art[1], k.art[2], k.art[3], k.art[4], k.art[5], k.art[6])
          << k.x << "," << k.y << " style " << k.style;
    }
  }
}

// ---- Text ---------------------------------------------------------------------

namespace {

// Bounding box of the pixels that differ from white; empty when none.
TRect Inked(const TBitmap& b) {
  TRect r{b.Width(), b.Height(), 0, 0};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (PixelAt(b, x, y) != clWhite) {
        r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

int DarkPixels(const TBitmap& b) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += GetGValue(PixelAt(b, x, y)) < 100;
  return n;
}

}  // namespace

TEST(CanvasTextOut, DrawsDarkPixelsInsideTheExtent) {
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap b = Blank(60, 24, f);
    TCanvas& c = b.Canvas();
    c.Brush.Style = bsClear;
    c.PenPos = {7, 9};
    const TSize size = c.TextExtent("Hag");
    EXPECT_EQ(size.cy, c.TextHeight("x"));
    EXPECT_GT(size.cx, 10);
    EXPECT_GE(size.cy, c.Font.PixelHeight());
    c.TextOut(5, 3, "Hag");
    const TRect ink = Inked(b);
    EXPECT_GT(DarkPixels(b), 15);
    EXPECT_GE(ink.Left, 5);
    EXPECT_GE(ink.Top, 3);
    EXPECT_LE(ink.Right, 5 + size.cx);
    EXPECT_LE(ink.Bottom, 3 + size.cy);
    EXPECT_EQ(c.PenPos, (TPoint{7, 9}));
  }
}

TEST(CanvasTextOut, CharactersTheFontLacksComeFromAFontThatHasThem) {
  // Two different characters of each script: a missing glyph would draw
  // the same empty box for both.
  const struct {
    const char* script;
    std::string first, second;
  } cases[] = {
      {"Chinese", "\xE4\xB8\xAD", "\xE6\x96\x87"},   // 中 文
      {"Japanese", "\xE3\x81\x82", "\xE3\x82\xAB"},  // あ カ
      {"Korean", "\xED\x95\x9C", "\xEA\xB5\xAD"},    // 한 국
      {"Arabic", "\xD8\xB9", "\xD8\xB1"},            // ع ر
      {"Greek", "\xCE\xA9", "\xCE\xBB"},             // Ω λ
      {"Cyrillic", "\xD0\x96", "\xD1\x8F"},          // Ж я
  };
  for (const auto& c : cases) {
    std::vector<std::string> drawn;
    for (const std::string& text : {c.first, c.second}) {
      TBitmap b = Blank(30, 24);
      b.Canvas().Font.Name = "Arial";
      b.Canvas().Font.Size = 12;
      b.Canvas().Brush.Style = bsClear;
      b.Canvas().TextOut(2, 2, text);
      EXPECT_GT(DarkPixels(b), 3) << c.script;
      std::string rows;
      for (const std::string& row : Art(b)) rows += row + "\n";
      drawn.push_back(rows);
    }
    EXPECT_NE(drawn[0], drawn[1]) << c.script << ": no font with its characters";
  }
}

TEST(CanvasTextOut, SolidBrushFillsTheCellFirst) {
  TBitmap b = Blank(40, 20);
  TCanvas& c = b.Canvas();
  c.Brush.Color = RGB(0, 0, 255);
  const TSize size = c.TextExtent("ab");
  c.TextOut(2, 1, "ab");
  EXPECT_EQ(Inked(b), Rect(2, 1, 2 + size.cx, 1 + size.cy));
  EXPECT_EQ(PixelAt(b, 2, 1), RGB(0, 0, 255));
  EXPECT_EQ(PixelAt(b, 1 + size.cx, size.cy), RGB(0, 0, 255));
  EXPECT_GT(DarkPixels(b), 10);
}

TEST(CanvasTextOut, ClipsWithoutChangingThePixels) {
  TBitmap big = Blank(50, 30);
  big.Canvas().Font.Size = 14;
  big.Canvas().Font.Style = fsUnderline | fsStrikeOut;
  big.Canvas().TextOut(10, 8, "Wq\xC3\xA9!");
  for (auto [dx, dy] : {std::pair{14, 12}, {3, 0}, {25, 17}}) {
    TBitmap part = Blank(12, 10);
    part.Canvas().Font = big.Canvas().Font;
    part.Canvas().TextOut(10 - dx, 8 - dy, "Wq\xC3\xA9!");
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) ASSERT_EQ(PixelAt(part, x, y), PixelAt(big, x + dx, y + dy)) << dx << "," << dy;
  }
}

// A cell at the ends of the int range lies wholly outside any picture:
// nothing is drawn and no coordinate overflows on the way.
TEST(CanvasTextOut, CellsAtTheEndsOfTheIntRangeDrawNothing) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const int far[] = {kMin, kMin + 7, -2000000000, 2000000000, kMax - 7, kMax};
  for (int orientation : {0, 900, 2700}) {
    for (int x : far)
      for (int y : {kMin, -3, kMax}) {
        TBitmap b = Blank(16, 12);
        b.Canvas().Brush.Style = bsSolid;
        b.Canvas().Brush.Color = clBlack;
        b.Canvas().Font.Orientation = orientation;
        b.Canvas().TextOut(x, y, "Wg");
        b.Canvas().TextOut(y, x, "Wg");
        ASSERT_TRUE(b.SamePixels(Blank(16, 12))) << x << "," << y << " at " << orientation;
      }
  }
}

TEST(CanvasTextOut, FontStylesSizesAndNames) {
  TBitmap b = Blank(4, 4);
  TCanvas& c = b.Canvas();
  const TSize plain = c.TextExtent("Hello");
  c.Font.Size = 16;
  const TSize larger = c.TextExtent("Hello");
  EXPECT_GT(larger.cx, plain.cx);
  EXPECT_GT(larger.cy, plain.cy);
  c.Font.Style = fsBold;
  EXPECT_GT(c.TextExtent("Hello").cx, larger.cx);
  c.Font.Style = 0;
  c.Font.Name = "No Such Family 123";
  EXPECT_EQ(c.TextExtent("Hello").cx, larger.cx);  // falls back to the default family
  c.Font.Height = -30;                             // pixels win over points
  EXPECT_GT(c.TextExtent("Hello").cy, 30);
  EXPECT_EQ(c.TextExtent("").cx, 0);
  // Malformed UTF-8 and control characters neither crash nor stop the text.
  EXPECT_GT(c.TextExtent("a\xFF\xC3(b\t").cx, c.TextExtent("ab").cx);
  c.TextOut(-1000, 2000000000, "a\xFF\xE2\x82");
}

TEST(CanvasTextOut, UnderlineAddsALineBelowTheBaseline) {
  TBitmap plain = Blank(40, 20), under = Blank(40, 20);
  plain.Canvas().Brush.Style = under.Canvas().Brush.Style = bsClear;
  under.Canvas().Font.Style = fsUnderline;
  plain.Canvas().TextOut(1, 1, "oo");
  under.Canvas().TextOut(1, 1, "oo");
  const TRect a = Inked(plain), b = Inked(under);
  EXPECT_GT(b.Bottom, a.Bottom);
  EXPECT_LE(b.Bottom, 1 + under.Canvas().TextHeight("oo"));
  // The line runs the text's whole width.
  const int row = b.Bottom - 1;
  for (int x = 1; x < 1 + under.Canvas().TextWidth("oo"); ++x) EXPECT_LT(GetGValue(PixelAt(under, x, row)), 128) << x;
}

TEST(CanvasTextOut, OrientationTurnsTheCellAboutItsCorner) {
  // A quarter turn counter-clockwise: the text runs upward from (x, y), its
  // cell lying to the right of the start.
  TBitmap b = Blank(30, 50);
  TCanvas& c = b.Canvas();
  c.Brush.Color = RGB(0, 0, 255);
  c.Font.Orientation = 900;
  const TSize size = c.TextExtent("Hag");
  c.TextOut(4, 45, "Hag");
  EXPECT_EQ(Inked(b), Rect(4, 45 - size.cx, 4 + size.cy, 45));
  EXPECT_GT(DarkPixels(b), 10);
}

// ---- Shaped text --------------------------------------------------------------

namespace {

// A white page with black text on a clear brush in `family` at `size` points.
TBitmap Page(int w, int h, const char* family = "DejaVu Sans", int size = 20) {
  TBitmap b = Blank(w, h);
  b.Canvas().Brush.Style = bsClear;
  b.Canvas().Font.Name = family;
  b.Canvas().Font.Size = size;
  return b;
}

// Horizontal span [first, last + 1) of the non-white pixels in rows [y0, y1).
std::pair<int, int> InkedColumns(const TBitmap& b, int y0, int y1) {
  int first = b.Width(), end = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (PixelAt(b, x, y) != clWhite) first = std::min(first, x), end = std::max(end, x + 1);
  return {first, end};
}

}  // namespace

TEST(CanvasShapedText, ArabicLettersJoinInTheirContextualForms) {
  // The word drawn against the same letters in the presentation forms a
  // joined word uses (beh initial and final, lam-alef, ain medial), in the
  // font that has them and through a fallback from one that lacks Arabic.
  const struct {
    const char* family;
    std::string word, forms;
    std::vector<std::string> letters;
  } cases[] = {
      {"DejaVu Sans", "\u0628\u0628", "\uFE91\uFE90", {"\u0628", "\u0628"}},
      {"DejaVu Sans", "\u0644\u0627", "\uFEFB", {"\u0644", "\u0627"}},
      {"DejaVu Sans", "\u0628\u0639\u062F", "\uFE91\uFECC\uFEAA", {"\u0628", "\u0639", "\u062F"}},
      {"DejaVu Serif", "\u0633\u0644\u0627\u0645", "", {"\u0633", "\u0644", "\u0627", "\u0645"}},
      // lam-alef through the fallback: the two letters are shaped together
      {"DejaVu Serif", "\u0644\u0627", "\uFEFB", {"\u0644", "\u0627"}},
  };
  for (const auto& k : cases) {
    TBitmap word = Page(120, 50, k.family), forms = Page(120, 50, k.family);
    TCanvas& c = word.Canvas();
    int isolated = 0;
    for (const std::string& letter : k.letters) isolated += c.TextWidth(letter);
    EXPECT_NE(c.TextWidth(k.word), isolated) << k.family << " " << k.word;
    c.TextOut(4, 4, k.word);
    EXPECT_GT(DarkPixels(word), 20) << k.word;
    if (k.forms.empty()) continue;
    forms.Canvas().TextOut(4, 4, k.forms);
    EXPECT_TRUE(word.SamePixels(forms)) << k.word;
    EXPECT_EQ(c.TextWidth(k.word), c.TextWidth(k.forms)) << k.word;
  }
}

TEST(CanvasShapedText, ConjunctsFormAcrossTheLettersOfAFallbackFont) {
  // Devanagari comes from a fallback for DejaVu Sans: the consonants joined
  // by a virama make one conjunct, narrower than the half-written pair.
  const struct {
    std::string conjunct, first, second;
  } cases[] = {
      {"\u0915\u094D\u0937", "\u0915\u094D", "\u0937"},  // k.ssa
      {"\u0924\u094D\u0930", "\u0924\u094D", "\u0930"},  // t.ra
      {"\u0938\u094D\u0924", "\u0938\u094D", "\u0924"},  // s.ta
  };
  TBitmap b = Page(4, 4, "DejaVu Sans", 28);
  TCanvas& c = b.Canvas();
  for (const auto& k : cases)
    EXPECT_LT(c.TextWidth(k.conjunct), c.TextWidth(k.first) + c.TextWidth(k.second)) << k.conjunct;
}

TEST(CanvasShapedText, MixedDirectionsComeOutInDisplayOrder) {
  // Each line against its pieces drawn one after another from the left in
  // the order a reader sees them: numbers and Latin words keep their own
  // order inside right-to-left text.
  const struct {
    std::string line;
    std::vector<std::string> shown;  // left to right
  } cases[] = {
      {"\u05E9\u05DC\u05D5\u05DD 123", {"123", " ", "\u05E9\u05DC\u05D5\u05DD"}},
      {"\u0627\u0644\u0639\u062F\u062F 42", {"42", " ", "\u0627\u0644\u0639\u062F\u062F"}},
      {"abc \u05E9\u05DC\u05D5\u05DD def", {"abc ", "\u05E9\u05DC\u05D5\u05DD", " def"}},
      {"\u05E2\u05DE\u05D5\u05D3 12 \u05DE\u05EA\u05D5\u05DA 30",
       {"30", " ", "\u05DE\u05EA\u05D5\u05DA", " ", "12", " ", "\u05E2\u05DE\u05D5\u05D3"}},
  };
  for (const auto& k : cases) {
    TBitmap line = Page(260, 40), pieces = Page(260, 40);
    line.Canvas().TextOut(3, 3, k.line);
    int x = 3;
    for (const std::string& piece : k.shown) {
      pieces.Canvas().TextOut(x, 3, piece);
      x += pieces.Canvas().TextWidth(piece);
    }
    EXPECT_EQ(line.Canvas().TextWidth(k.line), x - 3) << k.line;
    EXPECT_TRUE(line.SamePixels(pieces)) << k.line;
  }
}

TEST(CanvasShapedText, KerningPairsCloseUpAndOthersDoNot) {
  const struct {
    std::string pair;
    bool kerned;
  } cases[] = {{"AV", true}, {"To", true}, {"Wa", true}, {"HH", false}, {"no", false}};
  TBitmap b = Page(4, 4, "DejaVu Sans", 36);
  TCanvas& c = b.Canvas();
  for (const auto& k : cases) {
    const int apart = c.TextWidth(k.pair.substr(0, 1)) + c.TextWidth(k.pair.substr(1));
    if (k.kerned)
      EXPECT_LT(c.TextWidth(k.pair), apart) << k.pair;
    else
      EXPECT_EQ(c.TextWidth(k.pair), apart) << k.pair;
  }
}

TEST(CanvasShapedText, CombiningMarksSitOnTheirBaseLetter) {
  // A base with its marks draws as the precomposed letter where there is
  // one; where there is none the mark lies over the base, taking no room.
  const struct {
    std::string decomposed, precomposed;
  } composed[] = {
      {"e\u0301", "\u00E9"},
      {"A\u030A", "\u00C5"},
      {"e\u0323\u0302", "\u1EC7"},  // dot below then circumflex: Vietnamese e
      {"Cafe\u0301 U\u0308ber", "Caf\u00E9 \u00DCber"},
  };
  for (const auto& k : composed) {
    TBitmap a = Page(160, 40), b = Page(160, 40);
    a.Canvas().TextOut(3, 3, k.decomposed);
    b.Canvas().TextOut(3, 3, k.precomposed);
    EXPECT_TRUE(a.SamePixels(b)) << k.decomposed;
  }
  for (const char* family : {"DejaVu Sans", "Noto Sans"})
    for (const std::string base : {"x", "W", "m", "n"}) {
      TBitmap plain = Page(80, 60, family, 28), marked = Page(80, 60, family, 28);
      plain.Canvas().TextOut(5, 8, base);
      marked.Canvas().TextOut(5, 8, base + "\u0301");
      EXPECT_EQ(marked.Canvas().TextWidth(base + "\u0301"), plain.Canvas().TextWidth(base)) << base;
      // The mark is what lies above the base letter's top, centred on it.
      const TRect letter = Inked(plain);
      const auto [markLeft, markEnd] = InkedColumns(marked, 0, letter.Top - 1);
      ASSERT_LT(markLeft, markEnd) << family << " " << base << ": no mark above the letter";
      EXPECT_NEAR(markLeft + markEnd, letter.Left + letter.Right, 4) << family << " " << base;
    }
}

TEST(CanvasShapedText, TextMeasuredIsTextDrawn) {
  // The ink starts at the cell's left and ends at the measured width (give
  // or take the letters' side bearings), whatever the script and fallback.
  const char* const lines[] = {
      "Wave AVA",
      "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",  // Arabic
      "\u05E9\u05DC\u05D5\u05DD 2024",                                              // Hebrew and a number
      "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E",  // Hindi, from a fallback
      "Hi \u0928\u092E\u0938\u094D\u0924\u0947 \u4E2D\u6587 \u0634\u0643\u0631\u0627",
      "Ti\u1EBFng Vi\u1EC7t",
  };
  for (const char* text : lines) {
    TBitmap b = Page(400, 50);
    const int width = b.Canvas().TextWidth(text);
    b.Canvas().TextOut(10, 5, text);
    const TRect ink = Inked(b);
    EXPECT_GE(ink.Left, 10 - 1) << text;
    EXPECT_LE(ink.Left, 10 + 3) << text;
    EXPECT_LE(ink.Right, 10 + width + 1) << text;
    EXPECT_GE(ink.Right, 10 + width - 4) << text;
  }
}

TEST(CanvasClipping, ExtremeCoordinatesAreSafe) {
  // Shapes far larger than the bitmap, pens of absurd width: every call
  // clips and covers what it should, and none overflows.
  constexpr int lo = -2147483647 - 1, hi = 2147483647;
  TBitmap src = MakeBitmap(2, 2, [](int, int) { return RGB(0, 0, 255); });
  const struct {
    const char* what;
    void (*draw)(TCanvas&, TBitmap&);
    std::vector<std::string> art;
  } cases[] = {
      {"FillRect", [](TCanvas& c, TBitmap&) { c.FillRect(Rect(lo, lo, hi, hi)); }, {"ooo", "ooo"}},
      {"Rectangle", [](TCanvas& c, TBitmap&) { c.Rectangle(lo, lo, hi, hi); }, {"ooo", "ooo"}},
      {"Rectangle, wide pen",
       [](TCanvas& c, TBitmap&) {
         c.Pen.Width = hi;
         c.Rectangle(lo, lo, hi, hi);
       },
       {"ooo", "ooo"}},  // the border is 2^30 pixels away on every side
      {"Rectangle, edge near",
       [](TCanvas& c, TBitmap&) {
         c.Pen.Width = 1000;
         c.Rectangle(lo, lo, 2, hi);
       },
       {"###", "###"}},
      {"Ellipse", [](TCanvas& c, TBitmap&) { c.Ellipse(lo, lo, hi, hi); }, {"ooo", "ooo"}},
      {"Ellipse, wide pen",
       [](TCanvas& c, TBitmap&) {
         c.Pen.Width = hi;
         c.Ellipse(lo, lo, hi, hi);
       },
       {"ooo", "ooo"}},
      {"Ellipse, edge near",
       [](TCanvas& c, TBitmap&) {
         c.Pen.Width = 1000;
         c.Ellipse(lo, lo, 2, hi);
       },
       {"###", "###"}},
      {"Ellipse beside", [](TCanvas& c, TBitmap&) { c.Ellipse(lo, lo, -1, hi); }, {"...", "..."}},
      {"Polygon",
       [](TCanvas& c, TBitmap&) {
         c.Polygon({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}});
       },
       {"ooo", "ooo"}},
      {"LineTo, wide pen",
       [](TCanvas& c, TBitmap&) {
         c.Pen.Width = hi;
         c.MoveTo(lo, lo);
         c.LineTo(hi, hi);
       },
       {"###", "###"}},
      {"LineTo across",
       [](TCanvas& c, TBitmap&) {
         c.MoveTo(lo, 1);
         c.LineTo(hi, 1);
       },
       {"...", "###"}},
      {"Polyline",
       [](TCanvas& c, TBitmap&) {
         c.Polyline({{lo, 0}, {hi, 0}, {hi, hi}});
       },
       {"###", "..."}},
      {"Draw",
       [](TCanvas& c, TBitmap& s) {
         c.Draw(hi, lo, s);
         c.Draw(lo, 1, s);
       },
       {"...", "..."}},
      {"StretchDraw", [](TCanvas& c, TBitmap& s) { c.StretchDraw(Rect(lo, lo, hi, hi), s); }, {"ooo", "ooo"}},
      {"CopyRect",
       [](TCanvas& c, TBitmap& s) { c.CopyRect(Rect(lo, 0, hi, 1), s.Canvas(), Rect(lo, 0, hi, 1)); },
       {"oo.", "..."}},  // one to one: column 2 has no source pixel
      {"FloodFill", [](TCanvas& c, TBitmap&) { c.FloodFill(lo, hi, clWhite, fsSurface); }, {"...", "..."}},
      {"TextOut",
       [](TCanvas& c, TBitmap&) {
         c.TextOut(hi, lo, "far away");
         c.TextOut(lo, 0, "far");
       },
       {"...", "..."}},
  };
  for (const auto& k : cases) {
    TBitmap b = Blank(3, 2);
    b.Canvas().Brush.Color = RGB(0, 0, 255);
    k.draw(b.Canvas(), src);
    EXPECT_ART(b, k.art[0], k.art[1]) << k.what;
  }
}
