// The program's start as the user meets it: build/app/artimorphica started
// as a process on the X display named by DISPLAY (an Xvfb, with or without
// a window manager), timed from the launch until its main window is mapped
// on the screen, Qt's own start and the splash included; and on until the
// process's processor time stops growing (idle_ms: the first idle pass
// done and the picture shown; program_cpu_ms the processor time it took).
// Without DISPLAY nothing runs. The program
// opens the bundled sample picture (photo:0) or the 12-megapixel
// photograph written as a JPEG file (photo:1), with settings of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_run.h"
#include "platform/graphics/codecs.h"
#include "tests/support/scratch.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the process in clock ticks, or -1 once it is gone.
long long ProcessorTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return -1;
  // Fields after the command's closing parenthesis: state is the 3rd field,
  // utime and stime the 14th and 15th.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int n = 3; n <= 15 && rest >> field; ++n) {
    if (n == 14) utime = std::stoll(field);
    if (n == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

class Display {
 public:
  Display() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    pidAtom_ = Atom("_NET_WM_PID");
  }
  ~Display() { xcb_disconnect(connection_); }
  bool Ok() const { return !xcb_connection_has_error(connection_) && root_ != 0; }

  // Whether a window of `pid` titled `title` is viewable: the top windows
  // and, under a window manager, the windows in their frames.
  bool Viewable(pid_t pid, const std::string& title) {
    for (xcb_window_t top : Children(root_)) {
      if (Matches(top, pid, title)) return true;
      for (xcb_window_t inner : Children(top))
        if (Matches(inner, pid, title)) return true;
    }
    return false;
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
  }
  std::vector<xcb_window_t> Children(xcb_window_t window) {
    std::vector<xcb_window_t> children;
    if (xcb_query_tree_reply_t* reply =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr)) {
      const xcb_window_t* list = xcb_query_tree_children(reply);
      children.assign(list, list + xcb_query_tree_children_length(reply));
      std::free(reply);
    }
    return children;
  }
  std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    std::string value;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, type, 0, 256), nullptr)) {
      value.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
      std::free(reply);
    }
    return value;
  }
  bool Matches(xcb_window_t window, pid_t pid, const std::string& title) {
    const std::string owner = Property(window, pidAtom_, XCB_ATOM_CARDINAL);
    if (owner.size() != 4 || *reinterpret_cast<const uint32_t*>(owner.data()) != static_cast<uint32_t>(pid))
      return false;
    if (Property(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY) != title) return false;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_atom_t pidAtom_ = 0;
};

void BM_StartUpProcess(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY: start an Xvfb and name it");
    return;
  }
  Display display;
  if (!display.Ok()) {
    state.SkipWithError("the X display does not answer");
    return;
  }
  const std::string picture =
      state.range(0) ? BenchPhotoFile("startup_process") : std::string(AM_RESOURCE_DIR) + "/samples/cat.png";
  // Settings of its own, so a developer's stored window and language stay out.
  const std::string config = ScratchFolder() + "/config";
  std::filesystem::create_directories(config);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0) environment.emplace_back(*e);
  environment.push_back("XDG_CONFIG_HOME=" + config);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = AM_PROGRAM_FILE;
  std::vector<char*> argv = {program.data(), const_cast<char*>(picture.c_str()), nullptr};

  // Its messages would fill the benchmark's table.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  double idle = 0, cpu = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), envp.data());
    if (spawned != 0) {
      posix_spawn_file_actions_destroy(&quiet);
      state.SkipWithError("the program did not start");
      return;
    }
    bool shown = false;
    while (!(shown = display.Viewable(pid, "Artimorphica"))) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double mapped = MsSince(start);
    // Idle: the processor time has not grown for 300 ms; the moment it last
    // grew is the end of the start.
    long long ticks = ProcessorTicks(pid);
    double lastGrowth = mapped;
    for (Clock::time_point quietSince = Clock::now(); shown && MsSince(quietSince) < 300;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const long long now = ProcessorTicks(pid);
      if (now < 0) break;
      if (now != ticks) {
        ticks = now;
        lastGrowth = MsSince(start);
        quietSince = Clock::now();
      }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!shown) {
      posix_spawn_file_actions_destroy(&quiet);
      state.SkipWithError("the program ended before its window showed");
      return;
    }
    state.SetIterationTime(mapped / 1e3);
    idle += lastGrowth;
    cpu += static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  posix_spawn_file_actions_destroy(&quiet);
  state.counters["idle_ms"] = idle / static_cast<double>(state.iterations());
  state.counters["program_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

BENCHMARK(BM_StartUpProcess)
    ->ArgName("photo")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
