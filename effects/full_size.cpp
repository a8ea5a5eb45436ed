#include "effects/full_size.h"

#include <string>

#include "effects/effect_table.h"
#include "imaging/finish.h"
#include "platform/core/errors.h"

namespace {

// 14: the source with the finishing options only.
void ProcessNoFilter(RenderContext& ctx) { ApplyFinishOptions(ctx, ctx.SourcePane(), ctx.ResultPane()); }

}  // namespace

bool FullSizeEffectAvailable(int effect) {
  switch (effect) {
    case 14: return true;
    default: return false;
  }
}

FullSizeOutcome RunFullSizeEffect(RenderContext& ctx, int effect) {
  if (!ValidEffect(effect)) throw ERangeError("RunFullSizeEffect: no effect " + std::to_string(effect));
  FullSizeOutcome outcome;
  switch (effect) {
    case 14: ProcessNoFilter(ctx); break;
    default:
      throw ENotImplemented("RunFullSizeEffect: effect " + std::to_string(effect) + " (" +
                            Effects[effect].ListText + ") is not built yet");
  }
  return outcome;
}
