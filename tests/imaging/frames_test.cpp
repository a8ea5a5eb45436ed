// Frame pictures around a result, the triptych and the edge shading.
#include "imaging/frames.h"

#include <gtest/gtest.h>

#include "imaging/rotate.h"
#include "tests/support/photos.h"

namespace {

constexpr TColor Wood = RGB(120, 70, 30);
constexpr TColor Opening = RGB(250, 250, 250);

// A frame picture with a near-white opening over columns x0..x1 and rows
// y0..y1 (inclusive) on a wood-brown border.
TBitmap FramePicture(int w, int h, int x0, int x1, int y0, int y1, TColor wood = Wood) {
  return MakeBitmap(w, h, [=](int x, int y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1 ? Opening : wood; });
}

// Each pixel its own colour, so a misplaced copy shows.
TBitmap Pattern(int w, int h) {
  return MakeBitmap(w, h, [](int x, int y) { return RGB(x * 7 % 256, y * 5 % 256, (x + y) % 200 + 40); });
}

int Channel(TColor c, int k) { return k == 0 ? GetBValue(c) : k == 1 ? GetGValue(c) : GetRValue(c); }

}  // namespace

TEST(Frames, OpeningSearchStopsAtTheFirstDarkPixelAndCountsTwoLessOnTheFarSides) {
  const TBitmap frame = FramePicture(892, 600, 30, 860, 25, 573);
  const FrameOpening o = FindFrameOpening(frame);
  EXPECT_EQ(o.Left, 30);
  EXPECT_EQ(o.Right, 29);
  EXPECT_EQ(o.Top, 25);
  EXPECT_EQ(o.Bottom, 24);

  // Brightness is the colour value: blue 210 with green 240 is just bright,
  // a cream mat with little blue is dark however light it looks.
  const TBitmap probes = MakeBitmap(3, 1, [](int x, int) {
    return x == 0 ? RGB(0, 0xF0, 0xD2) : x == 1 ? RGB(255, 0xEF, 0xD2) : RGB(250, 240, 200);
  });
  EXPECT_TRUE(FrameBright(probes, 0, 0));
  EXPECT_FALSE(FrameBright(probes, 1, 0));
  EXPECT_FALSE(FrameBright(probes, 2, 0));
}

TEST(Frames, DarkQuarterPointsLeaveTheirBordersAtZero) {
  // Opening only on the right half and lower half: the left and top starts
  // are dark.
  const TBitmap frame = FramePicture(100, 80, 40, 89, 30, 69);
  const FrameOpening o = FindFrameOpening(frame);
  EXPECT_EQ(o.Left, 0);
  EXPECT_EQ(o.Top, 0);
  EXPECT_EQ(o.Right, 100 - 89 - 3);
  EXPECT_EQ(o.Bottom, 80 - 69 - 3);
  // A run that reaches the edge stops one short of it on the left.
  const FrameOpening edge = FindFrameOpening(FramePicture(100, 80, 0, 99, 0, 79));
  EXPECT_EQ(edge.Left, 1);
  EXPECT_EQ(edge.Top, 1);
  // The last step is at W - 2 (H - 2): one pixel beyond the edge.
  EXPECT_EQ(edge.Right, -1);
  EXPECT_EQ(edge.Bottom, -1);
}

TEST(Frames, APictureSetIntoTheFrameScalesTheFrameToItsOpening) {
  // 600 x 400 into 892 x 600 with borders 30, 29, 25, 24: 642 x 434, the
  // picture at (21, 18).
  TBitmap bmp = Pattern(600, 400);
  const TBitmap picture = bmp;
  SetIntoFrame(bmp, FramePicture(892, 600, 30, 860, 25, 573));
  ASSERT_EQ(bmp.Width(), 642);
  ASSERT_EQ(bmp.Height(), 434);
  EXPECT_EQ(PixelAt(bmp, 21, 18), PixelAt(picture, 0, 0));
  EXPECT_EQ(PixelAt(bmp, 21 + 599, 18 + 399), PixelAt(picture, 599, 399));
  EXPECT_EQ(PixelAt(bmp, 21 + 300, 18 + 200), PixelAt(picture, 300, 200));
  EXPECT_EQ(PixelAt(bmp, 5, 200), Wood);
  EXPECT_EQ(PixelAt(bmp, 300, 5), Wood);
  EXPECT_EQ(PixelAt(bmp, 636, 430), Wood);
}

