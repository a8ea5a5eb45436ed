#include "effects/registry.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/errors.h"

// One line per effect; the descriptor lives in the effect's own file.
#define AM_EFFECTS(X)       \
  X(PencilSketch1Effect)    \
  X(SobelSketchEffect)      \
  X(ColourSobelEffect)      \
  X(PenAndInk1Effect)       \
  X(Painting1Effect)        \
  X(Painting2Effect)        \
  X(Painting3Effect)        \
  X(Painting4Effect)        \
  X(Painting5Effect)        \
  X(Painting6Effect)        \
  X(PixelationEffect)       \
  X(ColouredDotsEffect)     \
  X(VivifyEffect)           \
  X(MergeEffect)            \
  X(FrameTextureTextEffect) \
  X(Painting7Effect)        \
  X(OilPastelEffect)        \
  X(Cartoon1Effect)         \
  X(Cartoon2Effect)         \
  X(VintagePhotoEffect)     \
  X(Painting8Effect)        \
  X(PenAndInk2Effect)       \
  X(EmergenceEffect)        \
  X(PencilSketch4Effect)    \
  X(PencilSketch5Effect)    \
  X(Emergence2Effect)       \
  X(HalftoneEffect)         \
  X(Painting9Effect)        \
  X(Painting10Effect)

#define AM_DECLARE(name) extern const EffectDescriptor name;
#define AM_ADDRESS(name) &name,
AM_EFFECTS(AM_DECLARE)

namespace {

const EffectDescriptor* const kListed[] = {AM_EFFECTS(AM_ADDRESS)};

// The listed descriptors by number, checked once: the numbers run 0..N-1
// without a gap or a twin.
const std::vector<const EffectDescriptor*>& ByNumber() {
  static const std::vector<const EffectDescriptor*> table = [] {
    constexpr int n = static_cast<int>(std::size(kListed));
    std::vector<const EffectDescriptor*> t(n, nullptr);
    for (const EffectDescriptor* d : kListed) {
      if (d->Number < 0 || d->Number >= n || t[d->Number])
        throw std::logic_error("effect registry: number " + std::to_string(d->Number) + " (" + d->ListText +
                          ") is outside 0.." + std::to_string(n - 1) + " or listed twice");
      t[d->Number] = d;
    }
    return t;
  }();
  return table;
}

}  // namespace

std::span<const EffectDescriptor* const> AllEffects() { return ByNumber(); }

int EffectCount() { return static_cast<int>(ByNumber().size()); }

bool ValidEffect(int effect) { return effect >= 0 && effect < EffectCount(); }

const EffectDescriptor& EffectByNumber(int effect) {
  if (!ValidEffect(effect)) throw ERangeError("EffectByNumber: no effect " + std::to_string(effect));
  return *ByNumber()[effect];
}

const EffectDescriptor* EffectOnRow(int row) {
  for (const EffectDescriptor* d : ByNumber())
    if (d->ListRow == row) return d;
  return nullptr;
}

FullSizeOutcome RunFullSizeEffect(RenderContext& ctx, int effect) { return EffectByNumber(effect).FullSize(ctx); }

void RunBrushEffect(RenderContext& ctx, int effect, TBitmap& src, TBitmap& dst) {
  const EffectDescriptor& d = EffectByNumber(effect);
  if (!d.Brush) throw ERangeError(std::string("RunBrushEffect: ") + d.ListText + " has no brush rendering");
  d.Brush(ctx, src, dst);
}
