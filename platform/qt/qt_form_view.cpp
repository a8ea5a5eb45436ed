#include "platform/qt/qt_base_view.h"

#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/qt/qt_control_views.h"

namespace {

// Below this alpha value a window is meant not to be seen.
constexpr int UnseenAlpha = 16;

class FormWidget : public QWidget {
 public:
  FormWidget(TApplication& app, TForm& form) : QWidget(nullptr), app_(app), form_(form) { setMouseTracking(true); }
  bool syncing = false;

  // Where the client area sits inside the window manager's frame; nothing
  // before any frame was seen. Qt learns a frame only some time after the
  // window is mapped or its border comes back, and reports none until
  // then: placing the client by that put a restored window, or a window
  // shown for the first time, a title bar higher than asked. The last frame
  // seen around this window, or else around another one, stands in.
  std::optional<QPoint> ClientOffset() {
    if (form_.BorderStyle() == bsNone) return QPoint(0, 0);
    const QPoint seen = geometry().topLeft() - frameGeometry().topLeft();
    if (isVisible() && !seen.isNull()) frameOffset_ = lastFrameOffset_ = seen;
    return frameOffset_ ? frameOffset_ : lastFrameOffset_;
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    app_.Dispatch([&] { form_.CloseMessage(); });
  }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    // A window shown and closed again at once (the frames dialog during a
    // run) may hear of its activation only once it is hidden: a hidden form
    // never becomes the active one, or the main window waits for ever to
    // be active again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !form_.Active() && form_.Visible())
      app_.Dispatch([&] { form_.Activate(); });
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) app_.Dispatch([&] { form_.FocusLost(); });
    // Maximised or restored by the window system: the model must know, or
    // the settings file stores the maximised size as a normal placement and
    // the next start does not come back maximised.
    if (e->type() == QEvent::WindowStateChange && !syncing) {
      const TWindowState state = isMaximized() ? wsMaximized : isMinimized() ? wsMinimized : wsNormal;
      const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
      const QPoint frame = geometry().topLeft() - frameGeometry().topLeft();
      app_.Dispatch([&] {
        form_.UserWindowState(state, normal.x() - frame.x(), normal.y() - frame.y(), normal.width(), normal.height());
      });
      // A window that keeps its size, maximised all the same by a window
      // manager that ignores the size it is held to, is given back its
      // normal state.
      if (state == wsMaximized && form_.WindowState() != wsMaximized)
        QMetaObject::invokeMethod(
            this,
            [this] {
              if (isMaximized() && form_.WindowState() != wsMaximized) showNormal();
            },
            Qt::QueuedConnection);
    }
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    if (!syncing && e->spontaneous()) Report();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (!syncing && e->spontaneous()) Report();
  }
  void mousePressEvent(QMouseEvent* e) override {
    const QPointF p = e->position();
    app_.Dispatch([&] {
      form_.MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), static_cast<int>(p.x()),
                      static_cast<int>(p.y()));
    });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPointF p = e->position();
    app_.Dispatch([&] {
      form_.MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), static_cast<int>(p.x()),
                    static_cast<int>(p.y()));
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPointF p = e->position();
    app_.Dispatch([&] {
      form_.MouseMove(ShiftOf(e->modifiers(), e->buttons()), static_cast<int>(p.x()), static_cast<int>(p.y()));
    });
  }
  void wheelEvent(QWheelEvent* e) override {
    bool handled = false;
    if (form_.OnMouseWheel)
      app_.Dispatch([&] { form_.OnMouseWheel(e->angleDelta().y(), ShiftOf(e->modifiers(), e->buttons()), handled); });
    e->setAccepted(handled);
  }

 private:
  void Report() {
    // Mapped but never framed yet: the window manager's first answers give
    // the client's place as if it had no frame, a title bar off; the model
    // keeps the place it asked for.
    const std::optional<QPoint> offset = ClientOffset();
    if (!offset) return;
    const QPoint frame = geometry().topLeft() - *offset;
    app_.Dispatch([&] { form_.UserBounds(frame.x(), frame.y(), width(), height()); });
  }
  TApplication& app_;
  TForm& form_;
  std::optional<QPoint> frameOffset_;
  static inline std::optional<QPoint> lastFrameOffset_;
};

