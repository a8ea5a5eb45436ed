#pragma once
// Every effect's descriptor, and the effect list the panel shows: headings
// and effects in the registry's order.
#include <span>

#include "effects/effect.h"

// The effects, index = number.
std::span<const EffectDescriptor* const> AllEffects();
int EffectCount();
bool ValidEffect(int effect);
// Throws ERangeError naming the number when there is no such effect.
const EffectDescriptor& EffectByNumber(int effect);

// A heading row of the effect list: the interface text list's entry and the
// English text.
struct ListHeading {
  int Entry;
  const char* English;
};

// Rows of the effect list, headings included.
int EffectListRowCount();
// The effect on list row `row`, nullptr for headings and rows outside the list.
const EffectDescriptor* EffectOnRow(int row);
// The heading on list row `row`, nullptr for effects and rows outside the list.
const ListHeading* HeadingOnRow(int row);
// The row of an effect; throws ERangeError for no such effect.
int ListRowOf(int effect);
// The list's last row is padded with blanks so that its text fills the box.
constexpr int LastListRowPadding = 53;

// "Frame, texture and text only": what a heading row selects.
constexpr int NoFilterEffect = 14;

// The effect's full-size chain on the context's source and result panes.
FullSizeOutcome RunFullSizeEffect(RenderContext& ctx, int effect);

// The manual brush's rendering of a stroke's region from `src` into `dst`
// (both the region's size) by the effect's brush chain.
void RunBrushEffect(RenderContext& ctx, int effect, TBitmap& src, TBitmap& dst);
