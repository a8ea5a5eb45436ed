#include "platform/qt/qt_views.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QComboBox>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QStyleOptionMenuItem>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QAbstractTableModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/qt/qt_services.h"
#include "platform/ui/grid.h"

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.c_str(), static_cast<int>(s.size())); }

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The windows are laid out in fixed greys; the visual style repaints them
// in its own colours, as a style repaints a form's face, so that every
// window looks like one program in each style. Faces take the style's
// window colour, the toolbar's darker grey its button colour (the
// toolbar's pictures are drawn on that colour in each style), text boxes
// its field colour, and grey or black text the style's text colour.
// Pictures, the panes and coloured texts (links, notices) keep their own
// colours.
constexpr TColor kToolbarGrey = RGB(62, 62, 62);

bool IsFaceGrey(TColor c) {
  constexpr TColor faces[] = {clBtnFace, 0xEEEEEE,        0xE0E0E0,    0xDFDFDF,
                              RGB(64, 64, 64), RGB(45, 45, 45), kToolbarGrey};
  return std::find(std::begin(faces), std::end(faces), c) != std::end(faces);
}

QColor StyledFace(TColor c) {
  if (!IsFaceGrey(c)) return ToQColor(c);
  return QApplication::palette().color(c == kToolbarGrey ? QPalette::Button : QPalette::Window);
}

// A white panel is a field (the status line with its percentage beside
// the progress bar): it takes the style's field colour, unless it keeps
// its own.
bool IsWhitePanel(const TControl& c) {
  const auto* panel = dynamic_cast<const TPanel*>(&c);
  return c.Color() == clWhite && panel && panel->StyleClient;
}
bool IsStyledGround(const TControl& c) { return IsFaceGrey(c.Color()) || IsWhitePanel(c); }
QColor StyledGround(const TControl& c) {
  return IsWhitePanel(c) ? QApplication::palette().color(QPalette::Base) : StyledFace(c.Color());
}

bool IsFieldColour(TColor c) { return c == clWindow || c == RGB(35, 35, 35) || IsFaceGrey(c); }

QColor StyledField(TColor c) {
  return IsFieldColour(c) ? QApplication::palette().color(QPalette::Base) : ToQColor(c);
}

// Text on a ground the style repaints: grey and black text takes the
// style's colour for `role`, coloured text (links, notices) keeps its
// colour unless it would hardly show on the new ground, where it takes the
// style's link colour. Text on a ground of its own keeps its colour.
QColor StyledText(TColor c, bool groundStyled, QPalette::ColorRole role) {
  const QColor own = ToQColor(c);
  if (!groundStyled) return own;
  const QPalette palette = QApplication::palette();
  if (GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) return palette.color(role);
  const QColor ground = palette.color(role == QPalette::Text ? QPalette::Base : QPalette::Window);
  return std::abs(own.lightness() - ground.lightness()) < 70 ? palette.color(QPalette::Link) : own;
}

// Labels show "&&" as "&" and drop single mnemonic marks.
QString WithoutMnemonics(const std::string& caption) {
  QString out;
  const QString in = Q(caption);
  for (int i = 0; i < in.size(); ++i) {
    if (in[i] == '&') {
      if (i + 1 < in.size() && in[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += in[i];
  }
  return out;
}

bool SameFont(const TFont& a, const TFont& b) {
  return a.Name == b.Name && a.Size == b.Size && a.Height == b.Height && a.Color == b.Color && a.Style == b.Style;
}

QFont ToQFont(const TFont& f) {
  QFont q(Q(f.Name));
  if (f.Height != 0)
    q.setPixelSize(std::abs(f.Height));
  else
    q.setPointSize(std::max(f.Size, 1));
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setUnderline(f.Style & fsUnderline);
  q.setStrikeOut(f.Style & fsStrikeOut);
  return q;
}

QCursor ToQCursor(int cursor) {
  switch (cursor) {
    case crHandPoint: return Qt::PointingHandCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: break;
  }
  if (cursor > 0 && HasApplication()) {
    const auto& custom = Application().Screen().Cursors;
    if (auto it = custom.find(cursor); it != custom.end() && !it->second.Empty()) {
      const QImage image = ToQImage(it->second);
      return QCursor(QPixmap::fromImage(image), image.width() / 2, image.height() / 2);
    }
    // The program's hand cursor until its picture is drawn.
    if (cursor == 3) return Qt::OpenHandCursor;
  }
  return Qt::ArrowCursor;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

TKey KeyOf(const QKeyEvent* e) {
  const int k = e->key();
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<TKey>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<TKey>((keypad ? 0x60 : '0') + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<TKey>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Plus: return keypad ? VK_ADD : static_cast<TKey>(0xBB);
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : static_cast<TKey>(0xBD);
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return 0;
  }
}

// Where a container's client area starts inside its widget.
QPoint ClientOffset(const TWinControl* parent) {
  if (const auto* panel = dynamic_cast<const TPanel*>(parent); panel && panel->BorderStyle == bsSingle)
    return QPoint(1, 1);
  return QPoint(0, 0);
}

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

class BaseView;

// Mouse input of a widget goes to its model; graphic controls click on the
// release inside, widgets with a click of their own report it themselves.
template <class Base>
class Forwarding : public Base {
 public:
  Forwarding(TApplication& app, TControl& control, bool clicksOnRelease, QWidget* parent)
      : Base(parent), app_(app), control_(control), clicksOnRelease_(clicksOnRelease) {
    this->setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    Base::mousePressEvent(e);
    pressed_ = e->button() == Qt::LeftButton;
    const QPointF p = e->position();
    app_.Dispatch([&] {
      control_.MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), static_cast<int>(p.x()),
                         static_cast<int>(p.y()));
    });
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Base::mouseReleaseEvent(e);
    const QPointF p = e->position();
    if (clicksOnRelease_ && pressed_ && e->button() == Qt::LeftButton && this->rect().contains(p.toPoint()))
      app_.Dispatch([&] { control_.Click(); });
    pressed_ = false;
    app_.Dispatch([&] {
      control_.MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), static_cast<int>(p.x()),
                       static_cast<int>(p.y()));
    });
    e->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    Base::mouseDoubleClickEvent(e);
    app_.Dispatch([&] { control_.DblClick(); });
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Base::mouseMoveEvent(e);
    const QPointF p = e->position();
    app_.Dispatch([&] {
      control_.MouseMove(ShiftOf(e->modifiers(), e->buttons()), static_cast<int>(p.x()), static_cast<int>(p.y()));
    });
    e->accept();
  }
  void enterEvent(QEnterEvent* e) override {
    Base::enterEvent(e);
    app_.Dispatch([&] { control_.MouseEnter(); });
  }
  void leaveEvent(QEvent* e) override {
    Base::leaveEvent(e);
    app_.Dispatch([&] { control_.MouseLeave(); });
  }
  void focusInEvent(QFocusEvent* e) override {
    Base::focusInEvent(e);
    auto* win = dynamic_cast<TWinControl*>(&control_);
    TForm* form = control_.ParentForm();
    if (win && form && form != win) app_.Dispatch([&] { form->SetActiveControl(win); });
  }

  TApplication& app_;
  TControl& control_;

 private:
  bool clicksOnRelease_;
  bool pressed_ = false;
};

