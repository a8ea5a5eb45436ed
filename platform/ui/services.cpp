/*
 * Two string helpers: one accepts only http and https addresses, the other picks a file dialog's
 * starting path.
 */
#include "platform/ui/services.h"

#include <cctype>

bool HttpAddressAllowed(const std::string& url) {
  std::string scheme;
  for (char c : url) {
    if (c == ':') break;
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (scheme != "http" && scheme != "https") return false;
  // A host must follow the scheme.
  const std::string rest = url.substr(scheme.size());
  return rest.size() > 3 && rest.compare(0, 3, "://") == 0 && rest[3] != '/';
}

std::string FileDialogStartPath(const FileDialogOptions& options) {
  const std::string& name = options.FileName;
  if (name.empty()) return options.InitialDir;
  if (name.find('/') != std::string::npos || options.InitialDir.empty()) return name;
  // InitialDir is not empty here, so back() is valid.
  const bool slash = options.InitialDir.back() == '/';
  return options.InitialDir + (slash ? "" : "/") + name;
}
