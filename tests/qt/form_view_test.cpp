// A shown form's window must survive every sync of its model. Qt adds title
// and button hints of its own to a window's flags, and setting flags again
// re-parents the window, which hides it: the main window used to vanish
// while the effect panel was on screen.
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/qt_views.h"
#include "platform/ui/clock.h"
#include "platform/ui/fakes.h"
#include "platform/ui/forms.h"
#include "platform/ui/testing.h"

namespace {

struct HideCounter : QObject {
  int hides = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++hides;
    return false;
  }
};

// One widgets application for the tests of this file, on the offscreen
// platform; false where another kind of application runs already.
bool WidgetsApplication() {
  if (QCoreApplication::instance() && !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  static QApplication qt(argc, argv);
  return true;
}

// The application on the virtual clock, its forms drawn by Qt's views.
struct QtDesk {
  VirtualClock Clock;
  VirtualPump Pump{Clock};
  FakeServices Fakes;
  TApplication App{Clock, &Pump, Fakes.All()};
  QtViewFactory Views{App};
  QtDesk() { App.SetViews(&Views); }
};

}  // namespace

TEST(FormView, SyncsOfAShownFormNeverHideItsWindow) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";

  QtDesk desk;
  QtViewFactory& views = desk.Views;

  struct Case {
    const char* what;
    TFormStyle style;
  };
  for (const Case& c : {Case{"a normal form", fsNormal}, Case{"a form kept on top", fsStayOnTop}}) {
    TForm form(c.what);
    form.SetFormStyle(c.style);
    form.Show();
    QWidget* window = views.WidgetOf(&form);
    ASSERT_NE(window, nullptr) << c.what;
    ASSERT_TRUE(window->isVisible()) << c.what;
    HideCounter counter;
    window->installEventFilter(&counter);
    for (int i = 0; i < 5; ++i) form.SetCaption("caption " + std::to_string(i));
    EXPECT_EQ(counter.hides, 0) << c.what;
    EXPECT_TRUE(window->isVisible()) << c.what;

    // Dropping the stay-on-top wish (as a run does for every form) does
    // re-create the window; it must come back shown.
    desk.App.NormalizeTopMosts();
    EXPECT_TRUE(window->isVisible()) << c.what;
    desk.App.RestoreTopMosts();
    EXPECT_TRUE(window->isVisible()) << c.what;
    window->removeEventFilter(&counter);
    form.Hide();
  }
}

TEST(FormView, AWindowMaximisedOrRestoredByTheWindowSystemTellsItsModel) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  QtViewFactory& views = desk.Views;
  TForm form("window");
  form.SetBounds(100, 80, 500, 400);
  form.Show();
  QWidget* window = views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  // As the window manager does it, outside the model.
  window->showMaximized();
  QApplication::processEvents();
  EXPECT_EQ(form.WindowState(), wsMaximized);
  window->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(form.WindowState(), wsNormal);
  form.Hide();
}
