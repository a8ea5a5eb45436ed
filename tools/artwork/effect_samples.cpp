// The sample pictures of the effect list: the bundled photograph rendered
// by each effect at its default values, 195 x 195, in list order. The
// renderers read their built-in pictures as drawn here, not from files, so
// the samples follow the drawing code.
#include <algorithm>
#include <map>
#include <memory>

#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/angle_table.h"
#include "imaging/basic_context.h"
#include "imaging/local_contrast.h"
#include "imaging/paper_textures.h"
#include "imaging/resample.h"
#include "platform/core/random.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/canvas.h"
#include "tools/artwork/draw.h"

#ifndef AM_RESOURCE_DIR
#define AM_RESOURCE_DIR "resources"
#endif

namespace {

constexpr int kSide = 195;
constexpr int kColumns = 5;

class SampleContext : public BasicRenderContext {
 public:
  SampleContext() : BasicRenderContext("") {}
  TBitmap& Picture(Artwork id) override {
    auto& slot = pictures_[id];
    if (!slot) {
      if (id == Artwork::BrushImage) {
        slot = std::make_unique<TBitmap>(250, 250);
      } else if (id == Artwork::PaperTile) {
        slot = std::make_unique<TBitmap>(256, 256);
        ExtractTile(Picture(Artwork::PaperTextures), *slot, 256, 256, 0, 0);
      } else {
        slot = std::make_unique<TBitmap>(DrawArtwork(id));
      }
    }
    return *slot;
  }

 private:
  std::map<Artwork, std::unique_ptr<TBitmap>> pictures_;
};

// The middle square of the photograph at the sample's size.
TBitmap SamplePhoto() {
  const TBitmap photo = LoadPicture(std::string(AM_RESOURCE_DIR) + "/samples/cat.png");
  const int side = std::min(photo.Width(), photo.Height());
  TBitmap square(side, side);
  square.Canvas().CopyRect(Bounds(0, 0, side, side), const_cast<TBitmap&>(photo).Canvas(),
                           Bounds((photo.Width() - side) / 2, (photo.Height() - side) / 2, side, side));
  TBitmap sample(kSide, kSide);
  ResampleBilinear16(square, sample);
  return sample;
}

TBitmap Render(SampleContext& ctx, const EffectDescriptor& effect, const TBitmap& photo, const TBitmap& result) {
  ChooseEffect(ctx, effect);
  ctx.paperTexture = effect.Sample.PaperTexture;
  ctx.textureStrengthIndex = 1;
  ctx.source = photo;
  ctx.result = result;
  ctx.busy = true;
  ctx.stopRequested = false;
  ComputeAverageColour(ctx, ctx.source);
  RandSeed = 1;
  effect.FullSize(ctx);
  // Some chains leave the result at another size (a rotation's bounds).
  if (ctx.result.Width() == kSide && ctx.result.Height() == kSide) return ctx.result;
  TBitmap fitted(kSide, kSide);
  ResampleBilinear16(ctx.result, fitted);
  return fitted;
}

}  // namespace

TBitmap DrawEffectSamples() {
  SampleContext ctx;
  FillAngleTable();
  LoadPaperTextures(ctx);
  const TBitmap photo = SamplePhoto();
  std::vector<TBitmap> byEffect(EffectCount());
  // A sample drawn onto another's comes after all the others.
  for (const EffectDescriptor* effect : AllEffects())
    if (!effect->Sample.Over) byEffect[effect->Number] = Render(ctx, *effect, photo, photo);
  for (const EffectDescriptor* effect : AllEffects())
    if (effect->Sample.Over)
      byEffect[effect->Number] = Render(ctx, *effect, photo, byEffect[effect->Sample.Over->Number]);
  // Cells in list order.
  std::vector<int> order;
  for (int row = 0; row < EffectListRowCount(); ++row)
    if (const EffectDescriptor* effect = EffectOnRow(row)) order.push_back(effect->Number);
  const int samples = static_cast<int>(order.size());
  const int rows = (samples + kColumns - 1) / kColumns;
  TBitmap strip(kColumns * kSide, rows * kSide);
  strip.Fill(clBlack);
  for (int i = 0; i < samples; ++i) strip.Canvas().Draw(i % kColumns * kSide, i / kColumns * kSide, byEffect[order[i]]);
  return strip;
}