TEST(Frames, AFrameIsTurnedForAPortraitPictureOnly) {
  // A wide left border shows which way the frame lies.
  const TBitmap frame = FramePicture(80, 60, 20, 75, 3, 56);
  TBitmap turned = frame;
  Rotate90InPlace(turned, 90);
  struct Case {
    int w, h;
    bool turned;
  };
  for (const Case c : {Case{20, 30, true}, Case{30, 30, false}, Case{30, 20, false}}) {
    TBitmap withFrame = Pattern(c.w, c.h), withTurned = Pattern(c.w, c.h);
    SetIntoFrame(withFrame, frame);
    SetIntoFrame(withTurned, turned);  // a portrait frame is never turned
    EXPECT_EQ(withFrame.SamePixels(withTurned), c.turned) << c.w << " x " << c.h;
  }
}

TEST(Frames, ATintColoursTheFrameButTheOpeningIsFoundUntinted) {
  struct Case {
    int tint;
    TColor border;
  };
  for (const Case c : {Case{-255, clBlack}, Case{255, clWhite}, Case{20, RGB(140, 90, 50)}}) {
    TBitmap bmp = Pattern(40, 30);
    const FrameTint tint{c.tint, c.tint, c.tint};
    SetIntoFrame(bmp, FramePicture(64, 48, 8, 55, 6, 41), &tint);
    TBitmap plain = Pattern(40, 30);
    SetIntoFrame(plain, FramePicture(64, 48, 8, 55, 6, 41));
    EXPECT_EQ(bmp.Width(), plain.Width()) << c.tint;
    EXPECT_EQ(bmp.Height(), plain.Height()) << c.tint;
    EXPECT_EQ(PixelAt(bmp, 1, 1), c.border) << c.tint;
  }
  TBitmap opening = FramePicture(4, 4, 1, 2, 1, 2);
  TintBitmap(opening, -255, -255, -255);
  EXPECT_EQ(PixelAt(opening, 1, 1), clBlack);
  TBitmap mixed = MakeBitmap(1, 1, [](int, int) { return RGB(100, 150, 200); });
  TintBitmap(mixed, 200, -200, 10);
  EXPECT_EQ(PixelAt(mixed, 0, 0), RGB(255, 0, 210));
}

TEST(Frames, AFramedPictureKeepsAtLeastOneRow) {
  // One row less than the scale gives would leave nothing of a picture
  // one or two pixels high.
  for (int h : {1, 2, 3}) {
    TBitmap bmp = Pattern(40, h);
    SetIntoFrame(bmp, FramePicture(64, 48, 8, 55, 6, 41));
    EXPECT_GE(bmp.Height(), 1) << h;
    EXPECT_GT(bmp.Width(), 40) << h;
  }
}

TEST(Frames, TriptychOfTheWorkedExample) {
  // 1000 x 600, margin 150, spacing 75: 1299 x 750, panels of 333 columns
  // at x = 75, 483 and 891, y = 75, 599 rows; the last column is dropped.
  const TColor fill = RGB(10, 20, 30);
  const TBitmap picture = Pattern(1000, 600);
  TBitmap bmp = picture;
  MakeTriptych(bmp, 150, 75, fill);
  ASSERT_EQ(bmp.Width(), 1299);
  ASSERT_EQ(bmp.Height(), 750);
  const int lefts[] = {75, 483, 891};
  for (int k = 0; k < 3; ++k) {
    const int x = lefts[k];
    // Past the shaded band the panel is the picture's third.
    EXPECT_EQ(PixelAt(bmp, x + 20, 75 + 20), PixelAt(picture, k * 333 + 20, 20)) << k;
    EXPECT_EQ(PixelAt(bmp, x + 332, 75 + 598), PixelAt(picture, k * 333 + 332, 598)) << k;
    EXPECT_EQ(PixelAt(bmp, x - 1, 300), fill) << k;
    EXPECT_EQ(PixelAt(bmp, x + 333, 300), fill) << k;
    // The row under the panel keeps the fill colour (shaded at its left).
    EXPECT_EQ(PixelAt(bmp, x + 100, 75 + 599), fill) << k;
    EXPECT_EQ(PixelAt(bmp, x + 100, 74), fill) << k;
    // Top edge darkened by 80, falling by 8 a row.
    const TColor top = PixelAt(bmp, x + 50, 75), src = PixelAt(picture, k * 333 + 50, 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Channel(top, c), std::max(0, Channel(src, c) - 80)) << k;
  }
}

