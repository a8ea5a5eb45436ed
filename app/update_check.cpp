#include "app/update_check.h"

#include "app/build_settings.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/languages.h"
#include "platform/ui/services.h"

std::string DefaultSiteAddress() { return std::string("http://") + build_settings::WebHost; }

std::string SitePage(const std::string& address, const std::string& path) {
  std::string site = address;
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site + path;
}

VersionAnswer CompareVersion(const std::vector<uint8_t>& answer, const std::string& running) {
  VersionAnswer v;
  if (answer.size() < 4) return v;
  v.SiteVersion.assign(answer.begin(), answer.begin() + 4);
  v.Result = v.SiteVersion == running ? VersionAnswer::UpToDate : VersionAnswer::Newer;
  return v;
}

namespace {

// The version file is a few bytes; anything much larger is not it.
HttpLimits VersionLimits() {
  HttpLimits limits;
  limits.MaxBytes = 4096;
  limits.ConnectTimeoutSeconds = 10;
  limits.TimeoutSeconds = 20;
  return limits;
}

}  // namespace

void TForm1::CheckforupdateClick() { Check4Update(); }

void TForm1::Check4Update() { RunUpdateCheck(false); }

void TForm1::Check4Update2() { RunUpdateCheck(true); }

void TForm1::RunUpdateCheck(bool silent) {
  TApplication& app = program_.App;
  const Services& services = app.GetServices();
  VersionAnswer answer;
  std::string problem;
  try {
    if (!services.Http) throw std::runtime_error("no connection to the Internet");
    answer = CompareVersion(services.Http->Get(SitePage(SiteAddress, "/currentversion.txt"), VersionLimits()));
    if (answer.Result == VersionAnswer::Unknown) problem = "the site's answer holds no version";
  } catch (const std::exception& e) {
    problem = e.what();
  }
  const TranslatedStrings& texts = program_.Strings;
  switch (answer.Result) {
    case VersionAnswer::Newer: {
      const int reply = app.MessageBox(texts.DownloadVersionText + " " + answer.SiteVersion + " ?", "",
                                       MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST);
      if (reply == IDOK && services.Browser) services.Browser->OpenUrl(SitePage(SiteAddress, "/download-artimorphica/"));
      break;
    }
    case VersionAnswer::UpToDate:
      if (!silent) app.ShowMessage(texts.UpToDateNotice);
      break;
    case VersionAnswer::Unknown:
      if (!silent) app.ShowMessage("Could not check for a newer version: " + problem);
      break;
  }
}
