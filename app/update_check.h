#pragma once
// Asking the product's web site which version is current.
#include <cstdint>
#include <string>
#include <vector>

#include "links/build_settings.h"

// The running program's version, as the site writes it.
constexpr const char* ProgramVersion = build_settings::Version;

// The web site's address, a setting of the build.
std::string DefaultSiteAddress();
// A page of the site at `site`: "http://host" + "/path".
std::string SitePage(const std::string& site, const std::string& path);

struct VersionAnswer {
  enum Kind { UpToDate, Newer, Unknown } Result = Unknown;
  std::string SiteVersion;  // the site's four characters, when it gave them
};

// The first four bytes of the site's answer against the running version;
// an answer under four bytes gives no version to compare.
VersionAnswer CompareVersion(const std::vector<uint8_t>& answer, const std::string& running = ProgramVersion);
