#include "tests/support/named_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

NamedPipe::NamedPipe(std::string path) : path_(std::move(path)) {
  ::unlink(path_.c_str());
  if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("cannot make the named pipe " + path_);
  watch_ = std::thread([this] {
    while (!stop_) {
      // Opens only while a reader has the other end open, which a reader
      // that refuses the pipe never has; the name may by then stand for a
      // file put in the pipe's place, which is no reader waiting.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) waited_ = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
}

NamedPipe::~NamedPipe() {
  stop_ = true;
  watch_.join();
  ::unlink(path_.c_str());
}