class FormView : public BaseView {
 public:
  FormView(QtViewFactory& factory, TForm& form) : BaseView(factory, form), form_(form) {
    Attach(new FormWidget(factory.App(), form));
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<FormWidget*>(widget_.data());
    w->syncing = true;
    TApplication& app = App();
    Qt::WindowFlags flags = Qt::Window;
    if (form_.BorderStyle() == bsNone) flags |= Qt::FramelessWindowHint;
    if (form_.EffectiveStayOnTop()) flags |= Qt::WindowStaysOnTopHint;
    if (!form_.ShowInTaskbar || !app.TaskbarButtonVisible()) flags |= Qt::Tool;
    // A window that keeps its form's size has no maximise button, and a
    // dialog's border no minimise button either. A window without a border
    // keeps the buttons it had, so that the frame goes and comes back in
    // place (the effect panel collapsing and restored).
    const bool fixed = !form_.SizedByWindowSystem();
    constexpr Qt::WindowFlags buttons = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (form_.BorderStyle() == bsNone) {
      flags |= appliedFlags_ & buttons;
    } else if (fixed) {
      flags |= buttons;
      if (form_.BorderStyle() == bsDialog || form_.BorderStyle() == bsToolWindow)
        flags &= ~Qt::WindowFlags(Qt::WindowMinimizeButtonHint);
    }
    // Compared with what we asked for last, not with windowFlags(): Qt adds
    // the title and button hints of its own, so that comparison never holds
    // and every sync re-parented (and so hid and re-showed) the window.
    if (!flagsApplied_ || flags != appliedFlags_) {
      QWindow* handle = w->windowHandle();
      const Qt::WindowFlags inPlace = Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint;
      if (flagsApplied_ && handle && !((flags ^ appliedFlags_) & ~inPlace)) {
        // Staying on top and the frame are what the window manager changes
        // in place. Setting the widget's flags re-creates the native
        // window, and the window manager answers that with activations of
        // its own.
        Qt::WindowFlags kept = w->windowFlags();
        for (const Qt::WindowType flag : {Qt::WindowStaysOnTopHint, Qt::FramelessWindowHint})
          kept.setFlag(flag, flags.testFlag(flag));
        w->overrideWindowFlags(kept);
        handle->setFlags(kept);
      } else {
        w->setWindowFlags(flags);
      }
      appliedFlags_ = flags;
      flagsApplied_ = true;
    }
    if (w->windowTitle() != Q(form_.Caption())) w->setWindowTitle(Q(form_.Caption()));
    // Children and menu bars inherit the direction: texts align and menus
    // open from the right in right-to-left mode.
    const Qt::LayoutDirection direction = form_.BiDiMode() == bdRightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    if (w->layoutDirection() != direction) w->setLayoutDirection(direction);
    const double opacity = form_.AlphaBlend() ? form_.AlphaBlendValue() / 255.0 : 1.0;
    if (w->windowOpacity() != opacity) w->setWindowOpacity(opacity);
    // The window manager sizes the window within these bounds: the
    // constraints, or the form's size for a window that keeps it.
    const QSize client(form_.ClientWidth(), form_.ClientHeight());
    const QSize minimum = fixed ? client
                                : QSize(std::max(form_.MinWidth - form_.FrameWidth(), 0),
                                        std::max(form_.MinHeight - form_.FrameHeight(), 0));
    const QSize maximum = fixed ? client : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // In the order that never puts the maximum below the minimum.
    const bool maximumFirst = maximum.width() >= w->minimumWidth() && maximum.height() >= w->minimumHeight();
    if (maximumFirst && w->maximumSize() != maximum) w->setMaximumSize(maximum);
    if (w->minimumSize() != minimum) w->setMinimumSize(minimum);
    if (w->maximumSize() != maximum) w->setMaximumSize(maximum);
    if (form_.WindowState() == wsNormal) {
      const QSize size(form_.ClientWidth(), form_.ClientHeight());
      if (const std::optional<QPoint> offset = w->ClientOffset()) {
        const QRect client(QPoint(form_.Left(), form_.Top()) + *offset, size);
        if (w->geometry() != client) w->setGeometry(client);
      } else {
        // Not framed yet: Qt places the frame once the window manager
        // tells it the frame's size.
        if (w->pos() != QPoint(form_.Left(), form_.Top())) w->move(form_.Left(), form_.Top());
        if (w->size() != size) w->resize(size);
      }
    }
    SyncBackground();
    SyncFont(QPalette::WindowText);
    // Shown opaque, a window meant to be unseen would cover what lies under
    // it (the whole main window white, an empty dialog flashing).
    const bool unseen = form_.AlphaBlend() && form_.AlphaBlendValue() < UnseenAlpha && !app.Screen().TranslucentWindows;
    const bool shown = form_.Visible() && !unseen;
    if (shown && app.Minimized()) {
      if (!w->isMinimized()) w->showMinimized();
      minimized_ = true;
    } else if (shown) {
      // Not every window manager tells Qt that it iconified the window:
      // what we minimised is shown normally again in any case.
      if (!w->isVisible() || w->isMinimized() || minimized_) {
        minimized_ = false;
        w->setWindowModality(form_.Modal() ? Qt::ApplicationModal : Qt::NonModal);
        // A form shown without being made active (or shown again once it
        // may be seen) must not take the focus from the active one.
        w->setAttribute(Qt::WA_ShowWithoutActivating, !form_.Active());
        if (form_.WindowState() == wsMaximized)
          w->showMaximized();
        else
          w->showNormal();
      } else if (form_.WindowState() == wsMaximized && !w->isMaximized()) {
        w->showMaximized();
      }
    } else if (w->isVisible()) {
      w->hide();
    }
    // Raise and activate once each time the model makes the form active,
    // never when the window system has made it active already: asking again
    // while another activation is on its way makes the two windows take the
    // focus from each other for ever.
    const bool active = form_.Active();
    if (active && !active_ && w->isVisible() && !w->isActiveWindow()) {
      w->raise();
      w->activateWindow();
    }
    active_ = active;
    factory_.SyncScreenCursor();
    w->syncing = false;
  }

 private:
  // The application minimised the window; it comes back on restore.
  bool minimized_ = false;
  TForm& form_;
  Qt::WindowFlags appliedFlags_;
  bool flagsApplied_ = false;
  bool active_ = false;
};

}  // namespace

std::unique_ptr<ControlView> MakeFormView(QtViewFactory& factory, TForm& form) {
  return std::make_unique<FormView>(factory, form);
}
