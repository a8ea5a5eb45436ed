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

// The whole pictures a run freed stay kept when the next asks for a size
// none of them fits, so its other pictures do not start on fresh pages;
// what is kept stays within the cap, the least recently freed going first,
// and a picture as large as the cap is asked of the system with nothing
// kept. The pictures are uncleared: their pages are never touched.
TEST(TBitmapMemory, FreedPicturesOfOtherSizesStayKeptWithinTheCap) {
  constexpr size_t MiB = size_t{1} << 20;
  const auto kept = [] { return KeptPictureBytes() / MiB; };
  {
    const TBitmap all = TBitmap::Uncleared(16384, 8192, pf32bit);  // the cap exactly
    EXPECT_EQ(kept(), 0u);
  }
  EXPECT_EQ(kept(), 512u);

  // A run's three sizes (8, 12 and 16 MiB), then a size none fits (20 MiB).
  const int rows[] = {1024, 1536, 2048};
  const uint8_t* freed[3];
  {
    const TBitmap a = TBitmap::Uncleared(2048, rows[0], pf32bit), b = TBitmap::Uncleared(2048, rows[1], pf32bit),
                  c = TBitmap::Uncleared(2048, rows[2], pf32bit);
    freed[0] = a.Bits(), freed[1] = b.Bits(), freed[2] = c.Bits();
  }
  EXPECT_EQ(kept(), 8u + 12 + 16) << "the cap-sized block went first";
  { const TBitmap other = TBitmap::Uncleared(2048, 2560, pf32bit); }
  EXPECT_EQ(kept(), 8u + 12 + 16 + 20);
  for (int i = 0; i < 3; ++i) {
    const TBitmap again = TBitmap::Uncleared(2048, rows[i], pf32bit);
    EXPECT_EQ(again.Bits(), freed[i]) << rows[i];
  }

  // 500 MiB freed on top: the oldest go back until the whole fits the cap.
  const uint8_t* large;
  {
    const TBitmap big = TBitmap::Uncleared(16384, 8000, pf32bit);
    large = big.Bits();
  }
  EXPECT_LE(KeptPictureBytes(), KeptPictureBytesAtMost);
  EXPECT_EQ(kept(), 500u);
  {
    const TBitmap again = TBitmap::Uncleared(16384, 8000, pf32bit);
    EXPECT_EQ(again.Bits(), large);
  }

  // Beyond the cap: nothing is kept while it lives, nor after.
  {
    const TBitmap huge = TBitmap::Uncleared(16384, 8704, pf32bit);
    EXPECT_EQ(kept(), 0u);
  }
  EXPECT_EQ(kept(), 0u);
}
