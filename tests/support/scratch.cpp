/*
 * Keeps one folder per process, named after its process id, from first use until exit.
 */
#include "tests/support/scratch.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

struct Scratch {
  pid_t owner = ::getpid();
  std::string path = (std::filesystem::temp_directory_path() / ("am_" + std::to_string(owner))).string();
  Scratch() { std::filesystem::create_directories(path); }
  ~Scratch() {
    std::error_code ignored;
    // A forked child inherits this object, so the id check leaves the folder to the process that
    // made it.
    if (::getpid() == owner) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path;
}
