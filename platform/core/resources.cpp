#include "platform/core/resources.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef AM_RESOURCE_DIR
#define AM_RESOURCE_DIR "resources"
#endif
#ifndef AM_BUILD_DIR
#define AM_BUILD_DIR ""
#endif

namespace {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// Every folder of the program's files has its English texts.
bool HoldsResources(const std::string& folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(folder) / "languages" / "English.txt", ec);
}

}  // namespace

std::vector<std::string> ResourceCandidates() {
  if (const char* env = std::getenv("ARTIMORPHICA_RESOURCES"); env && *env) return {env};
  std::vector<std::string> list;
  const std::filesystem::path own = ProgramFolder();
  if (!own.empty()) {
    list.push_back(own.string());
    list.push_back((own.parent_path() / "share" / "artimorphica").lexically_normal().string());
  }
  // Only a program that runs where it was built uses the source tree's
  // files, so an installed copy never depends on a checkout.
  const std::string build = AM_BUILD_DIR;
  const bool inBuild = !build.empty() && (own.string() + "/").rfind(build + "/", 0) == 0;
  if (own.empty() || inBuild) list.push_back(AM_RESOURCE_DIR);
  return list;
}

std::string ResourceDirectory() {
  // Looked up each time: tests point the environment at folders of their own.
  const std::vector<std::string> list = ResourceCandidates();
  for (const std::string& folder : list)
    if (HoldsResources(folder)) return folder;
  return list.front();
}

std::string MissingResourcesMessage() {
  if (HoldsResources(ResourceDirectory())) return "";
  std::string message = "Artimorphica cannot find its own files (pictures, languages and styles). It looked in:";
  for (const std::string& folder : ResourceCandidates()) message += "\n" + folder;
  return message;
}
