// The effect panel's choices as the picture routines and the main window's
// styles read and set them.
#include "panel/effect_panel.h"

// The panel's value label itself is the marker.
bool TForm4::SlotMaxMarked(int slot) const { return ValueLabel(slot).Caption() == "MAX"; }

TImage& TForm4::StyleArrow(int style) {
  switch (style) {
    case 1: return Image5;
    case 2: return Image3;
    default: return Image9;
  }
}

void TForm4::SetStyleArrow(int style, TBitmap picture) {
  TImage& arrow = StyleArrow(style);
  arrow.SetPicture(std::move(picture));
  arrow.SetBounds(431, 17, 17, 19);
  arrow.SetCursor(crHandPoint);
}

void TForm4::ShowStyleArrow(int style) {
  for (int n = 1; n <= 3; ++n) StyleArrow(n).SetVisible(n == style);
}