TEST(Frames, TriptychWithoutMarginOrSpacingIsOneColumnNarrower) {
  const TColor fill = RGB(1, 2, 3);
  for (int w : {60, 61, 62}) {
    const TBitmap picture = Pattern(w, 20);
    TBitmap bmp = picture;
    MakeTriptych(bmp, 0, 0, fill);
    ASSERT_EQ(bmp.Width(), w - 1) << w;
    ASSERT_EQ(bmp.Height(), 20) << w;
    // Panels of 20 side by side; the bottom row, past the left shading of
    // each panel, is the ground.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(PixelAt(bmp, k * 20 + 15, 19), fill) << w << " panel " << k;
      EXPECT_EQ(PixelAt(bmp, k * 20 + 15, 18), PixelAt(picture, k * 20 + 15, 18)) << w << " panel " << k;
    }
  }
  // Too narrow for panels: only the ground, never an empty picture.
  TBitmap tiny = Pattern(1, 1);
  MakeTriptych(tiny, 0, 0, fill);
  EXPECT_EQ(tiny.Width(), 1);
  EXPECT_EQ(tiny.Height(), 1);
}

TEST(Frames, PanelEdgesDarkenAlongTheTopAndLeftBands) {
  const TColor grey = RGB(100, 100, 100);
  TBitmap bmp = MakeBitmap(30, 30, [=](int, int) { return grey; });
  ShadePanelEdges(bmp, 5, 4, 25, 28);
  struct Case {
    int x, y, lowered;
  };
  const Case cases[] = {
      {5, 4, 80}, {6, 4, 80}, {20, 4, 80}, {20, 5, 72}, {20, 14, 0}, {5, 20, 80}, {6, 20, 72}, {15, 20, 0}, {8, 7, 56},
      {9, 7, 56}, {7, 8, 64}, {24, 4, 80}, {25, 4, 0},  {5, 28, 0},  {4, 10, 0},  {10, 3, 0},  {5, 27, 80},
  };
  for (const Case& c : cases) EXPECT_EQ(GetRValue(PixelAt(bmp, c.x, c.y)), 100 - c.lowered) << c.x << "," << c.y;
  // Channels stop at 0; a rectangle beyond the picture is clipped.
  TBitmap dark = MakeBitmap(6, 4, [](int, int) { return RGB(30, 30, 30); });
  ShadePanelEdges(dark, -3, -2, 40, 40);
  EXPECT_EQ(PixelAt(dark, 5, 0), RGB(0, 0, 0));  // dy 2: 64
  EXPECT_EQ(PixelAt(dark, 5, 3), RGB(0, 0, 0));  // dy 5: 40
  EXPECT_EQ(GetRValue(PixelAt(dark, 0, 0)), 0);
}

TEST(Frames, InnerEdgeShadingFitsPicturesSmallerThanItsCorner) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{4, 3}, std::pair{12, 5}, std::pair{30, 30}}) {
    TBitmap bmp = MakeBitmap(w, h, [](int, int) { return RGB(200, 200, 200); });
    ShadeInnerEdges(bmp);
    EXPECT_EQ(bmp.Width(), w);
    EXPECT_EQ(GetRValue(PixelAt(bmp, 0, 0)), 120) << w << " x " << h;  // corner pixels are left by the blur
    if (w > 11 && h > 11) {
      EXPECT_EQ(GetRValue(PixelAt(bmp, w - 1, h - 1)), 200);
    }
  }
  // The 10 x 10 corner is softened, the rest of the shading left as it is.
  TBitmap bmp = MakeBitmap(30, 30, [](int, int) { return RGB(200, 200, 200); });
  ShadeInnerEdges(bmp);
  TBitmap shaded = MakeBitmap(30, 30, [](int, int) { return RGB(200, 200, 200); });
  ShadePanelEdges(shaded, 0, 0, 30, 30);
  EXPECT_EQ(GetRValue(PixelAt(shaded, 5, 4)), 152);
  EXPECT_EQ(GetRValue(PixelAt(bmp, 5, 4)), 151);
  EXPECT_EQ(PixelAt(bmp, 15, 4), PixelAt(shaded, 15, 4));
}

