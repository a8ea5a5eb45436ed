/*
 * Builds the Qt widgets for bordered or plain containers and for group boxes. Each constructor
 * creates a widget under its parent's and attaches it; SyncSpecific then brings background, font
 * and, for a group box, the caption over from the model.
 */
#include "platform/qt/qt_base_view.h"

#include <QFrame>
#include <QGroupBox>

#include "platform/qt/qt_control_views.h"

namespace {

class ContainerView : public BaseView {
 public:
  ContainerView(QtViewFactory& f, TWinControl& c, TBorderStyle border) : BaseView(f, c) {
    auto* w = new Forwarding<QFrame>(f.App(), c, true, ParentWidget(f, c));
    // Other border styles keep QFrame's default, which draws no frame.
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
    // Setting the title only when it differs spares the layout and repaint work that setTitle
    // would cause on each sync.
    if (w->title() != Q(box_.Caption())) w->setTitle(Q(box_.Caption()));
  }

 private:
  TGroupBox& box_;
};

}  // namespace

std::unique_ptr<ControlView> MakeContainerView(QtViewFactory& f, TWinControl& c, TBorderStyle border) {
  return std::make_unique<ContainerView>(f, c, border);
}

std::unique_ptr<ControlView> MakeGroupBoxView(QtViewFactory& f, TGroupBox& box) {
  return std::make_unique<GroupBoxView>(f, box);
}
