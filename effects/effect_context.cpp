#include "effects/effect_context.h"

void ChooseEffect(BasicRenderContext& ctx, const EffectDescriptor& effect, const int* values) {
  ctx.currentEffect = effect.Number;
  for (int s = 0; s < EffectSlots; ++s) {
    ctx.sliderMin[s] = effect.Ranges[s].Min;
    ctx.sliderMax[s] = effect.Ranges[s].Max;
  }
  ctx.pairMinSlot = effect.MinOfPair;
  ctx.pairMaxSlot = effect.MaxOfPair;
  ctx.LoadSliders(values ? values : effect.Defaults.data());
}
