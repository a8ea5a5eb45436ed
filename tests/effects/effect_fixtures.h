#pragma once
// Small fixtures the renderer tests share.
#include <algorithm>
#include <array>
#include <string>

#include "imaging/basic_context.h"
#include "tests/support/photos.h"

// A context with the effect chosen and the five sliders set (slot 2 ranges
// up to 100, as on the panel).
inline BasicRenderContext EffectContext(int effect, const int (&values)[5]) {
  BasicRenderContext ctx;
  ctx.currentEffect = effect;
  ctx.sliderMax[2] = 100;
  ctx.LoadSliders(values);
  return ctx;
}
inline BasicRenderContext EffectContext(int effect, const std::array<int, 5>& values) {
  int v[5];
  std::copy(values.begin(), values.end(), v);
  return EffectContext(effect, v);
}

inline TBitmap Uniform(int w, int h, TColor c) {
  return MakeBitmap(w, h, [c](int, int) { return c; });
}

// The w x h part of a sample photograph from (x0, y0), its last column and
// row repeated where the part runs past them.
inline TBitmap PhotoCrop(const TBitmap& photo, int x0, int y0, int w, int h) {
  return MakeBitmap(w, h, [&](int x, int y) {
    return PixelAt(photo, std::min(x0 + x, photo.Width() - 1), std::min(y0 + y, photo.Height() - 1));
  });
}
inline TBitmap PhotoCrop(const std::string& name, int x0, int y0, int w, int h) {
  return PhotoCrop(LoadPhoto(name), x0, y0, w, h);
}
