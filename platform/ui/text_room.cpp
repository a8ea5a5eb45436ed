/*
 * Measures texts on a one-pixel scratch bitmap's canvas and adds set paddings, so widths can be
 * computed without a window. Control captions go through ShownCaption first; titles are measured
 * as they are.
 */
#include "platform/ui/text_room.h"

std::string ShownCaption(const std::string& caption) {
  std::string shown;
  for (size_t c = 0; c < caption.size(); ++c) {
    // In "A&&B" the first "&" is skipped and the second kept, giving "A&B"; a lone "&" at the very
    // end stays.
    if (caption[c] == '&' && c + 1 < caption.size()) ++c;
    shown += caption[c];
  }
  // With blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the whole text goes.
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

int TextWidthIn(const TFont& font, const std::string& text) {
  TBitmap scratch(1, 1);
  scratch.Canvas().Font = font;
  return scratch.Canvas().TextWidth(text);
}

int WidthForCaption(const TButton& button) {
  return TextWidthIn(button.Font(), ShownCaption(button.Caption())) + ButtonCaptionPadding;
}

int LinesHeight(const TFont& font, int lines) {
  constexpr int kMargins = 12;
  TBitmap scratch(1, 1);
  scratch.Canvas().Font = font;
  const int text = scratch.Canvas().TextHeight("Ag");
  // Integer division: a text height of 13 at 3 lines gives 3 * (13 + 3) + 12 = 60.
  return lines * (text + text / 4) + kMargins;
}

int CaptionRight(const TButtonControl& box) {
  return box.Left() + CheckCaptionIndent + TextWidthIn(box.Font(), ShownCaption(box.Caption()));
}

int CaptionRight(const TLabel& label) {
  return label.Left() + TextWidthIn(label.Font(), ShownCaption(label.Caption()));
}

TFont TitleFont() {
  TFont title;
  title.Size = 9;
  title.Style = fsBold;
  return title;
}

int WidthForTitle(const std::string& title) { return TextWidthIn(TitleFont(), title) + TitleBarRoom; }

int ItemsWidth(const TActionMainMenuBar& bar) {
  int width = 0;
  for (int i = 0; i < bar.Items.Count(); ++i) {
    const TMenuItem& item = bar.Items.Item(i);
    if (item.Visible()) width += TextWidthIn(bar.Font(), ShownCaption(item.Caption())) + MenuBarItemPadding;
  }
  return width;
}