TEST(Frames, StrokeBandsTakeTheStrokesOutsideAndFadeInward) {
  const TColor picture = RGB(200, 200, 200), stroke = RGB(0, 0, 0);
  struct Case {
    FrameBand band;
    int thickness;
    int w, h;
    // Value of the picture's grey at distance i from the outer edge.
    std::vector<int> fromEdge;
  };
  // Thickness 10: the outer 7 rows of the top band are strokes (i <= 6),
  // then 5 % of the picture per step of d = i - 5; the bottom band keeps
  // strokes for i > 5, i counting from the inner side.
  const Case cases[] = {
      {FrameBand::Top, 10, 12, 30, {0, 0, 0, 0, 0, 0, 0, 20, 30, 40, 200}},
      {FrameBand::Left, 10, 30, 12, {0, 0, 0, 0, 0, 0, 0, 20, 30, 40, 200}},
      {FrameBand::Bottom, 10, 12, 30, {0, 0, 0, 0, 0, 10, 20, 30, 40, 50, 200}},
      {FrameBand::Right, 10, 30, 12, {0, 0, 0, 0, 0, 10, 20, 30, 40, 50, 200}},
      // Wider bands: the fade is 20 pixels long.
      {FrameBand::Top, 60, 10, 100, {0, 0}},
      // A picture smaller than the band: clipped, counted from the outer edge.
      {FrameBand::Top, 10, 8, 6, {0, 0, 0, 0, 0, 0}},
      {FrameBand::Bottom, 10, 8, 6, {0, 0, 0, 0, 0, 10}},
      {FrameBand::Right, 10, 3, 4, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    TBitmap bmp = MakeBitmap(c.w, c.h, [=](int, int) { return picture; });
    const TRect r = FrameBandRect(bmp, c.band, c.thickness);
    const TBitmap strokes = MakeBitmap(r.Width(), r.Height(), [=](int, int) { return stroke; });
    BlendFrameBand(bmp, strokes, c.band, c.thickness);
    for (size_t i = 0; i < c.fromEdge.size(); ++i) {
      int x = c.w / 2, y = c.h / 2;
      const int k = static_cast<int>(i);
      switch (c.band) {
        case FrameBand::Top: y = k; break;
        case FrameBand::Bottom: y = c.h - 1 - k; break;
        case FrameBand::Left: x = k; break;
        case FrameBand::Right: x = c.w - 1 - k; break;
      }
      EXPECT_EQ(GetRValue(PixelAt(bmp, x, y)), c.fromEdge[i])
          << "band " << static_cast<int>(c.band) << " thickness " << c.thickness << " on " << c.w << " x " << c.h
          << ", " << i << " from the edge";
    }
  }
  // The 60 band: strokes to i = 31, then d = 2..20, then the picture.
  TBitmap bmp = MakeBitmap(10, 100, [=](int, int) { return picture; });
  const TRect r = FrameBandRect(bmp, FrameBand::Top, 60);
  BlendFrameBand(bmp, MakeBitmap(r.Width(), r.Height(), [=](int, int) { return stroke; }), FrameBand::Top, 60);
  EXPECT_EQ(GetRValue(PixelAt(bmp, 3, 31)), 0);
  EXPECT_EQ(GetRValue(PixelAt(bmp, 3, 32)), 20);
  EXPECT_EQ(GetRValue(PixelAt(bmp, 3, 50)), 200);
  EXPECT_EQ(GetRValue(PixelAt(bmp, 3, 51)), 200);
}
