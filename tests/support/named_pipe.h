#pragma once
// A named pipe for the readers' tests, which must refuse it without waiting.
// A reader that waits in its open is let go by a writer opening the other
// end, so such a test fails instead of hanging.
#include <atomic>
#include <string>
#include <thread>

class NamedPipe {
 public:
  explicit NamedPipe(std::string path);
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;
  const std::string& Path() const { return path_; }
  // Something waited in an open of the pipe.
  bool SomethingWaited() const { return waited_; }

 private:
  std::string path_;
  std::atomic<bool> stop_{false}, waited_{false};
  std::thread watch_;
};
