#pragma once
// The room controls drawn by the styles need around their texts, so that
// forms can size them to their captions in every language.
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"

// A push button: its border and some room either side, with a margin for
// the view's font, which sets a caption a few per cent wider than the
// canvas measures it. (The styles pad a caption by more; a longer one
// takes part of that padding.)
constexpr int ButtonCaptionPadding = 16;
// A menu bar item: the styles' padding either side and the bar's spacing.
constexpr int MenuBarItemPadding = 22;
// A tick box or radio button: its box and the gap before the caption.
constexpr int CheckCaptionIndent = 20;
// The room a text keeps from the control after it, so that the two read
// apart rather than as one.
constexpr int TextClearance = 6;
// A title bar: its icon, its buttons and the gaps between them; the
// window manager cuts a title wider than what is left in the middle.
constexpr int TitleBarRoom = 110;

// The caption as it shows: a single "&" marks the key and takes no room,
// "&&" shows one; trailing blanks draw nothing.
std::string ShownCaption(const std::string& caption);
// Width of a text in a font, as the canvas draws it.
int TextWidthIn(const TFont& font, const std::string& text);
// The width that shows a button's whole caption in its font.
int WidthForCaption(const TButton& button);
// The height of a text box that shows `lines` lines without scrolling:
// the view sets lines a quarter of the text's height apart and keeps a
// margin above and below them.
int LinesHeight(const TFont& font, int lines);
// The right edge of a tick box's or radio button's caption, or of a
// left-aligned label's, in its parent.
int CaptionRight(const TButtonControl& box);
int CaptionRight(const TLabel& label);
// The window manager's bold title font.
TFont TitleFont();
// The client width that shows a whole title in the title bar.
int WidthForTitle(const std::string& title);
// The width that shows every visible item of a bar in its font, none of
// them pushed into an overflow button.
int ItemsWidth(const TActionMainMenuBar& bar);
