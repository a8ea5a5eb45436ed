#pragma once
// Every effect's descriptor, in number order.
#include <span>

#include "effects/effect.h"

// The effects, index = number.
std::span<const EffectDescriptor* const> AllEffects();
int EffectCount();
bool ValidEffect(int effect);
// Throws ERangeError naming the number when there is no such effect.
const EffectDescriptor& EffectByNumber(int effect);
// The effect on list row `row`, nullptr for headings and rows outside the list.
const EffectDescriptor* EffectOnRow(int row);

// "Frame, texture and text only": what a heading row selects.
constexpr int NoFilterEffect = 14;

// The effect's full-size chain on the context's source and result panes.
FullSizeOutcome RunFullSizeEffect(RenderContext& ctx, int effect);

// The manual brush's rendering of a stroke's region from `src` into `dst`
// (both the region's size) by the effect's brush chain.
void RunBrushEffect(RenderContext& ctx, int effect, TBitmap& src, TBitmap& dst);
