/*
 * Checks the operations that invert a picture or change its brightness, saturation, contrast and
 * luminance, first on small pictures with worked values, then pixel for pixel against the
 * reference forms in namespace plain on photographs. The operations edit the bitmap they are
 * given; BoostSaturationAndLight takes a source and a destination, which may be the same bitmap.
 * ChangeSaturation also takes a render context, through which the tests count event handling and
 * raise a stop between rows. The comparison runs repeat under several thread counts and, where an
 * operation has them, several lane widths, and the result must not depend on either.
 */
#include "imaging/tone.h"

#include <gtest/gtest.h>

#include "imaging/basic_context.h"
#include "platform/core/errors.h"
#include "platform/graphics/hls.h"
#include "tests/imaging/reference/plain_forms.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

// With the same colour everywhere, one or two corner pixels are enough to show a wrong value or a
// row or column left out.
TBitmap Uniform(int w, int h, TColor c) {
  TBitmap b(w, h);
  b.Fill(c);
  return b;
}

TColor Channels(int r, int g, int b) { return RGB(r, g, b); }

}  // namespace

TEST(InvertBitmap, ComplementsEveryChannelAndTwiceGivesThePictureBack) {
  // Pixel (2, 1) starts as (200, 200, 7), so its complement is (55, 55, 248); pixel (0, 0) starts
  // as (0, 0, 7). Three different channel patterns would also show a swapped channel.
  TBitmap b = MakeBitmap(3, 2, [](int x, int y) { return RGB(x * 100, y * 200, 7); });
  InvertBitmap(b);
  EXPECT_EQ(PixelAt(b, 2, 1), RGB(55, 55, 248));
  EXPECT_EQ(PixelAt(b, 0, 0), RGB(255, 255, 248));
  for (const auto& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    // The inversion works in place, so it runs on a copy and the loaded photograph stays as the
    // yardstick.
    TBitmap twice(photo);
    InvertBitmap(twice);
    InvertBitmap(twice);
    EXPECT_TRUE(twice.SamePixels(photo)) << name;
  }
}

TEST(ChangeBrightness, WorkedValues) {
  // The values fit a move by percent of the distance to 255 when brightening, or to 0 when
  // darkening, with the step cut toward zero. 50 on 100 adds 155 * 50 div 100 = 77, giving 177;
  // -50 on 3 takes off 1, giving 2; -1 on 99 takes off 0. Beyond 100 percent the result is
  // clamped: 1000 on 1 ends at 255 and -1000 on 200 at 0.
  const struct {
    int percent, in, out;
  } cases[] = {
      {100, 0, 255},   {100, 137, 255}, {-100, 255, 0}, {-100, 9, 0},    {50, 100, 177}, {-50, 3, 2},
      {-50, 255, 128}, {0, 77, 77},     {1000, 1, 255}, {-1000, 200, 0}, {1, 0, 2},      {-1, 99, 99},
  };
  for (const auto& c : cases) {
    TBitmap b = Uniform(2, 2, RGB(c.in, c.in, c.in));
    ChangeBrightness(b, c.percent);
    EXPECT_EQ(PixelAt(b, 1, 1), RGB(c.out, c.out, c.out)) << c.percent << " on " << c.in;
  }
}

TEST(ChangeBrightness, MakesThePicture24Bit) {
  // Brightness accepts a 32-bit picture and converts it. Saturation and contrast refuse the same
  // format, as the last test of this file expects.
  TBitmap b(3, 3, pf32bit);
  b.Fill(RGB(100, 100, 100));
  ChangeBrightness(b, 50);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(PixelAt(b, 2, 2), RGB(177, 177, 177));
}

