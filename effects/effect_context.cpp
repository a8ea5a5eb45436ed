/*
 * Brings a bare render context to the state from which a full-size chain can start. ChooseEffect
 * comes first because it sets the slider limits; ApplyEffectOptions may then raise one slider to
 * its limit, and PrepareFullSizeRun supplies the pictures and the shared state outside the
 * context.
 */
#include "effects/effect_context.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "imaging/angle_table.h"
#include "imaging/artwork.h"
#include "imaging/local_contrast.h"
#include "platform/core/random.h"

void ChooseEffect(BasicRenderContext& ctx, const EffectDescriptor& effect, const int* values) {
  ctx.currentEffect = effect.Number;
  for (int s = 0; s < EffectSlots; ++s) {
    ctx.sliderMin[s] = effect.Ranges[s].Min;
    ctx.sliderMax[s] = effect.Ranges[s].Max;
  }
  ctx.pairMinSlot = effect.MinOfPair;
  ctx.pairMaxSlot = effect.MaxOfPair;
  // Loaded last, when the limits and the pair already belong to this effect.
  ctx.LoadSliders(values ? values : effect.Defaults.data());
}

void ApplyEffectOptions(BasicRenderContext& ctx, const EffectDescriptor& effect, const EffectOptions& options) {
  if (options.Max) {
    const int slot = effect.MaxSlot;
    // Without this check, slot -1 would index before the arrays.
    if (slot < 0) throw std::logic_error(std::string("ApplyEffectOptions: ") + effect.ListText + " has no MAX slot");
    ctx.sliders[slot] = ctx.sliderMax[slot];
    ctx.valueLabels[slot] = "MAX";
    ctx.maxMarked[slot] = true;
  }
  ctx.softenEdges = options.Soften;
  ctx.paperTexture = options.Texture;
  ctx.textureStrengthIndex = options.TextureStrength;
  ctx.useCustomBrush = options.CustomBrush;
  ctx.doubleBrushSize = options.DoubleSize;
  // With the texture off, TextureTile is ignored and no tile is selected.
  if (options.Texture) SelectPaperTexture(ctx.Artworks(), options.TextureTile);
}

void PrepareFullSizeRun(BasicRenderContext& ctx, TBitmap source, TBitmap result) {
  ctx.source = std::move(source);
  ctx.result = std::move(result);
  // The program measures the source's average colour whenever it records
  // a source picture; the local-contrast and ink routines read it.
  ComputeAverageColour(ctx, ctx.source);
  FillAngleTable();
  // The generator is global, so reseeding gives successive runs the same random sequence.
  RandSeed = 0;
}
