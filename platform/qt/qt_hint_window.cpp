#include "platform/qt/qt_hint_window.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "platform/qt/qt_convert.h"
#include "platform/ui/forms.h"

namespace {

// The hint window. Qt's own tool tip hides at the first pointer leave
// anywhere, and showing the toolbar's highlight under the pointer makes one
// at once: the toolbar's hints went within a second. This one stays for the
// application's pause, or until a press or another hint.
class HintWindow : public QLabel {
 public:
  HintWindow() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    setMargin(3);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
  }
  void ShowAt(const QPoint& place, const QString& text, TColor colour, int hidePause) {
    QPalette p = QToolTip::palette();
    p.setColor(QPalette::ToolTipBase, ToQColor(colour));
    setPalette(p);
    setFont(QToolTip::font());
    setText(text);
    adjustSize();
    move(place);
    show();
    raise();
    timer_.start(std::max(hidePause, 1));
  }

 private:
  QTimer timer_;
};

QPointer<HintWindow>& TheHintWindow() {
  static QPointer<HintWindow> window;
  return window;
}

// The widget whose hint shows.
QPointer<QWidget>& HintOwner() {
  static QPointer<QWidget> owner;
  return owner;
}

}  // namespace

void ShowHintText(const THintInfo& info, const std::string& text, QWidget* owner, int hidePause) {
  QPointer<HintWindow>& window = TheHintWindow();
  if (!window) window = new HintWindow;
  HintOwner() = owner;
  window->ShowAt(QPoint(info.HintPos.X, info.HintPos.Y), Q(text), info.HintColor, hidePause);
}

// Whether the pointer at `place` (screen) lies on the widget whose hint shows.
bool OnHintOwner(const QPoint& place) {
  QWidget* owner = HintOwner();
  return owner && owner->isVisible() && owner->rect().contains(owner->mapFromGlobal(place));
}

void HideHintText() {
  if (HintWindow* window = TheHintWindow()) window->hide();
}
