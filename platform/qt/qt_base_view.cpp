/*
 * Keeps a Qt widget in step with its model control. Attach ties the two together and runs the
 * first Sync, which updates geometry and state before the subclass's SyncSpecific. The last font,
 * colours, cursor and stacking index are cached, so that repeated syncs touch the widget only
 * where the model changed. Restyle drops the font and colour caches to force those to be worked
 * out again under a new style.
 */
#include "platform/qt/qt_base_view.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "platform/qt/qt_styled_colours.h"
#include "platform/ui/forms.h"

namespace {

// Where a container's client area starts inside its widget.
QPoint ClientOffset(const TWinControl* parent) {
  // The single border takes one pixel on each side, so children placed at 0, 0 must start inside
  // it.
  if (const auto* panel = dynamic_cast<const TPanel*>(parent); panel && panel->BorderStyle == bsSingle)
    return QPoint(1, 1);
  return QPoint(0, 0);
}

}  // namespace

QWidget* ParentWidget(QtViewFactory& factory, TControl& control) { return factory.WidgetOf(control.Parent()); }

BaseView::~BaseView() {
  // The QPointer is null if Qt has already destroyed the widget, for instance along with its
  // parent, which avoids a second delete.
  if (widget_) {
    factory_.Unregister(widget_);
    delete widget_.data();
  }
}

void BaseView::Sync() {
  if (!widget_) return;
  SyncGeometry();
  if (auto* win = dynamic_cast<TWinControl*>(&control_); win && widget_->acceptDrops() != win->AcceptFiles())
    widget_->setAcceptDrops(win->AcceptFiles());
  SyncSpecific();
}

void BaseView::Attach(QWidget* widget) {
  widget_ = widget;
  factory_.Register(widget, control_);
  if (TWinControl* parent = control_.Parent()) {
    const auto& siblings = parent->Controls();
    // Recording the current index first keeps the Sync below from restacking the siblings for a
    // control that has not moved.
    zIndex_ = static_cast<int>(std::find(siblings.begin(), siblings.end(), &control_) - siblings.begin());
  }
  Sync();
}

void BaseView::SyncFont(QPalette::ColorRole role) {
  const TFont& f = control_.Font();
  if (fontSet_ && SameFont(f, font_)) return;
  font_ = f;
  // The flag forces the first pass through even when the model's font equals the default one in
  // the cache.
  fontSet_ = true;
  widget_->setFont(ToQFont(f));
  if (role == QPalette::NoRole) return;
  QPalette p = widget_->palette();
  p.setColor(role, StyledText(f.Color, GroundStyled(role), role));
  widget_->setPalette(p);
}

bool BaseView::GroundStyled(QPalette::ColorRole role) const {
  if (role == QPalette::Text) return IsFieldColour(control_.Color());
  const bool ownFace = dynamic_cast<const TPanel*>(&control_) || dynamic_cast<const TForm*>(&control_) ||
                       dynamic_cast<const TScrollBox*>(&control_);
  // Panels, forms and scroll boxes paint their own face; text of other controls stands on the
  // parent's.
  const TControl* ground = ownFace ? &control_ : control_.Parent();
  return ground && IsStyledGround(*ground);
}

void BaseView::SyncFieldColours() {
  SyncFont(QPalette::Text);
  if (control_.Color() == fieldBase_) return;
  fieldBase_ = control_.Color();
  QPalette p = widget_->palette();
  p.setColor(QPalette::Base, StyledField(fieldBase_));
  // The text colour depends on the field colour too, so it is set again here even when SyncFont
  // found the font unchanged.
  p.setColor(QPalette::Text, StyledText(control_.Font().Color, IsFieldColour(fieldBase_), QPalette::Text));
  widget_->setPalette(p);
}

void BaseView::SyncBackground() {
  const TColor c = control_.Color();
  if (c == background_) return;
  background_ = c;
  widget_->setAutoFillBackground(true);
  QPalette p = widget_->palette();
  p.setColor(QPalette::Window, StyledGround(control_));
  widget_->setPalette(p);
}

void BaseView::SyncGeometry() {
  TWinControl* parent = control_.Parent();
  if (!parent) return;
  const QPoint off = ClientOffset(parent);
  const QRect r(control_.Left() + off.x(), control_.Top() + off.y(), control_.Width(), control_.Height());
  if (widget_->geometry() != r) widget_->setGeometry(r);
  // Equality means disagreement here, since one side says hidden and the other visible. isHidden
  // is used because isVisible would also be false under a hidden ancestor.
  if (widget_->isHidden() == control_.Visible()) widget_->setVisible(control_.Visible());
  if (widget_->testAttribute(Qt::WA_Disabled) == control_.Enabled()) {
    widget_->setEnabled(control_.Enabled());
    ShowEnabledState();
  }
  // The cache starts at INT_MIN, so the first sync normally applies the cursor whatever it is.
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
    // Raising each view in list order leaves the last sibling on top: for A, B, C the final raise
    // is C's.
    for (TControl* sibling : siblings)
      if (auto* view = dynamic_cast<BaseView*>(sibling->View()); view && view->widget_) view->widget_->raise();
  }
  if (auto* win = dynamic_cast<TWinControl*>(&control_)) {
    TForm* form = control_.ParentForm();
    // Focus moves only inside the active form and to a visible widget that lacks it, so a sync
    // does not pull focus into a background window.
    if (form && form->ActiveControl() == win && form->Active() && !widget_->hasFocus() && widget_->isVisible())
      widget_->setFocus(Qt::OtherFocusReason);
  }
}

void BaseView::ShowEnabledState() {
  // Top-level windows are left out as well as the buttons that grey themselves.
  if (widget_->isWindow() || qobject_cast<QPushButton*>(widget_) || qobject_cast<QToolButton*>(widget_)) return;
  if (control_.Enabled()) {
    // Qt deletes the installed effect when it is replaced by null, so nothing needs freeing here.
    widget_->setGraphicsEffect(nullptr);
  } else {
    auto* faded = new QGraphicsOpacityEffect(widget_);
    faded->setOpacity(0.4);
    widget_->setGraphicsEffect(faded);
  }
}

void BaseView::Restyle() {
  // Clearing these makes the comparisons in SyncFont, SyncBackground and SyncFieldColours fail, so
  // the next Sync recomputes the styled colours.
  fontSet_ = false;
  background_ = clNone;
  fieldBase_ = clNone;
  if (widget_) Sync();
}
