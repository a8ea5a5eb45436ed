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
