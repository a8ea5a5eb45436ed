#pragma once
// The window that shows a control's hint: it stays for the application's
// pause, or until a press or another hint.
#include <string>

class QPoint;
class QWidget;
struct THintInfo;

// Shows `text` where `info` says, as the hint of `owner`.
void ShowHintText(const THintInfo& info, const std::string& text, QWidget* owner, int hidePause);
bool OnHintOwner(const QPoint& place);
void HideHintText();
