#pragma once
// The program as its entry wires it (the real forms and the Qt view, on
// Qt's offscreen platform unless another is asked for), for benchmarks
// that time what the user sees. Header only: the support library links no
// Qt.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/program.h"
// Qt's keywords after the effect headers, which name a parameter "slots".
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/qt_pump.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/qt_views.h"
#include "platform/ui/clock.h"

// Qt's application, made once for the whole benchmark program and never
// destroyed: the shared program below outlives main(), and a QApplication
// destroyed among the exit handlers, after Qt's own thread storage, takes
// the windows still open down with a crash.
inline void EnsureQt(const char* name) {
  static QApplication* qt = [name] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings of its own, so a developer's stored window and language stay out.
    const std::string config = std::string("/tmp/am_") + name + "_bench_" + std::to_string(::getpid());
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    auto* app = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return app;
  }();
  (void)qt;
}

// The real clock, keeping count of the time the program spent in its own
// pauses (the splash's, the batch's waits), so a benchmark can tell them
// from the work.
class PauseCountingClock : public RealClock {
 public:
  void Sleep(int64_t ms) override {
    const auto start = std::chrono::steady_clock::now();
    RealClock::Sleep(ms);
    paused_ += std::chrono::steady_clock::now() - start;
  }
  double PausedMs() const { return std::chrono::duration<double, std::milli>(paused_).count(); }
  void Reset() { paused_ = {}; }

 private:
  std::chrono::steady_clock::duration paused_{};
};

struct QtProgram {
  explicit QtProgram(const char* name, std::vector<std::string> arguments = {}) {
    EnsureQt(name);
    styles = std::make_unique<QtStyles>(ResourceDirectory() + "/styles");
    styles->SetStyle("Charcoal Dark Slate");
    services.Styles = styles.get();
    app = std::make_unique<TApplication>(clock, &pump, services.All());
    app->SetPumpInterval(5);
    views = std::make_unique<QtViewFactory>(*app);
    app->SetViews(views.get());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect all = screen->geometry(), work = screen->availableGeometry();
      app->Screen().Width = all.width();
      app->Screen().Height = all.height();
      app->Screen().WorkArea = Bounds(work.x(), work.y(), work.width(), work.height());
    }
    program = std::make_unique<Program>(*app, std::move(arguments));
  }
  ~QtProgram() {
    if (program) program->Form1().UndoPrefetch.Wait();
    program.reset();
  }

  // The start as the entry makes it, up to the main window on screen.
  void Start() {
    program->Start();
    bool idled = false;
    TForm1& main = program->Form1();
    app->RunLoop([&] { return main.Visible() && main.FirstIdleDone; }, -1, &idled);
  }

  // The loop until nothing waits and idle has run: twice, or once when it
  // left no timer armed, since then no event would come to bring a second
  // (the same effect chosen again starts no preview).
  void Settle() {
    bool idled = false;
    const int before = app->IdleCount();
    app->RunLoop([&] { return app->IdleCount() > before + 1 || (idled && app->NextTimerDue() < 0); }, -1, &idled);
  }

  std::unique_ptr<QtStyles> styles;
  PauseCountingClock clock;
  QtEventPump pump;
  DesktopServices services;
  std::unique_ptr<TApplication> app;
  std::unique_ptr<QtViewFactory> views;
  std::unique_ptr<Program> program;
};

// One started program for the whole benchmark program, kept to its end.
inline QtProgram& SharedProgram(const char* name) {
  static QtProgram* program = [name] {
    auto* p = new QtProgram(name);
    p->Start();
    // As the program does before it exits, which this one never reaches.
    std::atexit([] { WaitForSnapshotWorkers(); });
    return p;
  }();
  return *program;
}
