// The update check against a web server on this machine.
#include "app/update_check.h"

#include "platform/qt/qt_services.h"
#include "tests/app/app_fixture.h"
#include "tests/support/local_http_server.h"

namespace {

// The program with the real HTTP client and the recording rest.
struct Desk {
  VirtualClock Clock;
  VirtualPump Pump{Clock};
  FakeServices Fakes;
  CurlHttp Http;
  Services All() {
    Services s = Fakes.All();
    s.Http = &Http;
    return s;
  }
  TApplication App{Clock, &Pump, All()};
};

struct CheckRun {
  std::vector<std::string> boxes;
  std::vector<std::string> opened;
  std::vector<std::string> requests;
};

// One check of the running version 3.20 against a site whose version file
// holds `answer` (none: no such file), the question answered `reply`.
CheckRun Check(const char* answer, int reply = IDCANCEL, bool reachable = true) {
  std::map<std::string, std::string> pages;
  if (answer) pages["/currentversion.txt"] = answer;
  LocalHttpServer server(pages);
  Desk desk;
  Program program(desk.App, {});
  program.Start();
  desk.App.RunUntilIdle();
  program.Form1().SiteAddress = reachable ? server.Address() : "http://127.0.0.1:1";
  desk.Fakes.Dialogs.Answers = {reply};
  program.Form1().CheckforupdateClick();
  return {desk.Fakes.Dialogs.Texts(), desk.Fakes.Browser.Opened, server.Requests()};
}

}  // namespace

TEST(UpdateCheck, TheSitesVersionAgainstTheProgramsOwn) {
  const CheckRun same = Check("3.20");
  EXPECT_EQ(same.requests, (std::vector<std::string>{"/currentversion.txt"}));
  EXPECT_EQ(same.boxes, (std::vector<std::string>{"Artimorphica is up to date"}));
  // Only the first four characters count, however long the file.
  EXPECT_EQ(Check("3.20\r\n(beta)").boxes, same.boxes);
  EXPECT_EQ(Check(("3.20\n" + std::string(6000, '#')).c_str()).boxes, same.boxes);

  const CheckRun newer = Check("3.31\n", IDCANCEL);
  ASSERT_EQ(newer.boxes.size(), 1u);
  EXPECT_NE(newer.boxes[0].find(" 3.31 ?"), std::string::npos) << newer.boxes[0];
  EXPECT_TRUE(newer.opened.empty()) << "Cancel opens nothing";
  const CheckRun download = Check("3.31", IDOK);
  ASSERT_EQ(download.opened.size(), 1u);
  EXPECT_EQ(download.opened[0].substr(download.opened[0].size() - 23), "/download-artimorphica/");
}

TEST(UpdateCheck, NoVersionToCompareGivesANoticeAndNeverTheDownloadQuestion) {
  const struct {
    const char* what;
    const char* answer;
    bool reachable;
    const char* reason;  // the notice's second line, when the site was not reached
  } cases[] = {{"three bytes", "3.2", true, nullptr},
               {"an empty file", "", true, nullptr},
               {"no such page", nullptr, true, "The server answered with error 404."},
               {"no server", "3.31", false, "The server 127.0.0.1 did not accept the connection."}};
  for (const auto& c : cases) {
    const CheckRun run = Check(c.answer, IDOK, c.reachable);
    ASSERT_EQ(run.boxes.size(), 1u) << c.what;
    EXPECT_EQ(run.boxes[0].rfind("Could not check for a newer version", 0), 0u) << c.what << ": " << run.boxes[0];
    if (c.reason) {
      EXPECT_EQ(run.boxes[0].substr(run.boxes[0].find('\n') + 1), c.reason) << c.what;
    }
    EXPECT_TRUE(run.opened.empty()) << c.what;
  }
}

TEST(CompareVersion, FourBytesOrNothing) {
  EXPECT_EQ(CompareVersion({'3', '.', '2', '0'}).Result, VersionAnswer::UpToDate);
  EXPECT_EQ(CompareVersion({'3', '.', '2', '1', '\n'}).SiteVersion, "3.21");
  EXPECT_EQ(CompareVersion({'3', '.', '2'}).Result, VersionAnswer::Unknown);
  // One character per byte, as the site writes it.
  EXPECT_EQ(CompareVersion({'3', '.', 0xB2, '0'}).SiteVersion,
            "3.\xC2\xB2"
            "0");
  EXPECT_EQ(CompareVersion({0xC2, 0xB2, '.', '0'}).SiteVersion, "\xC3\x82\xC2\xB2.0");
  // The caption's last four characters are not the version.
  EXPECT_EQ(CompareVersion({'h', 'a', ' ', '4'}).Result, VersionAnswer::Newer);
}
