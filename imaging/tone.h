#pragma once
// Per-pixel tone operations on pf24bit pictures; each new value depends on
// its own pixel alone. Percentages are plain integers (not limited to
// -100..100); results clamp to 0..255.
#include <array>
#include <cstdint>

#include "imaging/render_context.h"

// The negative: every channel becomes 255 minus itself.
void InvertBitmap(TBitmap& bmp);

// Percent > 0 lightens towards white: c + (255 - c) * percent div 100;
// percent <= 0 darkens towards black: c + percent * c div 100.
// Converts the picture to pf24bit first.
void ChangeBrightness(TBitmap& bmp, int percent);

// Each channel moves from the pixel's grey (R + G + B) div 3 by percent:
// c + (c - grey) * percent div 100. Lets the event loop run after each row
// while the panel is hidden and stops after the row in which StopRequested
// is seen: the rows done so far are changed, the rest are not.
void ChangeSaturation(RenderContext& ctx, TBitmap& bmp, int percent);

// As ChangeSaturation around the fixed `level`; never stops early.
void ChangeContrastAround(TBitmap& bmp, int level, int percent);
// What ChangeContrastAround makes of each channel value 0..255.
std::array<uint8_t, 256> ContrastAroundTable(int level, int percent);

// Raises saturation and luminance (0..240 model) of every pixel of `src`
// into `dst`: S > 10 becomes ((255 - S) div 7 + 100) * S div 100, L > 10
// becomes ((255 - L) div 28 + 100) * L div 100, both capped at 240; hue is
// kept. `dst` must be at least as large as `src`; they may be one bitmap.
void BoostSaturationAndLight(const TBitmap& src, TBitmap& dst);

// The lanes the brightness and contrast tables take: the widest the
// processor has, at most thirty-two bytes, or eight bytes a load. For tests,
// which check every width.
enum class TableLanes { Widest, UpTo32, Eight };
void UseTableLanes(TableLanes lanes);

// The lanes the saturation and light boost takes: eight pixels at a time
// where the processor has AVX2, or one at a time behind a cache of recent
// colours. For tests, which check both.
enum class BoostLanes { Widest, One };
void UseBoostLanes(BoostLanes lanes);
