#include "platform/qt/qt_base_view.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>

#include "platform/qt/qt_control_views.h"

namespace {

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

std::unique_ptr<ControlView> MakeMenuBarView(QtViewFactory& f, TActionMainMenuBar& bar) {
  return std::make_unique<MenuBarView>(f, bar);
}

void QtViewFactory::Popup(TPopupMenu& menu, int x, int y) {
  MenuPopup qmenu({});
  FillMenu(app_, &qmenu, menu.Items);
  qmenu.exec(QPoint(x, y));
}
