#pragma once
// What every control's view shares: the widget that shows the control,
// its place, state, font and colours kept as the model has them, and the
// pointer's input handed to the model.
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <climits>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_views.h"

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
    // Qt takes the second press as a press of its own; it is no click, and
    // the release after it clicks nothing: a double-click is one click and
    // a double-click, as on the platform's graphic controls.
    Base::mouseDoubleClickEvent(e);
    pressed_ = false;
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
    if (!win || !form || form == win) return;
    // An activated window gets its focus back on the widget that had it
    // last; the form may have put it elsewhere while the window was hidden
    // or in the background (the panel on Draw as it shows), and that
    // control takes it.
    if (e->reason() == Qt::ActiveWindowFocusReason) {
      TWinControl* chosen = form->ActiveControl();
      if (chosen && chosen != win && chosen->CanFocus()) {
        app_.Dispatch([&] { chosen->Changed(); });
        return;
      }
    }
    app_.Dispatch([&] { form->SetActiveControl(win); });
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
  ~BaseView() override;
  QWidget* Widget() const { return widget_; }
  void Sync() override;
  void Invalidate() override {
    if (widget_) widget_->update();
  }
  void Repaint() override {
    if (widget_) widget_->repaint();
  }
  void Restyle();

 protected:
  // Called by the adaptors once their widget exists.
  void Attach(QWidget* widget);
  virtual void SyncSpecific() {}
  TApplication& App() { return factory_.App(); }
  // The font, when the model changed it, and its colour as `role` (none
  // where the style sheet colours the text).
  void SyncFont(QPalette::ColorRole role);
  // Whether the style repaints what the control's text stands on: a
  // field's own colour, a container's face, or else the face of the
  // control it lies on.
  bool GroundStyled(QPalette::ColorRole role) const;
  // A text field takes the model's colour, so its text (the font's colour)
  // stays readable whatever the style paints fields with.
  void SyncFieldColours();
  // A background of the model's colour.
  void SyncBackground();

  QtViewFactory& factory_;
  TControl& control_;
  QPointer<QWidget> widget_;

 private:
  void SyncGeometry();
  // The style sheets and the colours a model gives its control paint a
  // disabled control as an enabled one: it is drawn faded instead. Push and
  // tool buttons grey their captions in every style already.
  void ShowEnabledState();

  TFont font_;
  bool fontSet_ = false;
  TColor background_ = clNone;
  TColor fieldBase_ = clNone;
  int cursor_ = INT_MIN;
  int zIndex_ = -1;
};

// The widget a control's view goes into: its parent's.
QWidget* ParentWidget(QtViewFactory& factory, TControl& control);