TEST(ChangeSaturation, WorkedValues) {
  // Each channel moves away from the grey (r + g + b) div 3, or toward it for a negative percent.
  // For 50 on (150, 100, 50) the grey is 100, so red gains 25 and blue loses 25. A colour that is
  // already grey has no distance to scale, so even 300 percent leaves it unchanged.
  const struct {
    int percent;
    TColor in, out;
  } cases[] = {
      {-100, Channels(200, 100, 0), Channels(100, 100, 100)},
      {50, Channels(150, 100, 50), Channels(175, 100, 25)},
      {50, Channels(200, 100, 0), Channels(250, 100, 0)},  // blue clamped from -50
      {100, Channels(90, 60, 30), Channels(120, 60, 0)},
      {-50, Channels(10, 0, 2), Channels(7, 2, 3)},  // grey 4: 10 - 3, 0 + 2, 2 + 1
      {300, Channels(80, 80, 80), Channels(80, 80, 80)},
      {-300, Channels(0, 0, 0), Channels(0, 0, 0)},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx;
    TBitmap b = Uniform(3, 2, c.in);
    ChangeSaturation(ctx, b, c.percent);
    // The last row and the last column are written too.
    EXPECT_EQ(PixelAt(b, 2, 1), c.out) << c.percent;
    EXPECT_EQ(PixelAt(b, 0, 0), c.out) << c.percent;
  }
}

TEST(ChangeSaturation, LetsEventsRunPerRowWhileThePanelIsHidden) {
  BasicRenderContext hidden;
  TBitmap b = Uniform(4, 5, RGB(200, 100, 0));
  ChangeSaturation(hidden, b, -100);
  // One call for each of the five rows.
  EXPECT_EQ(hidden.processMessagesCalls, 5);

  BasicRenderContext shown;
  shown.panelVisible = true;
  // The bitmap is already grey from the first call, which does no harm here because this half
  // looks at the number of calls alone.
  ChangeSaturation(shown, b, -100);
  EXPECT_EQ(shown.processMessagesCalls, 0);
}

TEST(ChangeSaturation, StopKeepsTheRowsNotYetReached) {
  for (const bool panel : {false, true}) {
    BasicRenderContext ctx;
    ctx.panelVisible = panel;
    // The stop is set before the call, yet row 0 must still come out grey: the request takes
    // effect after a row is finished, not before the first one. This holds with the panel hidden
    // or shown, although events run in the hidden case alone.
    ctx.stopRequested = true;
    TBitmap b = Uniform(3, 3, RGB(200, 100, 0));
    ChangeSaturation(ctx, b, -100);
    EXPECT_EQ(PixelAt(b, 2, 0), RGB(100, 100, 100)) << panel;
    EXPECT_EQ(PixelAt(b, 0, 1), RGB(200, 100, 0)) << panel;
    EXPECT_EQ(PixelAt(b, 2, 2), RGB(200, 100, 0)) << panel;
  }
  // A stop arriving while events run after the second row.
  BasicRenderContext ctx;
  // The counter already includes the current call when this handler runs, so 2 means that rows 0
  // and 1 are done. The assignment also writes false at other counts, so the stop lasts because
  // the loop ends on it.
  ctx.onProcessMessages = [&] { ctx.stopRequested = ctx.processMessagesCalls == 2; };
  TBitmap b = Uniform(2, 4, RGB(200, 100, 0));
  ChangeSaturation(ctx, b, -100);
  EXPECT_EQ(PixelAt(b, 1, 1), RGB(100, 100, 100));
  EXPECT_EQ(PixelAt(b, 1, 2), RGB(200, 100, 0));
}

