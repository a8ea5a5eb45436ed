#pragma once
// What the effect panel reads of each effect's description, in one place.
#include <string>

namespace panel_effects {

struct Range {
  int Min, Max, Frequency;
};

int Count();
bool Valid(int effect);
// The list: the effects under their headings, in the registry's order.
int ListRows();
int ListRow(int effect);
// The effect on a row, -1 for headings and rows outside the list.
int OnRow(int row);
bool IsHeading(int row);
// The English text of a heading row, empty for other rows.
std::string HeadingText(int row);
std::string ListText(int effect);
int Default(int effect, int slot);
std::string Caption(int effect, int slot);
Range SlotRange(int effect, int slot);
bool ShowsSlot(int effect, int slot);
// The slot whose value label takes the "MAX" click, -1 for none.
int MaxSlot(int effect);
// Slot `minSlot` follows slot `maxSlot` downward; false when no pair.
bool MinMaxPair(int effect, int& minSlot, int& maxSlot);
bool NeedsEqualSizes(int effect);
bool ShowsBrushButtons(int effect);
bool ShowsDoubleSize(int effect);
bool WhitePen(int effect);
bool SoftensShownPreview(int effect);
// Busy and the rendering effect stay as its preview leaves them.
bool PreviewKeepsRunState(int effect);
bool StopsWhenPanelCloses(int effect);
// Whether the preview writes the stored value of the slot into its slider.
bool StoredSlot(int effect, int slot);

}  // namespace panel_effects
