#include "platform/qt/qt_views.h"

#include <QApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMenuBar>
#include <QMouseEvent>
#include <QUrl>
#include <string>
#include <vector>

#include "platform/qt/qt_base_view.h"
#include "platform/qt/qt_control_views.h"
#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_hint_window.h"

QtViewFactory::QtViewFactory(TApplication& app) : app_(app) { qApp->installEventFilter(this); }

QtViewFactory::~QtViewFactory() {
  qApp->removeEventFilter(this);
  if (overriding_) QApplication::restoreOverrideCursor();
}

std::unique_ptr<ControlView> QtViewFactory::CreateView(TControl& c) {
  if (auto* form = dynamic_cast<TForm*>(&c)) return MakeFormView(*this, *form);
  if (!WidgetOf(c.Parent())) return nullptr;
  if (auto* x = dynamic_cast<TLabel*>(&c)) return MakeLabelView(*this, *x);
  if (auto* x = dynamic_cast<TImage*>(&c)) return MakeImageView(*this, *x);
  if (auto* x = dynamic_cast<TPaintBox*>(&c)) return MakePaintBoxView(*this, *x);
  if (auto* x = dynamic_cast<TShape*>(&c)) return MakeShapeView(*this, *x);
  if (auto* x = dynamic_cast<TSpeedButton*>(&c)) return MakeSpeedButtonView(*this, *x);
  if (auto* x = dynamic_cast<TButton*>(&c)) return MakeButtonView(*this, *x);
  if (auto* x = dynamic_cast<TCheckBox*>(&c)) return MakeCheckBoxView(*this, *x);
  if (auto* x = dynamic_cast<TRadioButton*>(&c)) return MakeRadioButtonView(*this, *x);
  if (auto* x = dynamic_cast<TEdit*>(&c)) return MakeEditView(*this, *x);
  if (auto* x = dynamic_cast<TMemo*>(&c)) return MakeMemoView(*this, *x);
  if (auto* x = dynamic_cast<TComboBox*>(&c)) return MakeComboBoxView(*this, *x);
  if (auto* x = dynamic_cast<TListBox*>(&c)) {
    if (x->Style == lbOwnerDrawFixed) return MakeOwnerDrawnListView(*this, *x);
    return MakeListBoxView(*this, *x);
  }
  if (auto* x = dynamic_cast<TStringGrid*>(&c)) return MakeGridView(*this, *x);
  if (auto* x = dynamic_cast<TTrackBar*>(&c)) return MakeTrackBarView(*this, *x);
  if (auto* x = dynamic_cast<TScrollBar*>(&c)) return MakeScrollBarView(*this, *x);
  if (auto* x = dynamic_cast<TUpDown*>(&c)) return MakeUpDownView(*this, *x);
  if (auto* x = dynamic_cast<TProgressBar*>(&c)) return MakeProgressBarView(*this, *x);
  if (auto* x = dynamic_cast<TActionMainMenuBar*>(&c)) return MakeMenuBarView(*this, *x);
  if (auto* x = dynamic_cast<TGroupBox*>(&c)) return MakeGroupBoxView(*this, *x);
  if (auto* x = dynamic_cast<TPanel*>(&c)) return MakeContainerView(*this, *x, x->BorderStyle);
  if (auto* x = dynamic_cast<TScrollBox*>(&c)) return MakeContainerView(*this, *x, x->BorderStyle);
  if (auto* x = dynamic_cast<TWinControl*>(&c)) return MakeContainerView(*this, *x, bsNone);
  return nullptr;
}

// Popup is in qt_menus.cpp, beside the menus it fills.

bool QtViewFactory::Snapshot(TControl& control, TBitmap& picture) {
  QWidget* widget = WidgetOf(&control);
  if (!widget || !widget->isVisible()) return false;
  picture = FromQImage(widget->grab().toImage());
  return !picture.Empty();
}

void QtViewFactory::ActivateHint(TControl& control, TPoint cursor) {
  std::string text;
  THintInfo info;
  if (!app_.HintFor(control, cursor, text, info)) {
    HideHintText();
    return;
  }
  ShowHintText(info, text, WidgetOf(&control), app_.HintHidePause);
}

void QtViewFactory::Register(QWidget* widget, TControl& control) { controls_.insert(widget, &control); }
void QtViewFactory::Unregister(QWidget* widget) { controls_.remove(widget); }

void QtViewFactory::Restyle() {
  for (TControl* control : controls_)
    if (auto* view = dynamic_cast<BaseView*>(control->View())) view->Restyle();
}

TControl* QtViewFactory::ControlOf(QWidget* widget) const {
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (TControl* c = controls_.value(w, nullptr)) return c;
  return nullptr;
}

QWidget* QtViewFactory::WidgetOf(TControl* control) const {
  if (!control) return nullptr;
  auto* view = dynamic_cast<BaseView*>(control->View());
  return view ? view->Widget() : nullptr;
}