TEST(ChangeSaturation, StopOnManyThreadsKeepsTheRowsNotYetReached) {
  const TBitmap photo = LoadPhoto("astronaut.png");
  TBitmap changed = photo;
  // The reference changes the whole picture without a stop; the rows up to the stop are compared
  // with it and the later ones with the untouched photograph.
  plain::ChangeSaturation(changed, 60);
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    BasicRenderContext ctx;
    // The stop arrives while events run after row 300.
    ctx.onProcessMessages = [&] { ctx.stopRequested = ctx.processMessagesCalls == 301; };
    TBitmap b = photo;
    ChangeSaturation(ctx, b, 60);
    // Rows 0 to 300 make 301 calls. A larger count would mean that events kept running after the
    // stop, whatever the number of threads.
    EXPECT_EQ(ctx.processMessagesCalls, 301);
    for (int y = 0; y < b.Height(); ++y) {
      const TBitmap& want = y <= 300 ? changed : photo;
      // ASSERT ends the test at the first wrong row, so one early mistake does not print a message
      // for each row below it.
      ASSERT_TRUE(std::equal(b.ScanLine(y), b.ScanLine(y) + b.RowBytes(), want.ScanLine(y)))
          << "row " << y << ", " << threads << " threads";
    }
  }
}

TEST(ChangeContrastAround, WorkedValues) {
  // The values fit in + (in - level) * percent div 100, cut toward zero and clamped to 0..255.
  // With level 127 and 10 percent, 27 loses 10 and gives 17, while 250 gains 12 and is clamped to
  // 255. At -100 percent the channel lands on the level itself. A level above 255 is accepted: 255
  // around 300 loses 45 * 10 div 100 = 4, giving 251.
  const struct {
    int level, percent, in, out;
  } cases[] = {
      {127, 10, 27, 17}, {127, 10, 250, 255}, {127, 10, 127, 127}, {127, -100, 0, 127},
      {0, 50, 100, 150}, {300, 10, 255, 251}, {127, 10, 126, 126},  // -10 div 100 is 0
  };
  for (const auto& c : cases) {
    TBitmap b = Uniform(2, 3, RGB(c.in, 0, c.in));
    ChangeContrastAround(b, c.level, c.percent);
    EXPECT_EQ(GetRValue(PixelAt(b, 1, 2)), c.out) << c.level << " " << c.percent << " " << c.in;
    EXPECT_EQ(GetBValue(PixelAt(b, 0, 0)), c.out);
  }
}

// Finds a colour with the given luminance and saturation among those whose
// green and blue are equal (they reach every pair the model produces).
static bool ColourWith(int luminance, int saturation, TColor& colour, int& hue) {
  // Keeping lo below hi leaves out the greys, which have no defined hue. The first match in scan
  // order is taken, and its hue is handed back because the expected colour is rebuilt from it.
  for (int hi = 0; hi < 256; ++hi)
    for (int lo = 0; lo < hi; ++lo) {
      int h, l, s;
      ColorRGBToHLS(RGB(hi, lo, lo), h, l, s);
      if (l == luminance && s == saturation) {
        colour = RGB(hi, lo, lo);
        hue = h;
        return true;
      }
    }
  // Without a match the two outputs are left unset, so the caller has to test the result before
  // using them.
  return false;
}

TEST(BoostSaturationAndLight, WorkedValues) {
  // Saturation fits ((255 - S) div 7 + 100) * S div 100, capped at 240: 100 becomes 122 * 100 div
  // 100 = 122, and 240 would become 244 but stays 240. A saturation of 10 is left as it is, while
  // 11 is raised to 14, so the pair marks the edge of that exception. Luminance follows the same
  // pattern with div 28, as 100 becoming 105 shows.
  const struct {
    int l, s, boostedL, boostedS;
  } cases[] = {
      {100, 100, 105, 122}, {200, 200, 202, 214}, {100, 240, 105, 240}, {239, 240, 239, 240},
      {10, 103, 10, 124},   {100, 10, 105, 10},   {101, 11, 106, 14},
  };
  for (const auto& c : cases) {
    TColor colour;
    int hue;
    ASSERT_TRUE(ColourWith(c.l, c.s, colour, hue)) << c.l << " " << c.s;
    TBitmap b = Uniform(2, 2, colour);
    BoostSaturationAndLight(b, b);
    // The expected colour uses the original hue, so a boost that shifted the hue would fail here
    // as well.
    EXPECT_EQ(PixelAt(b, 1, 1), ColorHLSToRGB(hue, c.boostedL, c.boostedS)) << c.l << " " << c.s;
  }
}