class BaseView : public ControlView {
 public:
  BaseView(QtViewFactory& factory, TControl& control) : factory_(factory), control_(control) {}
  ~BaseView() override {
    if (widget_) {
      factory_.Unregister(widget_);
      delete widget_.data();
    }
  }
  QWidget* Widget() const { return widget_; }
  void Sync() override {
    if (!widget_) return;
    SyncGeometry();
    if (auto* win = dynamic_cast<TWinControl*>(&control_); win && widget_->acceptDrops() != win->AcceptFiles())
      widget_->setAcceptDrops(win->AcceptFiles());
    SyncSpecific();
  }
  void Invalidate() override {
    if (widget_) widget_->update();
  }
  void Repaint() override {
    if (widget_) widget_->repaint();
  }

 protected:
  // Called by the adaptors once their widget exists.
  void Attach(QWidget* widget) {
    widget_ = widget;
    factory_.Register(widget, control_);
    if (TWinControl* parent = control_.Parent()) {
      const auto& siblings = parent->Controls();
      zIndex_ = static_cast<int>(std::find(siblings.begin(), siblings.end(), &control_) - siblings.begin());
    }
    Sync();
  }
  virtual void SyncSpecific() {}
  TApplication& App() { return factory_.App(); }
  // The font, when the model changed it, and its colour as `role` (none
  // where the style sheet colours the text).
  void SyncFont(QPalette::ColorRole role) {
    const TFont& f = control_.Font();
    if (fontSet_ && SameFont(f, font_)) return;
    font_ = f;
    fontSet_ = true;
    widget_->setFont(ToQFont(f));
    if (role == QPalette::NoRole) return;
    QPalette p = widget_->palette();
    p.setColor(role, StyledText(f.Color, GroundStyled(role), role));
    widget_->setPalette(p);
  }
  // Whether the style repaints what the control's text stands on: a
  // field's own colour, a container's face, or else the face of the
  // control it lies on.
  bool GroundStyled(QPalette::ColorRole role) const {
    if (role == QPalette::Text) return IsFieldColour(control_.Color());
    const bool ownFace = dynamic_cast<const TPanel*>(&control_) || dynamic_cast<const TForm*>(&control_) ||
                         dynamic_cast<const TScrollBox*>(&control_);
    const TControl* ground = ownFace ? &control_ : control_.Parent();
    return ground && IsStyledGround(*ground);
  }
  // A text field takes the model's colour, so its text (the font's colour)
  // stays readable whatever the style paints fields with.
  void SyncFieldColours() {
    SyncFont(QPalette::Text);
    if (control_.Color() == fieldBase_) return;
    fieldBase_ = control_.Color();
    QPalette p = widget_->palette();
    p.setColor(QPalette::Base, StyledField(fieldBase_));
    p.setColor(QPalette::Text, StyledText(control_.Font().Color, IsFieldColour(fieldBase_), QPalette::Text));
    widget_->setPalette(p);
  }
  // A background of the model's colour.
  void SyncBackground() {
    const TColor c = control_.Color();
    if (c == background_) return;
    background_ = c;
    widget_->setAutoFillBackground(true);
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, StyledGround(control_));
    widget_->setPalette(p);
  }

  QtViewFactory& factory_;
  TControl& control_;
  QPointer<QWidget> widget_;

 private:
  void SyncGeometry() {
    TWinControl* parent = control_.Parent();
    if (!parent) return;
    const QPoint off = ClientOffset(parent);
    const QRect r(control_.Left() + off.x(), control_.Top() + off.y(), control_.Width(), control_.Height());
    if (widget_->geometry() != r) widget_->setGeometry(r);
    if (widget_->isHidden() == control_.Visible()) widget_->setVisible(control_.Visible());
    if (widget_->testAttribute(Qt::WA_Disabled) == control_.Enabled()) {
      widget_->setEnabled(control_.Enabled());
      ShowEnabledState();
    }
    if (control_.Cursor() != cursor_) {
      cursor_ = control_.Cursor();
      if (cursor_ == crDefault)
        widget_->unsetCursor();
      else
        widget_->setCursor(ToQCursor(cursor_));
    }
    // Restack the siblings when this control moved among them.
    const auto& siblings = parent->Controls();
    const int index = static_cast<int>(std::find(siblings.begin(), siblings.end(), &control_) - siblings.begin());
    if (index != zIndex_) {
      zIndex_ = index;
      for (TControl* sibling : siblings)
        if (auto* view = dynamic_cast<BaseView*>(sibling->View()); view && view->widget_) view->widget_->raise();
    }
    if (auto* win = dynamic_cast<TWinControl*>(&control_)) {
      TForm* form = control_.ParentForm();
      if (form && form->ActiveControl() == win && form->Active() && !widget_->hasFocus() && widget_->isVisible())
        widget_->setFocus(Qt::OtherFocusReason);
    }
  }

  // The style sheets and the colours a model gives its control paint a
  // disabled control as an enabled one: it is drawn faded instead. Push and
  // tool buttons grey their captions in every style already.
  void ShowEnabledState() {
    if (widget_->isWindow() || qobject_cast<QPushButton*>(widget_) || qobject_cast<QToolButton*>(widget_)) return;
    if (control_.Enabled()) {
      widget_->setGraphicsEffect(nullptr);
    } else {
      auto* faded = new QGraphicsOpacityEffect(widget_);
      faded->setOpacity(0.4);
      widget_->setGraphicsEffect(faded);
    }
  }

  TFont font_;
  bool fontSet_ = false;
  TColor background_ = clNone;
  TColor fieldBase_ = clNone;

 public:
  void Restyle() {
    fontSet_ = false;
    background_ = clNone;
    fieldBase_ = clNone;
    if (widget_) Sync();
  }

 private:
  int cursor_ = INT_MIN;
  int zIndex_ = -1;
};

// ------------------------------------------------------------------ forms

class FormView;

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
    app_.Dispatch(
        [&] { form_.MouseMove(ShiftOf(e->modifiers(), e->buttons()), static_cast<int>(p.x()), static_cast<int>(p.y())); });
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
    const QSize minimum(std::max(form_.MinWidth - form_.FrameWidth(), 0), std::max(form_.MinHeight - form_.FrameHeight(), 0));
    if (w->minimumSize() != minimum) w->setMinimumSize(minimum);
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

// ---------------------------------------------------------------- controls

QWidget* ParentWidget(QtViewFactory& factory, TControl& control) { return factory.WidgetOf(control.Parent()); }

