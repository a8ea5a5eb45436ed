/*
 * Converts colours between RGB and hue, luminance and saturation in integer arithmetic. The way in
 * takes the largest and smallest channel, leaves early for greys and hands scaled distances to
 * HueFromDeltas. The way back derives two bounds from luminance and saturation, then reads the
 * three channels off one hue ramp, a third of the circle apart.
 */
#include "platform/graphics/hls.h"

#include <algorithm>

void ColorRGBToHLS(TColor rgb, int& hue, int& luminance, int& saturation) {
  const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  const int cmax = std::max({r, g, b});
  const int cmin = std::min({r, g, b});
  luminance = ((cmax + cmin) * HLSMAX + RGBMAX) / (2 * RGBMAX);
  if (cmax == cmin) {
    saturation = 0;
    hue = HLS_UNDEFINED_HUE;
    return;
  }
  const int sum = cmax + cmin;
  const int delta = cmax - cmin;
  // Neither divisor can be zero: sum is 0 only for black and 510 only for white, and both returned
  // above as greys.
  if (luminance <= HLSMAX / 2)
    saturation = (delta * HLSMAX + sum / 2) / sum;
  else
    saturation = (delta * HLSMAX + (2 * RGBMAX - sum) / 2) / (2 * RGBMAX - sum);
  const int rdelta = ((cmax - r) * (HLSMAX / 6) + delta / 2) / delta;
  const int gdelta = ((cmax - g) * (HLSMAX / 6) + delta / 2) / delta;
  const int bdelta = ((cmax - b) * (HLSMAX / 6) + delta / 2) / delta;
  hue = HueFromDeltas(r, g, cmax, rdelta, gdelta, bdelta);
}

// One channel from the hue ramp of sixths between the two magic values.
static int HueToRGB(int n1, int n2, int hue) {
  // One correction is enough for a hue of 0..240 shifted by at most 80.
  if (hue < 0) hue += HLSMAX;
  if (hue > HLSMAX) hue -= HLSMAX;
  if (hue < HLSMAX / 6) return n1 + ((n2 - n1) * hue + HLSMAX / 12) / (HLSMAX / 6);
  if (hue < HLSMAX / 2) return n2;
  if (hue < HLSMAX * 2 / 3) return n1 + ((n2 - n1) * (HLSMAX * 2 / 3 - hue) + HLSMAX / 12) / (HLSMAX / 6);
  return n1;
}

static int ClampByte(int v) { return std::clamp(v, 0, 255); }

TColor ColorHLSToRGB(int hue, int luminance, int saturation) {
  if (saturation == 0) {
    const int v = ClampByte(luminance * RGBMAX / HLSMAX);
    return RGB(v, v, v);
  }
  int magic2;
  if (luminance <= HLSMAX / 2)
    magic2 = (luminance * (HLSMAX + saturation) + HLSMAX / 2) / HLSMAX;
  else
    magic2 = luminance + saturation - (luminance * saturation + HLSMAX / 2) / HLSMAX;
  // Pure red (hue 0, luminance 120, saturation 240) gives magic2 240 and magic1 0, hence channels
  // 255, 0, 0.
  const int magic1 = 2 * luminance - magic2;
  const int r = (HueToRGB(magic1, magic2, hue + HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
  const int g = (HueToRGB(magic1, magic2, hue) * RGBMAX + HLSMAX / 2) / HLSMAX;
  const int b = (HueToRGB(magic1, magic2, hue - HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
  return RGB(ClampByte(r), ClampByte(g), ClampByte(b));
}