TEST(BoostSaturationAndLight, GreysChangeLuminanceOnlyAndBlackStaysBlack) {
  TBitmap b = MakeBitmap(3, 1, [](int x, int) { return RGB(x * 100, x * 100, x * 100); });
  TBitmap out(4, 2);
  out.Fill(clRed);
  BoostSaturationAndLight(b, out);
  EXPECT_EQ(PixelAt(out, 0, 0), RGB(0, 0, 0));
  // 100: L 94 becomes (161 div 28 + 100) * 94 div 100 = 98, shown as 104.
  EXPECT_EQ(PixelAt(out, 1, 0), RGB(104, 104, 104));
  // 200: L 188 becomes (67 div 28 + 100) * 188 div 100 = 191.
  EXPECT_EQ(PixelAt(out, 2, 0), ColorHLSToRGB(HLS_UNDEFINED_HUE, 191, 0));
  // What lies beyond the source is left alone.
  EXPECT_EQ(PixelAt(out, 3, 1), clRed);
}

TEST(BoostSaturationAndLight, RefusesASmallerDestination) {
  TBitmap src(4, 4), dst(4, 3);
  dst.Fill(clBlue);
  EXPECT_THROW(BoostSaturationAndLight(src, dst), ERangeError);
  // The size is checked before anything is written: the first pixel must still be blue after the
  // exception.
  EXPECT_EQ(PixelAt(dst, 0, 0), clBlue);
}

TEST(BoostSaturationAndLight, AgreesWithThePlainFormOnColoursAndPhotographs) {
  // Every colour on a grid of steps of 3 (86 values a channel).
  TBitmap sweep = MakeBitmap(86 * 86, 86, [](int x, int y) { return RGB(x % 86 * 3, x / 86 * 3, y * 3); });
  std::vector<std::pair<std::string, TBitmap>> pictures{{"colour sweep", sweep}};
  for (const auto& name : SamplePhotoNames()) pictures.emplace_back(name, LoadPhoto(name));
  for (auto& [name, picture] : pictures) {
    TBitmap expected(picture);
    // Computed once for each picture, as the reference depends on neither the lane setting nor the
    // thread count.
    plain::BoostSaturationAndLight(expected, expected);
    for (const auto& [lanes, lanesName] :
         {std::pair{BoostLanes::Widest, " widest, "}, {BoostLanes::One, " one pixel, "}}) {
      UseBoostLanes(lanes);
      for (const int threads : TestThreadCounts()) {
        WorkerThreadsScope scope(threads);
        // One copy is changed in place and the other result goes to a separate bitmap, since
        // reading and writing the same rows could go wrong where two bitmaps do not.
        TBitmap fast(picture), apart(picture.Width(), picture.Height());
        BoostSaturationAndLight(fast, fast);
        BoostSaturationAndLight(picture, apart);
        EXPECT_TRUE(fast.SamePixels(expected)) << name << " in place," << lanesName << threads << " threads";
        EXPECT_TRUE(apart.SamePixels(expected)) << name << "," << lanesName << threads << " threads";
      }
    }
    // The lane choice outlives this test, unlike the thread count held by the scope object. EXPECT
    // rather than ASSERT in the loops lets this line be reached after a mismatch, so later tests
    // do not run on the one-pixel form.
    UseBoostLanes(BoostLanes::Widest);
  }
}

TEST(BoostSaturationAndLight, AgreesWithThePlainFormOnEveryColour) {
  // 2^24 colours in rows of 4096: the conversion's divisions by the
  // extremes meet every pair they can.
  TBitmap every = MakeBitmap(4096, 4096, [](int x, int y) { return static_cast<TColor>(y * 4096 + x); });
  TBitmap expected(every);
  plain::BoostSaturationAndLight(expected, expected);
  TBitmap fast(every.Width(), every.Height());
  BoostSaturationAndLight(every, fast);
  EXPECT_TRUE(fast.SamePixels(expected));
}