class LabelView : public BaseView {
 public:
  LabelView(QtViewFactory& f, TLabel& label) : BaseView(f, label), label_(label) {
    auto* w = new Forwarding<QLabel>(f.App(), label, true, ParentWidget(f, label));
    w->setAttribute(Qt::WA_TranslucentBackground);
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QLabel*>(widget_.data());
    const QString text = label_.ShowAccelChar ? WithoutMnemonics(label_.Caption()) : Q(label_.Caption());
    if (w->text() != text) w->setText(text);
    Qt::Alignment a = Qt::AlignVCenter;
    a |= label_.Alignment() == taRightJustify ? Qt::AlignRight : label_.Alignment() == taCenter ? Qt::AlignHCenter
                                                                                                  : Qt::AlignLeft;
    if (w->alignment() != a) w->setAlignment(a);
    SyncFont(QPalette::WindowText);
    // The model measures with its own fonts; where Qt's font for the text
    // is wider, an auto-sized label grows rather than cutting its caption.
    if (label_.AutoSize()) {
      const int need = w->fontMetrics().horizontalAdvance(text) + 1;
      if (w->width() < need) {
        QRect r = w->geometry();
        if (label_.Alignment() == taRightJustify)
          r.setLeft(r.right() - need + 1);
        else
          r.setWidth(need);
        w->setGeometry(r);
      }
    }
  }

 private:
  TLabel& label_;
};

class ContainerView : public BaseView {
 public:
  ContainerView(QtViewFactory& f, TWinControl& c, TBorderStyle border) : BaseView(f, c) {
    auto* w = new Forwarding<QFrame>(f.App(), c, true, ParentWidget(f, c));
    if (border == bsSingle) {
      w->setFrameStyle(QFrame::Box | QFrame::Plain);
      w->setLineWidth(1);
    }
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    SyncBackground();
    SyncFont(QPalette::WindowText);
  }
};

class GroupBoxView : public BaseView {
 public:
  GroupBoxView(QtViewFactory& f, TGroupBox& box) : BaseView(f, box), box_(box) {
    Attach(new Forwarding<QGroupBox>(f.App(), box, true, ParentWidget(f, box)));
  }

 protected:
  void SyncSpecific() override {
    SyncBackground();
    SyncFont(QPalette::WindowText);
    auto* w = static_cast<QGroupBox*>(widget_.data());
    if (w->title() != Q(box_.Caption())) w->setTitle(Q(box_.Caption()));
  }

 private:
  TGroupBox& box_;
};

// A caption on one line in the button's own font when it fits, with the
// style's padding or, failing that, a tight one; else broken at the space
// nearest its middle; the font shrinks only while neither fits, so that a
// long caption keeps the font of the buttons beside it.
struct FittedCaption {
  QString text;
  QFont font;
  bool tight = false;
};

FittedCaption FitCaption(const QString& caption, const QFont& own, QSize box) {
  // The styles pad a caption by 10 pixels a side; a tight one gets 2.
  constexpr int kPadding = 10, kTightPadding = 2, kBorder = 1;
  QString broken = caption;
  if (const qsizetype middle = caption.size() / 2; caption.contains(' ')) {
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
      if (caption[i] == ' ' && (best < 0 || std::abs(i - middle) < std::abs(best - middle))) best = i;
    broken[best] = '\n';
  }
  const auto fits = [&](const QFont& font) -> std::optional<FittedCaption> {
    const QFontMetrics m(font);
    const int width = m.horizontalAdvance(caption);
    if (width + 2 * (kPadding + kBorder) <= box.width()) return FittedCaption{caption, font, false};
    if (width + 2 * (kTightPadding + kBorder) <= box.width()) return FittedCaption{caption, font, true};
    int widest = 0;
    for (const QString& line : broken.split('\n')) widest = std::max(widest, m.horizontalAdvance(line));
    if (broken != caption && widest + 2 * (kTightPadding + kBorder) <= box.width() &&
        2 * m.lineSpacing() + 2 * kBorder <= box.height())
      return FittedCaption{broken, font, true};
    return std::nullopt;
  };
  if (auto fitted = fits(own)) return *fitted;
  QFont font = own;
  for (int px = QFontInfo(own).pixelSize() - 1; px >= 7; --px) {
    font.setPixelSize(px);
    if (auto fitted = fits(font)) return *fitted;
  }
  return {broken, font, true};
}

class ButtonView : public BaseView {
 public:
  ButtonView(QtViewFactory& f, TButton& button) : BaseView(f, button), button_(button) {
    auto* w = new Forwarding<QPushButton>(f.App(), button, false, ParentWidget(f, button));
    QObject::connect(w, &QPushButton::clicked, [&app = f.App(), &button] { app.Dispatch([&] { button.Click(); }); });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QPushButton*>(widget_.data());
    // The model's font, which the forms size their buttons by and which
    // a caption too long for its button is fitted in.
    const TFont& model = button_.Font();
    const FittedCaption fitted = FitCaption(Q(button_.Caption()), ToQFont(model), w->size());
    if (w->text() != fitted.text) w->setText(fitted.text);
    // The style sheet colours the captions: a colour of the button's own
    // (the batch's dark red "Process") and the tight padding of a long
    // caption go into a sheet of its own, disabled captions keeping the
    // style's colour.
    const TFont plain = button_.Parent() ? button_.Parent()->Font() : TFont{};
    QString sheet;
    if (model.Color != plain.Color) {
      const QColor disabled = w->palette().color(QPalette::Disabled, QPalette::ButtonText);
      sheet += QString("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                   .arg(ToQColor(model.Color).name(), disabled.name());
    }
    if (fitted.tight) sheet += "QPushButton { padding: 0px 2px; }";
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
    // After the sheet: a new sheet gives the button the application's font.
    if (w->font() != fitted.font) w->setFont(fitted.font);
  }

 private:
  TButton& button_;
};

class SpeedButtonView : public BaseView {
 public:
  SpeedButtonView(QtViewFactory& f, TSpeedButton& button) : BaseView(f, button), button_(button) {
    auto* w = new Forwarding<QToolButton>(f.App(), button, false, ParentWidget(f, button));
    w->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QObject::connect(w, &QToolButton::clicked, [&app = f.App(), &button] { app.Dispatch([&] { button.Click(); }); });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QToolButton*>(widget_.data());
    if (w->text() != Q(button_.Caption())) w->setText(Q(button_.Caption()));
    w->setAutoRaise(button_.Flat);
    if (!button_.Glyph.Empty() && w->icon().isNull())
      w->setIcon(QIcon(QPixmap::fromImage(ToQImage(button_.Glyph))));
  }

