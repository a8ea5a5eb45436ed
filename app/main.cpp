// The program: the Qt view and the desktop services wired to the
// application, then the program's entry.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStringList>
#include <cstdio>

#include "app/program.h"
#include "links/build_settings.h"
#include "platform/qt/qt_pump.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/qt_views.h"
#include "platform/ui/clock.h"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // Without its own files the program could show only blank windows.
  if (const std::string missing = MissingResourcesMessage(); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    QMessageBox::critical(nullptr, "Artimorphica", QString::fromStdString(missing));
    return 1;
  }
  // The desktop entry's StartupWMClass names this window class.
  SetDesktopIdentity("artimorphica", build_settings::AppId, ResourceDirectory());
  // The program starts in its first style; the stored one follows at the
  // first idle moment.
  QtStyles styles(ResourceDirectory() + "/styles");
  styles.SetStyle("Charcoal Dark Slate");

  RealClock clock;
  QtEventPump pump;
  DesktopServices services;
  services.Styles = &styles;
  TApplication app(clock, &pump, services.All());
  // Renderers let the loop run every few rows; looking at Qt's queue at most
  // every few milliseconds keeps that cheap.
  app.SetPumpInterval(5);
  QtViewFactory views(app);
  app.SetViews(&views);
  styles.AfterChange = [&views] { views.Restyle(); };
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect all = screen->geometry(), work = screen->availableGeometry();
    app.Screen().Width = all.width();
    app.Screen().Height = all.height();
    app.Screen().WorkArea = Bounds(work.x(), work.y(), work.width(), work.height());
  }
  app.Screen().TranslucentWindows = services.Desktop.ShowsTranslucency();

  std::vector<std::string> arguments;
  const QStringList list = QCoreApplication::arguments();
  for (int i = 1; i < list.size(); ++i) arguments.push_back(list[i].toUtf8().toStdString());
  Program program(app, arguments);
  program.Main();
  return 0;
}
