#pragma once
// The 0..240 hue-luminance-saturation model. Effects that shift hue or
// luminance are defined on exactly this integer arithmetic.
#include "platform/graphics/color.h"

constexpr int HLSMAX = 240;
constexpr int RGBMAX = 255;
constexpr int HLS_UNDEFINED_HUE = HLSMAX * 2 / 3;  // 160

void ColorRGBToHLS(TColor rgb, int& hue, int& luminance, int& saturation);
// Each channel clamps to 0..255; luminance may exceed 240.
TColor ColorHLSToRGB(int hue, int luminance, int saturation);

// The hue from the channel with the maximum and each channel's scaled
// distance from it, wrapped into 0..HLSMAX. Shared with table-driven callers
// that compute the deltas their own way.
inline int HueFromDeltas(int r, int g, int cmax, int rdelta, int gdelta, int bdelta) {
  int hue;
  if (r == cmax)
    hue = bdelta - gdelta;
  else if (g == cmax)
    hue = HLSMAX / 3 + rdelta - bdelta;
  else
    hue = 2 * HLSMAX / 3 + gdelta - rdelta;
  if (hue < 0) hue += HLSMAX;
  if (hue > HLSMAX) hue -= HLSMAX;
  return hue;
}
