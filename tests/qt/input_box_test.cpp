// The desktop's input box: its title is the one asked for, and an empty
// one stays empty instead of showing the program's name.
#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/qt/qt_services.h"
#include "tests/qt/widgets_application.h"

namespace {

// The title the box showed, read once it is up; the box is then cancelled.
QString TitleShown(const std::string& caption) {
  QString title = "(no box)";
  QTimer::singleShot(0, [&title] {
    if (auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      box->reject();
    }
  });
  QtDialogs dialogs;
  EXPECT_FALSE(dialogs.InputQuery(caption, "x = ", "10").has_value());
  return title;
}

}  // namespace

TEST(InputBox, TakesItsTitleAndAnEmptyOneStaysEmpty) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  EXPECT_EQ(TitleShown("Resize image").toStdString(), "Resize image");
  // The window system shows the application's name for a window whose
  // title is empty: the box must carry a blank title, not none.
  const QString empty = TitleShown("");
  EXPECT_FALSE(empty.isEmpty());
  EXPECT_TRUE(empty.trimmed().isEmpty()) << empty.toStdString();
}
