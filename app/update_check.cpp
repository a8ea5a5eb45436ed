/*
 * Fetches a short text from the web site, takes its first four bytes as a version and offers the
 * download page when they differ from the running one. Both menu-level entry points lead to
 * RunUpdateCheck, which differs between them only in whether the up-to-date and failure notices
 * are shown. Messages are processed while the request waits, so updateCheckRunning_ guards against
 * a second check. The result is reported only after the cursor and that flag are restored.
 */
#include "app/update_check.h"

#include <functional>
#include <utility>

#include "app/download_window.h"
#include "app/languages.h"
#include "app/main_window.h"
#include "app/program.h"
#include "links/build_settings.h"
#include "platform/ui/messages.h"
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
  // One character per byte: a byte above 127 is the character of that code.
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t byte = answer[i];
    if (byte < 0x80) {
      v.SiteVersion += static_cast<char>(byte);
    } else {
      // Such a byte becomes two bytes of UTF-8: 0xE9 gives 0xC3, then 0xA9.
      v.SiteVersion += static_cast<char>(0xC0 | (byte >> 6));
      v.SiteVersion += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  // The test is for equality, not order, so the running version must be exactly four characters to
  // match.
  v.Result = v.SiteVersion == running ? VersionAnswer::UpToDate : VersionAnswer::Newer;
  return v;
}

namespace {

// The version is the answer's first four bytes; the rest is never read.
// The window stays alive meanwhile, and a site that does not answer is
// given up after a few seconds.
HttpLimits VersionLimits(std::function<bool()> keepGoing) {
  HttpLimits limits;
  limits.MaxBytes = 10;
  limits.FirstBytesOnly = true;
  limits.ConnectTimeoutSeconds = 5;
  limits.StallSeconds = 10;
  limits.TimeoutSeconds = 15;
  limits.KeepGoing = std::move(keepGoing);
  return limits;
}

}  // namespace

void TForm1::CheckforupdateClick() { Check4Update(); }

void TForm1::Check4Update() { RunUpdateCheck(false); }

void TForm1::Check4Update2() { RunUpdateCheck(true); }

void TForm1::RunUpdateCheck(bool silent) {
  // The message pump below can deliver another click while the first request still waits.
  if (updateCheckRunning_) return;
  TApplication& app = program_.App;
  const Services& services = app.GetServices();
  VersionAnswer answer;
  std::string problem;
  {
    // Restores on every way out of the block. The old cursor is read as the guard is built, so
    // this must come before the hourglass is set.
    struct Waiting {
      bool& running;
      TScreen& screen;
      int cursor;
      ~Waiting() {
        screen.SetCursor(cursor);
        running = false;
      }
    } waiting{updateCheckRunning_, app.Screen(), app.Screen().Cursor()};
    updateCheckRunning_ = true;
    app.Screen().SetCursor(crHourGlass);
    try {
      if (!services.Http) {
        problem = Tr("Could not check for a newer version: there is no connection to the Internet.");
      } else {
        // The callback keeps the window responsive and does not cancel: it returns true each time.
        const HttpLimits limits = VersionLimits([&app] {
          app.ProcessMessages();
          return true;
        });
        answer = CompareVersion(services.Http->Get(SitePage(SiteAddress, "/currentversion.txt"), limits));
        if (answer.Result == VersionAnswer::Unknown)
          problem = Tr("Could not check for a newer version: the site's answer holds no version.");
      }
    } catch (const EHttpFailed& e) {
      problem = Tr("Could not check for a newer version: the site could not be reached.\n{1}", {HttpFailureText(e)});
    } catch (const std::exception& e) {
      problem = Tr("Could not check for a newer version: the site could not be reached.\n{1}", {e.what()});
    }
  }
  const TranslatedStrings& texts = program_.Strings;
  // After an exception the answer still holds its initial Unknown, so the failure text is shown. A
  // newer version is offered even in a silent check.
  switch (answer.Result) {
    case VersionAnswer::Newer: {
      const int reply = app.MessageBox(texts.DownloadVersionText + " " + answer.SiteVersion + " ?", "",
                                       MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST);
      if (reply == IDOK && services.Browser)
        services.Browser->OpenUrl(SitePage(SiteAddress, "/download-artimorphica/"));
      break;
    }
    case VersionAnswer::UpToDate:
      if (!silent) app.ShowMessage(texts.UpToDateNotice);
      break;
    case VersionAnswer::Unknown:
      if (!silent) app.ShowMessage(problem);
      break;
  }
}
