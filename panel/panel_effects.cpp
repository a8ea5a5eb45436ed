/*
 * Answers the effect panel's questions by looking up the effect's descriptor in the registry and
 * returning one field of it. Nothing is stored here, so a change to a descriptor shows in each
 * later call. Row questions go through the registry's list lookups, whose null results become -1,
 * false or an empty text.
 */
#include "panel/panel_effects.h"

#include "effects/registry.h"

namespace panel_effects {

int Count() { return EffectCount(); }
bool Valid(int effect) { return ValidEffect(effect); }
int ListRows() { return EffectListRowCount(); }
int ListRow(int effect) { return ListRowOf(effect); }

int OnRow(int row) {
  const EffectDescriptor* effect = EffectOnRow(row);
  return effect ? effect->Number : -1;
}

bool IsHeading(int row) { return HeadingOnRow(row) != nullptr; }

std::string HeadingText(int row) {
  const ListHeading* heading = HeadingOnRow(row);
  return heading ? heading->English : "";
}

std::string ListText(int effect) { return EffectByNumber(effect).ListText; }
// The slot indexes the descriptor's array with no range check here, so callers must pass one that
// exists.
int Default(int effect, int slot) { return EffectByNumber(effect).Defaults[slot]; }
std::string Caption(int effect, int slot) { return EffectByNumber(effect).Captions[slot].English; }

Range SlotRange(int effect, int slot) {
  // The leading :: is needed because this function's own name hides the registry's type of the
  // same name.
  const ::SlotRange r = EffectByNumber(effect).Ranges[slot];
  return {r.Min, r.Max, r.Frequency};
}

bool ShowsSlot(int effect, int slot) { return EffectByNumber(effect).VisibleSlots.Has(slot); }
int MaxSlot(int effect) { return EffectByNumber(effect).MaxSlot; }

bool MinMaxPair(int effect, int& minSlot, int& maxSlot) {
  const EffectDescriptor& e = EffectByNumber(effect);
  // A negative MinOfPair means the effect has no pair; both outputs then keep the caller's values.
  if (e.MinOfPair < 0) return false;
  minSlot = e.MinOfPair;
  maxSlot = e.MaxOfPair;
  return true;
}

bool NeedsEqualSizes(int effect) { return EffectByNumber(effect).NeedsEqualSizes; }
bool ShowsBrushButtons(int effect) { return EffectByNumber(effect).PreviewExtras.ShowsBrushButtons; }
bool ShowsDoubleSize(int effect) { return EffectByNumber(effect).PreviewExtras.ShowsDoubleSize; }
bool WhitePen(int effect) { return EffectByNumber(effect).PreviewExtras.WhitePen; }
bool SoftensShownPreview(int effect) { return EffectByNumber(effect).PreviewExtras.SoftenedWhenShown; }
bool PreviewKeepsRunState(int effect) { return EffectByNumber(effect).PreviewExtras.KeepsRunState; }
bool StopsWhenPanelCloses(int effect) { return EffectByNumber(effect).StopsWhenPanelCloses; }
bool StoredSlot(int effect, int slot) { return EffectByNumber(effect).PreviewExtras.StoredSlots.Has(slot); }

}  // namespace panel_effects
