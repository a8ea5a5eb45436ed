#pragma once
// One widgets application for the Qt tests of this program, on the
// offscreen platform.
#include <QApplication>

// False where another kind of application runs already.
inline bool WidgetsApplication() {
  if (QCoreApplication::instance() && !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  // Never destroyed: at exit Qt's own globals go first, and a widgets
  // application torn down after them crashes.
  static QApplication* qt = new QApplication(argc, argv);
  (void)qt;
  return true;
}
