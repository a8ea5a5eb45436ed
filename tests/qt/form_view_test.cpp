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

}  // namespace

TEST(FormView, SyncsOfAShownFormNeverHideItsWindow) {
  if (QCoreApplication::instance() && !qobject_cast<QApplication*>(QCoreApplication::instance()))
    GTEST_SKIP() << "needs a widgets application";
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  static QApplication qt(argc, argv);

  VirtualClock clock;
  VirtualPump pump{clock};
  FakeServices fakes;
  TApplication app{clock, &pump, fakes.All()};
  QtViewFactory views(app);
  app.SetViews(&views);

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
    app.NormalizeTopMosts();
    EXPECT_TRUE(window->isVisible()) << c.what;
    app.RestoreTopMosts();
    EXPECT_TRUE(window->isVisible()) << c.what;
    window->removeEventFilter(&counter);
    form.Hide();
  }
}