 private:
  TSpeedButton& button_;
};

template <class Model, class QtWidget>
class CheckView : public BaseView {
 public:
  CheckView(QtViewFactory& f, Model& model) : BaseView(f, model), model_(model) {
    auto* w = new Forwarding<QtWidget>(f.App(), model, false, ParentWidget(f, model));
    if constexpr (std::is_same_v<QtWidget, QRadioButton>) w->setAutoExclusive(false);
    QObject::connect(w, &QtWidget::clicked, [&app = f.App(), &model](bool checked) {
      if (checked != model.Checked()) app.Dispatch([&] { model.Click(); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QtWidget*>(widget_.data());
    const QSignalBlocker block(w);
    if (w->text() != Q(model_.Caption())) w->setText(Q(model_.Caption()));
    if (w->isChecked() != model_.Checked()) w->setChecked(model_.Checked());
    SyncFont(QPalette::WindowText);
  }

 private:
  Model& model_;
};

class EditView : public BaseView {
 public:
  EditView(QtViewFactory& f, TEdit& edit) : BaseView(f, edit), edit_(edit) {
    auto* w = new Forwarding<QLineEdit>(f.App(), edit, true, ParentWidget(f, edit));
    QObject::connect(w, &QLineEdit::textEdited, [&app = f.App(), &edit](const QString& text) {
      app.Dispatch([&] { edit.SetText(text.toUtf8().toStdString()); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QLineEdit*>(widget_.data());
    const QSignalBlocker block(w);
    if (w->text() != Q(edit_.Text())) {
      w->setText(Q(edit_.Text()));
      // A text set by the program shows from its start, as the platform's
      // edit boxes do; Qt's would scroll to its end.
      w->setCursorPosition(0);
    }
    if (edit_.SelectAllRequests() != selectAllSeen_) {
      selectAllSeen_ = edit_.SelectAllRequests();
      if (edit_.AllSelected()) w->selectAll();
    }
    w->setReadOnly(edit_.ReadOnly);
    w->setFrame(edit_.BorderVisible);
    if (edit_.MaxLength > 0) w->setMaxLength(edit_.MaxLength);
    if (edit_.NumbersOnly && !w->validator())
      w->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), w));
    SyncFieldColours();
  }

 private:
  TEdit& edit_;
  int selectAllSeen_ = 0;
};

class MemoView : public BaseView {
 public:
  MemoView(QtViewFactory& f, TMemo& memo) : BaseView(f, memo), memo_(memo) {
    auto* w = new Forwarding<QPlainTextEdit>(f.App(), memo, true, ParentWidget(f, memo));
    QObject::connect(w, &QPlainTextEdit::textChanged, [&app = f.App(), &memo, w] {
      if (!memo.ReadOnly) app.Dispatch([&] { memo.SetText(w->toPlainText().toUtf8().toStdString()); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QPlainTextEdit*>(widget_.data());
    const QSignalBlocker block(w);
    const QString text = Q(memo_.Text());
    if (w->toPlainText() != text) w->setPlainText(text);
    // A read-only box shows its message with no caret and takes no focus.
    w->setReadOnly(memo_.ReadOnly);
    w->setTextInteractionFlags(memo_.ReadOnly ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
    w->setFocusPolicy(memo_.ReadOnly ? Qt::NoFocus : Qt::StrongFocus);
    w->setFrameShape(memo_.BorderVisible ? QFrame::StyledPanel : QFrame::NoFrame);
    SyncFont(QPalette::Text);
    // The styles paint scroll areas' viewports from the application's
    // palette; a sheet of the box's own keeps its colours and its text
    // readable in every style.
    // The sheet names the font too: a sheet of its own drops the one set.
    const QFont font = ToQFont(memo_.Font());
    const QString size = font.pixelSize() > 0 ? QString("%1px").arg(font.pixelSize()) : QString("%1pt").arg(font.pointSize());
    const QString sheet = QString("QPlainTextEdit { background-color: %1; color: %2; font-family: \"%3\"; font-size: %4; }")
                              .arg(StyledField(memo_.Color()).name(),
                                   StyledText(memo_.Font().Color, IsFieldColour(memo_.Color()), QPalette::Text).name(),
                                   font.family(), size);
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
  }

 private:
  TMemo& memo_;
};

QStringList ItemsOf(const TItemsControl& c) {
  QStringList items;
  for (const std::string& s : c.Items()) items << Q(s);
  return items;
}

class ComboBoxView : public BaseView {
 public:
  ComboBoxView(QtViewFactory& f, TComboBox& combo) : BaseView(f, combo), combo_(combo) {
    auto* w = new Forwarding<QComboBox>(f.App(), combo, false, ParentWidget(f, combo));
    QObject::connect(w, QOverload<int>::of(&QComboBox::activated),
                     [&app = f.App(), &combo](int index) { app.Dispatch([&] { combo.Select(index); }); });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QComboBox*>(widget_.data());
    const QSignalBlocker block(w);
    SyncFont(QPalette::NoRole);
    const QStringList items = ItemsOf(combo_);
    if (items != items_) {
      items_ = items;
      w->clear();
      w->addItems(items);
    }
    if (w->currentIndex() != combo_.ItemIndex()) w->setCurrentIndex(combo_.ItemIndex());
    // Shown while no item is selected.
    const QString text = combo_.ItemIndex() < 0 ? Q(combo_.Text()) : QString();
    if (w->placeholderText() != text) w->setPlaceholderText(text);
  }

 private:
  TComboBox& combo_;
  QStringList items_;
};

// An owner-drawn list shows the rows its model paints; a click on a row
// selects it as on a standard list.
class OwnerDrawnListWidget : public Forwarding<QWidget> {
 public:
  OwnerDrawnListWidget(TApplication& app, TListBox& list, QWidget* parent)
      : Forwarding<QWidget>(app, list, false, parent), list_(list) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    TBitmap surface;
    app_.Dispatch([&] { list_.PaintItems(surface); });
    if (surface.Empty()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, ToQImage(surface));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    Forwarding<QWidget>::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !rect().contains(p)) return;
    const int row = list_.ItemAtPos(p.x(), p.y());
    if (row >= 0) app_.Dispatch([&] { list_.Select(row); });
  }

 private:
  TListBox& list_;
};

class OwnerDrawnListView : public BaseView {
 public:
  OwnerDrawnListView(QtViewFactory& f, TListBox& list) : BaseView(f, list) {
    Attach(new OwnerDrawnListWidget(f.App(), list, ParentWidget(f, list)));
  }

 protected:
  // Rows and highlight live in the model: repaint on every change.
  void SyncSpecific() override { widget_->update(); }
};

class ListBoxView : public BaseView {
 public:
  ListBoxView(QtViewFactory& f, TListBox& list) : BaseView(f, list), list_(list) {
    auto* w = new Forwarding<QListWidget>(f.App(), list, false, ParentWidget(f, list));
    if (list.MultiSelect) {
      w->setSelectionMode(QAbstractItemView::ExtendedSelection);
      // The user's selection goes to the model row by row.
      QObject::connect(w, &QListWidget::itemSelectionChanged, [&app = f.App(), &list, w] {
        app.Dispatch([&] {
          for (int row = 0; row < w->count() && row < list.Count(); ++row)
            list.SetSelected(row, w->item(row)->isSelected());
        });
      });
    }
    QObject::connect(w, &QListWidget::itemClicked, [&app = f.App(), &list, w](QListWidgetItem* item) {
      const int row = w->row(item);
      app.Dispatch([&] { list.Select(row); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QListWidget*>(widget_.data());
    const QSignalBlocker block(w);
    const QStringList items = ItemsOf(list_);
    if (items != items_) {
      items_ = items;
      w->clear();
      w->addItems(items);
    }
    if (w->currentRow() != list_.ItemIndex()) w->setCurrentRow(list_.ItemIndex(), QItemSelectionModel::NoUpdate);
    if (list_.MultiSelect) {
      for (int row = 0; row < w->count(); ++row)
        if (w->item(row)->isSelected() != list_.Selected(row)) w->item(row)->setSelected(list_.Selected(row));
    } else if (w->currentRow() >= 0 && !w->currentItem()->isSelected()) {
      w->currentItem()->setSelected(true);
    }
    // The style sheet paints the list's field; a text colour pushed into
    // the palette after it would win over the sheet's and leave the model's
    // black on the dark styles' near-black field.
    SyncFont(QPalette::NoRole);
  }

 private:
  TListBox& list_;
  QStringList items_;
};

// The cells as Qt's table asks for them: only those it paints, so a grid
// of any size shows at once. The counts are those of the last reset, as
// Qt requires between its signals.
class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(TStringGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : cols_; }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.row() < grid_.FixedRows ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const bool fixed = index.row() < grid_.FixedRows;
    switch (role) {
      case Qt::DisplayRole:
        return ShownText(grid_.Cell(index.column(), index.row()));
      // The cells take the model's colours, so their text reads whatever
      // the style paints item views with; the fixed rows are shaded as the
      // style's faces.
      case Qt::ForegroundRole:
        return QBrush(StyledText(grid_.Font().Color, fixed || IsFieldColour(grid_.Color()),
                                 fixed ? QPalette::WindowText : QPalette::Text));
      case Qt::BackgroundRole:
        return QBrush(fixed ? StyledFace(clBtnFace) : StyledField(grid_.Color()));
      default:
        return {};
    }
  }

  // The model's counts changed: everything anew; else the cells' texts.
  void Refresh() {
    if (rows_ != grid_.RowCount() || cols_ != grid_.ColCount()) {
      beginResetModel();
      rows_ = grid_.RowCount();
      cols_ = grid_.ColCount();
      endResetModel();
    } else if (rows_ > 0 && cols_ > 0) {
      emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    }
  }

 private:
  // No column shows more than a few hundred characters; laying out a cell
  // of megabytes to cut it at the column's edge takes seconds and
  // gigabytes.
  static QString ShownText(const std::string& cell) {
    constexpr size_t kShownBytes = 1024;
    if (cell.size() <= kShownBytes) return Q(cell);
    size_t cut = kShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return Q(cell.substr(0, cut)) + QChar(0x2026);
  }

  TStringGrid& grid_;
  int rows_ = 0, cols_ = 0;
};

// The grid shows every cell as the model holds it, fixed rows shaded; a
// left press selects the cell under the pointer in the model first.
class GridWidget : public QTableView {
 public:
  GridWidget(TApplication& app, TStringGrid& grid, QWidget* parent)
      : QTableView(parent), app_(app), grid_(grid), model_(new GridModel(grid, this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // One height for every row: Qt then never measures the rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
  }
  GridModel& Model() { return *model_; }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    const QModelIndex index = indexAt(p);
    if (e->button() == Qt::LeftButton && index.isValid())
      app_.Dispatch([&] { grid_.SelectCell(index.column(), index.row()); });
    app_.Dispatch([&] { grid_.MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    app_.Dispatch([&] { grid_.MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
    e->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }

 private:
  TApplication& app_;
  TStringGrid& grid_;
  GridModel* model_;
};

class GridView : public BaseView {
 public:
  GridView(QtViewFactory& f, TStringGrid& grid) : BaseView(f, grid), grid_(grid) {
    Attach(new GridWidget(f.App(), grid, ParentWidget(f, grid)));
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<GridWidget*>(widget_.data());
    const QSignalBlocker block(w);
    w->Model().Refresh();
    QHeaderView* rows = w->verticalHeader();
    if (rows->defaultSectionSize() != grid_.DefaultRowHeight) {
      rows->setMinimumSectionSize(std::min(grid_.DefaultRowHeight, rows->minimumSectionSize()));
      rows->setDefaultSectionSize(grid_.DefaultRowHeight);
    }
    for (int c = 0; c < grid_.ColCount(); ++c) {
      const int width = grid_.ColWidth(c);
      w->setColumnHidden(c, width < 0);
      if (width >= 0 && w->columnWidth(c) != width) w->setColumnWidth(c, width);
    }
    const QModelIndex current = w->Model().index(grid_.Row(), grid_.Col());
    if (w->currentIndex() != current)
      w->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    SyncFont(QPalette::Text);
  }

 private:
  TStringGrid& grid_;
};

class TrackBarView : public BaseView {
 public:
  TrackBarView(QtViewFactory& f, TTrackBar& track) : BaseView(f, track), track_(track) {
    auto* w = new Forwarding<QSlider>(f.App(), track, false, ParentWidget(f, track));
    TApplication& app = f.App();
    QObject::connect(w, &QSlider::sliderPressed, [&app] { app.Screen().LeftButtonDown = true; });
    QObject::connect(w, &QSlider::valueChanged,
                     [&app, &track](int value) { app.Dispatch([&] { track.Scrolled(value); }); });
    QObject::connect(w, &QSlider::sliderReleased, [&app, &track, w] {
      app.Screen().LeftButtonDown = false;
      app.Dispatch([&] { track.Scrolled(w->value()); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QSlider*>(widget_.data());
    const QSignalBlocker block(w);
    w->setOrientation(track_.Orientation == trHorizontal ? Qt::Horizontal : Qt::Vertical);
    // A vertical track bar has its minimum at the top, Qt's at the bottom.
    w->setInvertedAppearance(track_.Orientation != trHorizontal);
    w->setInvertedControls(track_.Orientation != trHorizontal);
    if (w->minimum() != track_.Min() || w->maximum() != track_.Max()) w->setRange(track_.Min(), track_.Max());
    if (w->value() != track_.Position()) w->setValue(track_.Position());
    w->setTickPosition(track_.TickStyle == tsNone ? QSlider::NoTicks : QSlider::TicksBelow);
    w->setTickInterval(track_.Frequency);
    w->setPageStep(track_.PageSize);
  }

 private:
  TTrackBar& track_;
};

class ScrollBarView : public BaseView {
 public:
  ScrollBarView(QtViewFactory& f, TScrollBar& bar) : BaseView(f, bar), bar_(bar) {
    auto* w = new Forwarding<QScrollBar>(f.App(), bar, false, ParentWidget(f, bar));
    QObject::connect(w, &QScrollBar::valueChanged,
                     [&app = f.App(), &bar](int value) { app.Dispatch([&] { bar.SetPosition(value); }); });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QScrollBar*>(widget_.data());
    const QSignalBlocker block(w);
    w->setOrientation(bar_.Kind == trHorizontal ? Qt::Horizontal : Qt::Vertical);
    w->setRange(bar_.Min(), bar_.Max());
    if (w->value() != bar_.Position()) w->setValue(bar_.Position());
  }

 private:
  TScrollBar& bar_;
};

class UpDownView : public BaseView {
 public:
  UpDownView(QtViewFactory& f, TUpDown& updown) : BaseView(f, updown) {
    auto* w = new Forwarding<QWidget>(f.App(), updown, false, ParentWidget(f, updown));
    const bool horizontal = updown.Orientation == udHorizontal;
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TUDBtnType order[2] = {horizontal ? btPrev : btNext, horizontal ? btNext : btPrev};
    for (TUDBtnType button : order) {
      auto* arrow = new QToolButton(w);
      if (horizontal)
        arrow->setArrowType(button == btNext ? Qt::RightArrow : Qt::LeftArrow);
      else
        arrow->setArrowType(button == btNext ? Qt::UpArrow : Qt::DownArrow);
      arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      // The styles pad buttons for a caption; an arrow this small would be
      // padded out of sight.
      arrow->setStyleSheet("QToolButton { padding: 0px; }");
      QObject::connect(arrow, &QToolButton::clicked,
                       [&app = f.App(), &updown, button] { app.Dispatch([&] { updown.ClickButton(button); }); });
      // Letting go of an arrow is the spinner's mouse-up. Qt reports the
      // release before the click, so it is queued behind the step.
      QObject::connect(arrow, &QToolButton::released,
                       [&app = f.App(), &updown] { app.Post([&updown] { updown.MouseUp(mbLeft, 0, 0, 0); }); });
      layout->addWidget(arrow);
    }
    Attach(w);
  }
};

class ProgressBarView : public BaseView {
 public:
  ProgressBarView(QtViewFactory& f, TProgressBar& bar) : BaseView(f, bar), bar_(bar) {
    auto* w = new Forwarding<QProgressBar>(f.App(), bar, true, ParentWidget(f, bar));
    w->setTextVisible(false);
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QProgressBar*>(widget_.data());
    if (w->minimum() != bar_.Min() || w->maximum() != bar_.Max()) w->setRange(bar_.Min(), bar_.Max());
    if (w->value() != bar_.Position()) w->setValue(bar_.Position());
  }

 private:
  TProgressBar& bar_;
};

// The source index shown at pane pixel `d` of `shownSize` pixels when a
// picture side of `pictureSize` pixels is laid over them (nearest sample).
int ShownIndex(int d, int shownSize, int pictureSize) {
  if (shownSize == pictureSize) return d;
  const int64_t i = (2 * static_cast<int64_t>(d) + 1) * pictureSize / (2 * static_cast<int64_t>(shownSize));
  return static_cast<int>(std::clamp<int64_t>(i, 0, pictureSize - 1));
}

// The pane pixels `part` of a 24-bit picture laid over `shown`, in the
// screen's own format: only what the paint exposes is sampled, at the
// pane's scale, so a 12-megapixel picture costs what the pane shows of it.
QImage ShownPart(const TBitmap& picture, const QRect& shown, const QRect& part) {
  QImage out(part.size(), QImage::Format_RGB32);
  const int pw = picture.Width(), ph = picture.Height();
  std::vector<int> columns(static_cast<size_t>(part.width()));
  for (int i = 0; i < part.width(); ++i) columns[i] = 3 * ShownIndex(part.x() + i - shown.x(), shown.width(), pw);
  const uint8_t* bits = picture.Bits();
  for (int j = 0; j < part.height(); ++j) {
    const uint8_t* row = bits + picture.RowBytes() * ShownIndex(part.y() + j - shown.y(), shown.height(), ph);
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(j));
    for (int i = 0; i < part.width(); ++i) {
      const uint8_t* p = row + columns[i];
      to[i] = 0xFF000000u | static_cast<QRgb>(p[2]) << 16 | static_cast<QRgb>(p[1]) << 8 | p[0];
    }
  }
  return out;
}

// Paints at a pace their own cost allows: a paint asked for soon after the
// last one waits until the time since that paint is many times what it
// took, and the requests meanwhile become one. A run refreshes its result
// after every few strokes; so the pane still follows it several times a
// second while showing it takes a small, bounded share of the run.
class PaintPace {
 public:
  PaintPace() { clock_.start(); }
  // Milliseconds a paint asked for now should wait; 0 for at once.
  int Wait() const {
    if (lastEnd_ < 0) return 0;
    const qint64 due = lastEnd_ + kSpacing * lastCost_;
    return static_cast<int>(std::max<qint64>(0, (due - clock_.nsecsElapsed() + 999999) / 1000000));
  }
  void Started() { started_ = clock_.nsecsElapsed(); }
  void Ended() {
    lastEnd_ = clock_.nsecsElapsed();
    lastCost_ = lastEnd_ - started_;
  }

 private:
  // At most one part in this many of the time goes to the paints.
  static constexpr qint64 kSpacing = 16;
  QElapsedTimer clock_;
  qint64 started_ = 0;
  qint64 lastEnd_ = -1;
  qint64 lastCost_ = 0;
};

class ImageWidget : public Forwarding<QWidget> {
 public:
  ImageWidget(TApplication& app, TImage& image, QWidget* parent)
      : Forwarding<QWidget>(app, image, true, parent), image_(image) {
    later_.setSingleShot(true);
    QObject::connect(&later_, &QTimer::timeout, this, [this] { update(); });
  }
  // A paint now (or, with `now` false, at the next pass of the loop), or
  // one later at the pace of the paints.
  void Paint(bool now) {
    const int wait = isVisible() ? pace_.Wait() : 0;
    if (wait == 0) {
      later_.stop();
      if (now)
        repaint();
      else
        update();
    } else if (!later_.isActive()) {
      later_.start(wait);
    }
  }
  // Where the whole picture lies in the widget.
  QRect Shown() const {
    const TBitmap& picture = image_.Picture();
    if (image_.Stretch()) return rect();
    const QSize size(picture.Width(), picture.Height());
    if (image_.Center()) return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    return QRect(QPoint(0, 0), size);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const TBitmap& picture = image_.Picture();
    if (picture.Empty()) return;
    pace_.Started();
    QPainter painter(this);
    if (picture.PixelFormat() == pf24bit) {
      const QRect shown = Shown(), part = event->rect() & shown;
      if (!part.isEmpty()) painter.drawImage(part.topLeft(), ShownPart(picture, shown, part));
    } else {
      // Pictures with their own transparency (the small ones) blend as they are.
      const QImage q = ToQImage(picture);
      painter.drawImage(Shown(), q);
    }
    pace_.Ended();
  }

 private:
  TImage& image_;
  PaintPace pace_;
  QTimer later_;
};

class ImageView : public BaseView {
 public:
  ImageView(QtViewFactory& f, TImage& image) : BaseView(f, image), image_(image) {
    Attach(new ImageWidget(f.App(), image, ParentWidget(f, image)));
  }
  void Invalidate() override {
    Sync();  // an auto-sized control may have taken a new size
    if (widget_) Pane().Paint(false);
  }
  void Repaint() override {
    Sync();
    if (widget_) Pane().Paint(true);
  }

 protected:
  // A picture that covers the whole widget paints every pixel of it: what
  // lies below (the pane's paint box) need not paint first.
  void SyncSpecific() override {
    const TBitmap& picture = image_.Picture();
    const bool covers = !picture.Empty() && picture.PixelFormat() == pf24bit && Pane().Shown().contains(Pane().rect());
    if (widget_->testAttribute(Qt::WA_OpaquePaintEvent) != covers) widget_->setAttribute(Qt::WA_OpaquePaintEvent, covers);
  }

 private:
  ImageWidget& Pane() { return *static_cast<ImageWidget*>(widget_.data()); }
  TImage& image_;
};

// What a paint box shows of the drawing made on it since its last paint
// (the split bar's guide line, the sweeps), laid over the controls in front
// of the box, as drawing on a shared canvas shows on screen; the next paint
// drops it.
class PaintOverlay : public QWidget {
 public:
  explicit PaintOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image);
  }
};

class PaintBoxWidget : public Forwarding<QWidget> {
 public:
  PaintBoxWidget(TApplication& app, TPaintBox& box, QWidget* parent)
      : Forwarding<QWidget>(app, box, true, parent), box_(box) {}
  ~PaintBoxWidget() override { delete overlay_.data(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (box_.PaintPending() || box_.Surface().Width() != width() || box_.Surface().Height() != height())
      app_.Dispatch([&] { box_.Paint(); });
    if (box_.Surface().Empty()) return;
    const QImage now = ToQImage(box_.Surface());
    QPainter painter(this);
    painter.drawImage(0, 0, now);
    if (box_.PaintCount() != paintedCount_ || painted_.size() != now.size() || painted_.format() != now.format()) {
      paintedCount_ = box_.PaintCount();
      painted_ = now.copy();
      if (overlay_) overlay_->hide();
    } else {
      ShowDrawnSincePaint(now);
    }
  }

 private:
  void ShowDrawnSincePaint(const QImage& now) {
    const int bytes = now.depth() / 8;
    QImage drawn;
    for (int y = 0; y < now.height(); ++y) {
      const uchar* a = now.constScanLine(y);
      const uchar* b = painted_.constScanLine(y);
      if (std::memcmp(a, b, static_cast<size_t>(now.width() * bytes)) == 0) continue;
      if (drawn.isNull()) {
        drawn = QImage(now.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
      }
      for (int x = 0; x < now.width(); ++x)
        if (std::memcmp(a + x * bytes, b + x * bytes, static_cast<size_t>(bytes)) != 0)
          drawn.setPixel(x, y, now.pixel(x, y) | 0xFF000000u);
    }
    if (drawn.isNull()) {
      if (overlay_) overlay_->hide();
      return;
    }
    if (!overlay_) overlay_ = new PaintOverlay(parentWidget());
    overlay_->image = std::move(drawn);
    overlay_->setGeometry(geometry());
    overlay_->raise();
    overlay_->show();
    overlay_->update();
  }

  TPaintBox& box_;
  QImage painted_;
  int paintedCount_ = -1;
  QPointer<PaintOverlay> overlay_;
};

class PaintBoxView : public BaseView {
 public:
  PaintBoxView(QtViewFactory& f, TPaintBox& box) : BaseView(f, box) {
    Attach(new PaintBoxWidget(f.App(), box, ParentWidget(f, box)));
  }
};

class ShapeWidget : public Forwarding<QWidget> {
 public:
  ShapeWidget(TApplication& app, TShape& shape, QWidget* parent)
      : Forwarding<QWidget>(app, shape, true, parent), shape_(shape) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const TPen& pen = shape_.Pen();
    const int inset = pen.Style == psClear ? 0 : pen.Width;
    if (pen.Style == psClear)
      painter.setPen(Qt::NoPen);
    else
      painter.setPen(QPen(ToQColor(pen.Color), pen.Width));
    painter.setBrush(shape_.Brush().Style == bsClear ? QBrush() : QBrush(ToQColor(shape_.Brush().Color)));
    QRect r = rect().adjusted(inset / 2, inset / 2, -(inset + 1) / 2, -(inset + 1) / 2);
    const TShapeType type = shape_.Shape();
    if (type == stSquare || type == stCircle) {
      const int side = std::min(r.width(), r.height());
      r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    }
    switch (type) {
      case stEllipse:
      case stCircle: painter.drawEllipse(r); break;
      case stRoundRect: painter.drawRoundedRect(r, r.width() / 4.0, r.height() / 4.0); break;
      default: painter.drawRect(r);
    }
  }

 private:
  TShape& shape_;
};

class ShapeView : public BaseView {
 public:
  ShapeView(QtViewFactory& f, TShape& shape) : BaseView(f, shape) {
    Attach(new ShapeWidget(f.App(), shape, ParentWidget(f, shape)));
  }

 protected:
  void SyncSpecific() override { widget_->update(); }
};

void FillMenu(TApplication& app, QMenu* menu, TMenuItem& items);

// Qt's menus align their texts by the application's direction, whatever
// their own: the menus of a right-to-left window put each item's text
// against its key. Such a menu draws its items with a painter of its own
// direction instead.
class MenuPopup : public QMenu {
 public:
  explicit MenuPopup(const QString& title, QWidget* parent = nullptr) : QMenu(title, parent) {
    // A pop-up is a window of its own and takes no font from its owner:
    // it shows the bar's, the font the program measures its menus in.
    setFont(parent ? parent->font() : ToQFont(TFont()));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (layoutDirection() == QGuiApplication::layoutDirection()) {
      QMenu::paintEvent(event);
      return;
    }
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    QStyleOptionMenuItem panel;
    panel.initFrom(this);
    panel.state = QStyle::State_None;
    panel.checkType = QStyleOptionMenuItem::NotCheckable;
    panel.maxIconWidth = 0;
    panel.reservedShortcutWidth = 0;
    style()->drawPrimitive(QStyle::PE_PanelMenu, &panel, &p, this);
    for (QAction* action : actions()) {
      const QRect r = actionGeometry(action);
      if (!r.isValid() || !event->rect().intersects(r)) continue;
      QStyleOptionMenuItem item;
      initStyleOption(&item, action);
      item.rect = r;
      style()->drawControl(QStyle::CE_MenuItem, &item, &p, this);
    }
    if (const int width = style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, this)) {
      QStyleOptionFrame frame;
      frame.rect = rect();
      frame.palette = palette();
      frame.state = QStyle::State_None;
      frame.lineWidth = width;
      frame.midLineWidth = 0;
      style()->drawPrimitive(QStyle::PE_FrameMenu, &frame, &p, this);
    }
  }
};

QMenu* AddSubmenu(QWidget* owner, const QString& title) {
  auto* menu = new MenuPopup(title, owner);
  if (auto* bar = qobject_cast<QMenuBar*>(owner))
    bar->addMenu(menu);
  else
    static_cast<QMenu*>(owner)->addMenu(menu);
  return menu;
}

QString MenuText(const TMenuItem& item) {
  QString text = Q(item.Caption());
  if (item.ShortCut()) text += "\t" + Q(ShortCutToText(item.ShortCut()));
  return text;
}

// A menu bar's own items show no key (it would crowd the bar).
QAction* AddItem(TApplication& app, QWidget* owner, TMenuItem& item, bool withKey = true) {
  auto* action = new QAction(withKey ? MenuText(item) : Q(item.Caption()), owner);
  action->setEnabled(item.Enabled());
  action->setCheckable(item.Checked());
  action->setChecked(item.Checked());
  QObject::connect(action, &QAction::triggered, [&app, &item] { app.Dispatch([&] { item.Click(); }); });
  owner->addAction(action);
  return action;
}

// Built afresh each time the menu opens, so it shows the items' state now.
void FillMenu(TApplication& app, QMenu* menu, TMenuItem& items) {
  // The submenus of the last opening are built afresh too.
  for (QAction* action : menu->actions())
    if (QMenu* sub = action->menu(); sub && sub->parent() == menu) sub->deleteLater();
  menu->clear();
  for (int i = 0; i < items.Count(); ++i) {
    TMenuItem& item = items.Item(i);
    if (!item.Visible()) continue;
    if (item.IsSeparator()) {
      menu->addSeparator();
    } else if (item.Count() > 0) {
      QMenu* sub = AddSubmenu(menu, Q(item.Caption()));
      QObject::connect(sub, &QMenu::aboutToShow, [&app, sub, &item] { FillMenu(app, sub, item); });
    } else {
      AddItem(app, menu, item);
    }
  }
}

class MenuBarView : public BaseView {
 public:
  MenuBarView(QtViewFactory& f, TActionMainMenuBar& bar) : BaseView(f, bar), bar_(bar) {
    auto* w = new QMenuBar(ParentWidget(f, bar));
    w->setNativeMenuBar(false);
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QMenuBar*>(widget_.data());
    // The bar's own font, which the forms measure its items in.
    SyncFont(QPalette::NoRole);
    // Rebuilt when its items' captions change; their state is read when a
    // menu opens.
    QStringList signature;
    for (int i = 0; i < bar_.Items.Count(); ++i)
      signature << Q(bar_.Items.Item(i).Caption()) + (bar_.Items.Item(i).Enabled() ? "" : "\x01");
    if (signature == signature_) return;
    signature_ = signature;
    w->clear();
    TApplication& app = App();
    for (int i = 0; i < bar_.Items.Count(); ++i) {
      TMenuItem& item = bar_.Items.Item(i);
      if (item.Count() > 0) {
        QMenu* menu = AddSubmenu(w, Q(item.Caption()));
        QObject::connect(menu, &QMenu::aboutToShow, [&app, menu, &item] { FillMenu(app, menu, item); });
        FillMenu(app, menu, item);
      } else {
        AddItem(app, w, item, false);
      }
    }
  }

 private:
  TActionMainMenuBar& bar_;
  QStringList signature_;
};

}  // namespace

// ---------------------------------------------------------------- factory

QtViewFactory::QtViewFactory(TApplication& app) : app_(app) { qApp->installEventFilter(this); }

QtViewFactory::~QtViewFactory() {
  qApp->removeEventFilter(this);
  if (overriding_) QApplication::restoreOverrideCursor();
}

std::unique_ptr<ControlView> QtViewFactory::CreateView(TControl& c) {
  if (auto* form = dynamic_cast<TForm*>(&c)) return std::make_unique<FormView>(*this, *form);
  if (!WidgetOf(c.Parent())) return nullptr;
  if (auto* x = dynamic_cast<TLabel*>(&c)) return std::make_unique<LabelView>(*this, *x);
  if (auto* x = dynamic_cast<TImage*>(&c)) return std::make_unique<ImageView>(*this, *x);
  if (auto* x = dynamic_cast<TPaintBox*>(&c)) return std::make_unique<PaintBoxView>(*this, *x);
  if (auto* x = dynamic_cast<TShape*>(&c)) return std::make_unique<ShapeView>(*this, *x);
  if (auto* x = dynamic_cast<TSpeedButton*>(&c)) return std::make_unique<SpeedButtonView>(*this, *x);
  if (auto* x = dynamic_cast<TButton*>(&c)) return std::make_unique<ButtonView>(*this, *x);
  if (auto* x = dynamic_cast<TCheckBox*>(&c)) return std::make_unique<CheckView<TCheckBox, QCheckBox>>(*this, *x);
  if (auto* x = dynamic_cast<TRadioButton*>(&c))
    return std::make_unique<CheckView<TRadioButton, QRadioButton>>(*this, *x);
  if (auto* x = dynamic_cast<TEdit*>(&c)) return std::make_unique<EditView>(*this, *x);
  if (auto* x = dynamic_cast<TMemo*>(&c)) return std::make_unique<MemoView>(*this, *x);
  if (auto* x = dynamic_cast<TComboBox*>(&c)) return std::make_unique<ComboBoxView>(*this, *x);
  if (auto* x = dynamic_cast<TListBox*>(&c)) {
    if (x->Style == lbOwnerDrawFixed) return std::make_unique<OwnerDrawnListView>(*this, *x);
    return std::make_unique<ListBoxView>(*this, *x);
  }
  if (auto* x = dynamic_cast<TStringGrid*>(&c)) return std::make_unique<GridView>(*this, *x);
  if (auto* x = dynamic_cast<TTrackBar*>(&c)) return std::make_unique<TrackBarView>(*this, *x);
  if (auto* x = dynamic_cast<TScrollBar*>(&c)) return std::make_unique<ScrollBarView>(*this, *x);
  if (auto* x = dynamic_cast<TUpDown*>(&c)) return std::make_unique<UpDownView>(*this, *x);
  if (auto* x = dynamic_cast<TProgressBar*>(&c)) return std::make_unique<ProgressBarView>(*this, *x);
  if (auto* x = dynamic_cast<TActionMainMenuBar*>(&c)) return std::make_unique<MenuBarView>(*this, *x);
  if (auto* x = dynamic_cast<TGroupBox*>(&c)) return std::make_unique<GroupBoxView>(*this, *x);
  if (auto* x = dynamic_cast<TPanel*>(&c)) return std::make_unique<ContainerView>(*this, *x, x->BorderStyle);
  if (auto* x = dynamic_cast<TScrollBox*>(&c)) return std::make_unique<ContainerView>(*this, *x, x->BorderStyle);
  if (auto* x = dynamic_cast<TWinControl*>(&c)) return std::make_unique<ContainerView>(*this, *x, bsNone);
  return nullptr;
}

void QtViewFactory::Popup(TPopupMenu& menu, int x, int y) {
  MenuPopup qmenu({});
  FillMenu(app_, &qmenu, menu.Items);
  qmenu.exec(QPoint(x, y));
}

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