TEST(ToneOperations, AgreeWithThePlainFormsOnPhotographs) {
  // Every byte value, on rows that end inside a run of sixty-four bytes.
  std::vector<std::pair<std::string, TBitmap>> pictures{
      {"byte sweep", MakeBitmap(29, 3, [](int x, int y) {
         // A row holds 29 * 3 = 87 bytes, which is one run of 64 and 23 more. Each row continues
         // where the one before ended, so three rows give 261 consecutive values, enough to cover
         // all 256.
         return RGB((x * 3 + y * 87) & 255, (x * 3 + y * 87 + 1) & 255, (x * 3 + y * 87 + 2) & 255);
       })}};
  for (const auto& name : SamplePhotoNames()) pictures.emplace_back(name, LoadPhoto(name));
  for (const auto& [name, photo] : pictures) {
    for (const int percent : {-100, -37, 0, 45, 100, 250}) {
      TBitmap fast(photo), expected(photo), contrast(photo);
      plain::ChangeBrightness(expected, percent);
      plain::ChangeContrastAround(contrast, 127, percent);
      for (const auto& [lanes, lanesName] : {std::pair{TableLanes::Widest, " widest, "},
                                             {TableLanes::UpTo32, " 32 bytes, "},
                                             {TableLanes::Eight, " 8 bytes, "}}) {
        UseTableLanes(lanes);
        for (const int threads : TestThreadCounts()) {
          WorkerThreadsScope scope(threads);
          const std::string form = lanesName + std::to_string(threads) + " threads";
          // The operation before has changed this bitmap, so each run has to start again from the
          // photograph.
          fast = photo;
          ChangeBrightness(fast, percent);
          EXPECT_TRUE(fast.SamePixels(expected)) << "brightness " << percent << " " << name << form;
          fast = photo;
          ChangeContrastAround(fast, 127, percent);
          EXPECT_TRUE(fast.SamePixels(contrast)) << "contrast " << percent << " " << name << form;
        }
      }
      UseTableLanes(TableLanes::Widest);

      // The brightness reference is no longer needed at this point, so its bitmap is reused;
      // moving this above the lane loop would break the comparisons there.
      expected = photo;
      plain::ChangeSaturation(expected, percent);
      for (const int threads : TestThreadCounts()) {
        WorkerThreadsScope scope(threads);
        BasicRenderContext ctx;
        fast = photo;
        ChangeSaturation(ctx, fast, percent);
        EXPECT_TRUE(fast.SamePixels(expected))
            << "saturation " << percent << " " << name << ", " << threads << " threads";
        // One call per row, however many threads share the work.
        EXPECT_EQ(ctx.processMessagesCalls, photo.Height());
      }
    }
  }
}

TEST(ToneOperations, RefuseOversizedAndNon24BitPictures) {
  TBitmap wide(32769, 1);
  EXPECT_THROW(InvertBitmap(wide), ERangeError);
  // The width alone is too large in the first picture and the height alone in this one, so the two
  // limits are tested apart.
  TBitmap tall(1, 15002);
  EXPECT_THROW(ChangeBrightness(tall, 10), ERangeError);
  TBitmap alpha(2, 2, pf32bit);
  BasicRenderContext ctx;
  EXPECT_THROW(ChangeSaturation(ctx, alpha, 10), EInvalidGraphic);
  EXPECT_THROW(ChangeContrastAround(alpha, 127, 10), EInvalidGraphic);
  // EXPECT_THROW cannot look at the text, so the exception is caught by hand: its message has to
  // name the operation that refused the picture. FAIL covers the case where nothing is thrown.
  try {
    InvertBitmap(alpha);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("InvertBitmap"), std::string::npos);
  }
}