void QtViewFactory::SyncScreenCursor() {
  const int cursor = app_.Screen().Cursor();
  if (cursor == crDefault) {
    if (overriding_) QApplication::restoreOverrideCursor();
    overriding_ = false;
    return;
  }
  if (!overriding_)
    QApplication::setOverrideCursor(ToQCursor(cursor));
  else if (cursor != overrideCursor_)
    QApplication::changeOverrideCursor(ToQCursor(cursor));
  overriding_ = true;
  overrideCursor_ = cursor;
}

void QtViewFactory::TakeActivation(QWidget* window) {
  // A window hidden and shown again at once (the style change does it) may
  // be given the focus by the window manager before Qt has it on screen;
  // Qt then drops the news and believes no window active, and the window
  // system sends no second one. A key or a press that reaches the window
  // shows where the focus is.
  if (QApplication::activeWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
  if (!window->isVisible()) return;
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(window);
  QT_WARNING_POP
}

bool QtViewFactory::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // Keys go to the window the window system gave them to: its focused
      // widget first, or the window itself. Qt's own idea of the active
      // window is not asked, as it may have missed the window's activation;
      // nor is its focus widget, which goes with it: a key the form did not
      // take passes on up through the focused widget's parents, and with
      // the window no longer active (a box its handler showed had just
      // closed) the window itself looked like the key's first stop.
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!widget) return false;
      QWidget* window = widget->window();
      QWidget* target = window->focusWidget();
      if (!target) target = window;
      if (watched != target) return false;
      // Alt hands the keys to the menu bar until a command is chosen or Esc
      // leaves it; the arrows walking the menus are not the window's keys.
      // Qt may leave the focus on the bar after that, and the keys are the
      // window's again.
      if (auto* bar = qobject_cast<QMenuBar*>(target); bar && bar->activeAction()) return false;
      // The window's own form only: a box or dialog of Qt's that a form
      // owns takes its own keys, or Enter and Esc in it went to the form
      // behind and the box stayed.
      auto* form = dynamic_cast<TForm*>(controls_.value(window, nullptr));
      if (!form) return false;
      if (event->type() == QEvent::KeyPress) TakeActivation(window);
      auto* key = static_cast<QKeyEvent*>(event);
      const TKey vk = KeyOf(key);
      const TShiftState shift = ShiftOf(key->modifiers());
      bool consumed = false;
      if (event->type() == QEvent::KeyRelease) {
        // X11 repeats a held key as release and press pairs: only the real
        // release counts, so a held key stays held.
        if (key->isAutoRepeat()) return true;
        if (vk) app_.Dispatch([&] { consumed = form->KeyUp(vk, shift); });
        return consumed;
      }
      if (vk) app_.Dispatch([&] { consumed = form->KeyDown(vk, shift); });
      const QString text = key->text();
      if (!consumed && text.size() == 1 && text[0].unicode() < 128 && text[0].unicode() >= 8)
        app_.Dispatch([&] { consumed = form->KeyPress(static_cast<char>(text[0].unicode())); });
      return consumed;
    }
    case QEvent::MouseButtonPress:
      HideHintText();
      if (auto* widget = qobject_cast<QWidget*>(watched); widget && dynamic_cast<TForm*>(ControlOf(widget->window())))
        TakeActivation(widget->window());
      [[fallthrough]];
    case QEvent::MouseButtonRelease:
      app_.Screen().LeftButtonDown = static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton;
      return false;
    case QEvent::MouseMove: {
      const QPointF p = static_cast<QMouseEvent*>(event)->globalPosition();
      app_.Screen().CursorPos = TPoint{static_cast<int>(p.x()), static_cast<int>(p.y())};
      return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      // Files from the desktop go to the nearest control that takes them.
      auto* widget = qobject_cast<QWidget*>(watched);
      TControl* control = widget ? ControlOf(widget) : nullptr;
      TWinControl* target = nullptr;
      for (TControl* c = control; c && !target; c = c->Parent())
        if (auto* win = dynamic_cast<TWinControl*>(c); win && win->AcceptFiles()) target = win;
      auto* drop = static_cast<QDropEvent*>(event);
      std::vector<std::string> files;
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toUtf8().toStdString());
      if (!target || files.empty()) return false;
      drop->acceptProposedAction();
      if (event->type() == QEvent::Drop) app_.Dispatch([&] { target->DropFiles(files); });
      return true;
    }
    case QEvent::ToolTip: {
      auto* widget = qobject_cast<QWidget*>(watched);
      TControl* control = widget ? ControlOf(widget) : nullptr;
      if (!control) return false;
      auto* help = static_cast<QHelpEvent*>(event);
      std::string text;
      THintInfo info;
      bool show = false;
      app_.Dispatch([&] {
        show = app_.HintFor(*control, TPoint{help->globalPos().x(), help->globalPos().y()}, text, info);
      });
      if (show) {
        ShowHintText(info, text, widget, app_.HintHidePause);
      } else if (!OnHintOwner(help->globalPos())) {
        // Qt asks for the widget the pointer entered last: the toolbar's
        // icon, under the highlight whose hint was shown on entering it.
        // That hint stays while the pointer is on the highlight.
        HideHintText();
      }
      return true;
    }
    default: return false;
  }
}
