/*
 * Expands one list of headings and effects twice, into declarations of the descriptors and into
 * the table of list rows, so both follow a single edit. The first lookup by number builds two
 * indexes from that table, number to descriptor and number to row, and throws if the numbering is
 * broken. Row lookups read the table directly and answer nullptr outside it, whereas fetching a
 * descriptor by number throws. The run functions fetch their descriptor that way before calling
 * its chain.
 */
#include "effects/registry.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/errors.h"

// The effect list in row order: its headings (the interface text list's
// entry and the English text) and one line per effect, whose descriptor
// lives in the effect's own file. The rows follow from this order; the
// effects' numbers are their own.
#define AM_EFFECT_LIST(HEADING, EFFECT)   \
  HEADING(81, "Pencil sketch effects")    \
  EFFECT(PencilSketch1Effect)             \
  EFFECT(SobelSketchEffect)               \
  EFFECT(ColourSobelEffect)               \
  EFFECT(OilPastelEffect)                 \
  EFFECT(PencilSketch4Effect)             \
  EFFECT(PencilSketch5Effect)             \
  HEADING(86, "Pen & Ink sketch effects") \
  EFFECT(PenAndInk1Effect)                \
  EFFECT(PenAndInk2Effect)                \
  HEADING(88, "Painting effects")         \
  EFFECT(Painting1Effect)                 \
  EFFECT(Painting2Effect)                 \
  EFFECT(Painting3Effect)                 \
  EFFECT(Painting4Effect)                 \
  EFFECT(Painting5Effect)                 \
  EFFECT(Painting6Effect)                 \
  EFFECT(Painting7Effect)                 \
  EFFECT(Painting8Effect)                 \
  EFFECT(Painting9Effect)                 \
  EFFECT(Painting10Effect)                \
  HEADING(96, "Stylized effects")         \
  EFFECT(PixelationEffect)                \
  EFFECT(ColouredDotsEffect)              \
  EFFECT(Cartoon1Effect)                  \
  EFFECT(Cartoon2Effect)                  \
  EFFECT(EmergenceEffect)                 \
  EFFECT(Emergence2Effect)                \
  EFFECT(HalftoneEffect)                  \
  HEADING(101, "Miscellaneous effects")   \
  EFFECT(VivifyEffect)                    \
  EFFECT(VintagePhotoEffect)              \
  EFFECT(MergeEffect)                     \
  HEADING(105, "No effect")               \
  EFFECT(FrameTextureTextEffect)

#define AM_NO_DECLARATION(entry, english)
#define AM_DECLARE(name) extern const EffectDescriptor name;
AM_EFFECT_LIST(AM_NO_DECLARATION, AM_DECLARE)

namespace {

// Effect tells the two kinds of row apart: nullptr marks a heading, and otherwise Heading is only
// filler.
struct ListRow {
  ListHeading Heading;
  const EffectDescriptor* Effect;
};

#define AM_HEADING_ROW(entry, english) {{entry, english}, nullptr},
#define AM_EFFECT_ROW(name) {{-1, ""}, &name},
// Only the descriptors' addresses are taken here, so the table does not depend on their having
// been initialised yet.
const ListRow kRows[] = {AM_EFFECT_LIST(AM_HEADING_ROW, AM_EFFECT_ROW)};

struct Tables {
  std::vector<const EffectDescriptor*> ByNumber;
  std::vector<int> RowOf;  // by number
};

// The listed descriptors by number, checked once: the numbers run 0..N-1
// without a gap or a twin, and the heading rows' effect is listed.
const Tables& TheTables() {
  // Built on first use because it reads fields of descriptors defined in other files, whose
  // initialisation order is not fixed. If the checks throw, the static stays unbuilt and the next
  // call runs them again.
  static const Tables tables = [] {
    int n = 0;
    for (const ListRow& r : kRows) n += r.Effect != nullptr;
    Tables t{std::vector<const EffectDescriptor*>(n, nullptr), std::vector<int>(n, -1)};
    for (int row = 0; row < static_cast<int>(std::size(kRows)); ++row) {
      const EffectDescriptor* d = kRows[row].Effect;
      if (!d) continue;
      // No separate test for gaps is needed: n descriptors that all fit 0..n-1 without a twin fill
      // every slot. With three effects numbered 0, 1 and 3, the 3 is refused here.
      if (d->Number < 0 || d->Number >= n || t.ByNumber[d->Number])
        throw std::logic_error("effect registry: number " + std::to_string(d->Number) + " (" + d->ListText +
                               ") is outside 0.." + std::to_string(n - 1) + " or listed twice");
      t.ByNumber[d->Number] = d;
      // Rows count headings too, so they differ from numbers: Vivify, number 12, sits on row 30.
      t.RowOf[d->Number] = row;
    }
    if (NoFilterEffect >= n) throw std::logic_error("effect registry: the heading rows' effect is not listed");
    return t;
  }();
  return tables;
}

}  // namespace

std::span<const EffectDescriptor* const> AllEffects() { return TheTables().ByNumber; }

int EffectCount() { return static_cast<int>(TheTables().ByNumber.size()); }

bool ValidEffect(int effect) { return effect >= 0 && effect < EffectCount(); }

const EffectDescriptor& EffectByNumber(int effect) {
  if (!ValidEffect(effect)) throw ERangeError("EffectByNumber: no effect " + std::to_string(effect));
  return *TheTables().ByNumber[effect];
}

int EffectListRowCount() { return static_cast<int>(std::size(kRows)); }

const EffectDescriptor* EffectOnRow(int row) {
  // The bounds are tested first, since kRows must not be read outside its rows.
  return row >= 0 && row < EffectListRowCount() ? kRows[row].Effect : nullptr;
}

const ListHeading* HeadingOnRow(int row) {
  return row >= 0 && row < EffectListRowCount() && !kRows[row].Effect ? &kRows[row].Heading : nullptr;
}

int ListRowOf(int effect) {
  // Called only for its throw, which keeps the unchecked index below in range.
  EffectByNumber(effect);
  return TheTables().RowOf[effect];
}

FullSizeOutcome RunFullSizeEffect(RenderContext& ctx, int effect) { return EffectByNumber(effect).FullSize(ctx); }

void RunBrushEffect(RenderContext& ctx, int effect, TBitmap& src, TBitmap& dst) {
  const EffectDescriptor& d = EffectByNumber(effect);
  if (!d.Brush) throw ERangeError(std::string("RunBrushEffect: ") + d.ListText + " has no brush rendering");
  d.Brush(ctx, src, dst);
}
