#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/photos.h"

namespace {

bool AllBytes(const TBitmap& b, uint8_t v) {
  return std::all_of(b.Bits(), b.Bits() + b.RowBytes() * b.Height(), [v](uint8_t x) { return x == v; });
}

}  // namespace

// Whole pictures take another path for their memory (large pages, filled
// and copied in slices on all cores) than small ones: both must behave alike.
TEST(TBitmapMemory, NewFilledCopiedAndResizedAlikeAtAnySize) {
  const struct {
    int w, h;
    TPixelFormat format;
  } cases[] = {{7, 5, pf24bit}, {1700, 1700, pf24bit}, {1500, 1500, pf32bit}, {4099, 1, pf24bit}};
  for (const auto& c : cases) {
    TBitmap b(c.w, c.h, c.format);
    EXPECT_TRUE(AllBytes(b, 255)) << c.w << " x " << c.h;
    b.Fill(RGB(10, 20, 30));
    EXPECT_EQ(PixelAt(b, c.w - 1, c.h - 1), RGB(10, 20, 30));
    EXPECT_EQ(PixelAt(b, c.w / 2, c.h / 2), RGB(10, 20, 30));
    if (c.format == pf32bit) {
      EXPECT_EQ(b.ScanLine(c.h - 1)[c.w * 4 - 1], 255);
    }

    TBitmap copy(b);
    EXPECT_TRUE(copy.SamePixels(b));
    copy.ScanLine(c.h - 1)[0] = 99;  // a copy owns its pixels
    EXPECT_EQ(PixelAt(b, 0, c.h - 1), RGB(10, 20, 30));

    TBitmap same(c.w, c.h, c.format), other(3, 3, c.format);
    same.Assign(copy);
    other.Assign(copy);
    EXPECT_TRUE(same.SamePixels(copy));
    EXPECT_TRUE(other.SamePixels(copy));

    b.SetSize(c.w + 1, c.h + 2);
    EXPECT_EQ(PixelAt(b, c.w - 1, c.h - 1), RGB(10, 20, 30));
    EXPECT_EQ(PixelAt(b, c.w, c.h + 1), RGB(255, 255, 255));
  }
}

// Pictures freed are kept for the next of their size (whole pictures, and
// the preview windows' and patches' sizes below them): what the next one
// shows must not depend on what the last one held.
TEST(TBitmapMemory, APictureInTheMemoryOfAFreedOneStartsAsANewOne) {
  const struct {
    int w, h;
    TPixelFormat format;
  } cases[] = {{2901, 2899, pf24bit}, {2003, 2001, pf32bit}, {801, 799, pf24bit}, {150, 149, pf32bit}};
  for (const auto& c : cases) {
    const uint8_t* freed;
    {
      TBitmap old(c.w, c.h, c.format);
      old.Fill(RGB(1, 2, 3));
      freed = old.Bits();
    }
    TBitmap b(c.w, c.h, c.format);
    EXPECT_EQ(b.Bits(), freed) << "the freed memory is taken again";
    EXPECT_TRUE(AllBytes(b, 255)) << c.w << " x " << c.h;

    b.Fill(RGB(4, 5, 6));
    const TBitmap source(b);
    b = TBitmap();  // freed again, then taken by a copy
    const TBitmap copy(source);
    EXPECT_TRUE(copy.SamePixels(source));

    TBitmap other(c.w + 7, c.h, c.format);  // another size while one is kept
    EXPECT_TRUE(AllBytes(other, 255));
    const TBitmap uncleared = TBitmap::Uncleared(c.w, c.h, c.format);
    EXPECT_EQ(uncleared.Width(), c.w);
    EXPECT_EQ(uncleared.Height(), c.h);
    EXPECT_EQ(uncleared.PixelFormat(), c.format);
  }
}
