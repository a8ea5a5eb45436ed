/*
 * Turns a packed shortcut into display text: the modifier bits become prefixes in the order Ctrl,
 * Alt, Shift, and the low byte picks the key's name.
 */
#include "platform/ui/keys.h"

std::string ShortCutToText(TShortCut s) {
  if (s == 0) return "";
  std::string text;
  if (s & scCtrl) text += "Ctrl+";
  if (s & scAlt) text += "Alt+";
  if (s & scShift) text += "Shift+";
  const int key = s & 0xFF;
  // For scCtrl | VK_F5 the number is 0x74 - 0x70 + 1 = 5, giving "Ctrl+F5".
  if (key >= VK_F1 && key <= VK_F12) return text + "F" + std::to_string(key - VK_F1 + 1);
  switch (key) {
    case VK_ESCAPE: return text + "Esc";
    case VK_RETURN: return text + "Enter";
    case VK_INSERT: return text + "Ins";
    case VK_DELETE: return text + "Del";
    case VK_SPACE: return text + "Space";
    case VK_ADD: return text + "Num +";
    case VK_SUBTRACT: return text + "Num -";
    case VK_LEFT: return text + "Left";
    case VK_RIGHT: return text + "Right";
    case VK_UP: return text + "Up";
    case VK_DOWN: return text + "Down";
    default: break;
  }
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return text + static_cast<char>(key);
  // A key without a name shows its decimal code: VK_TAB gives "#9".
  return text + "#" + std::to_string(key);
}
