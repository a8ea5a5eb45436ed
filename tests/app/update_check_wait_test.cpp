// The update check keeps the window alive while it waits for the site.
#include "app/update_check.h"

#include "app/languages.h"

#include "tests/app/app_fixture.h"

TEST_F(ProgramTest, TheUpdateCheckWaitsWithTheWindowAliveAndTheBusyCursor) {
  StartAndShow();
  TForm1& main = Main();
  main.SiteAddress = "http://site.test";
  const std::string page = "http://site.test/currentversion.txt";
  desk.Fakes.Http.Bodies[page] = {'3', '.', '2', '0'};
  desk.Fakes.Http.WaitRounds = 3;
  int cursorWhileWaiting = crDefault;
  bool eventHandled = false;
  desk.Fakes.Http.Requests.clear();
  User([&] {
    desk.App.Post([&] {
      cursorWhileWaiting = desk.App.Screen().Cursor();
      eventHandled = true;
      // A second check asked meanwhile does not start.
      main.CheckforupdateClick();
    });
    main.CheckforupdateClick();
  });
  EXPECT_TRUE(eventHandled) << "the loop ran while the site was awaited";
  EXPECT_EQ(cursorWhileWaiting, crHourGlass);
  EXPECT_EQ(desk.App.Screen().Cursor(), crDefault);
  EXPECT_EQ(desk.Fakes.Http.Requests, (std::vector<std::string>{page}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Artimorphica is up to date"}));

  // A version file of any length gives its first four bytes.
  desk.Fakes.Http.Bodies[page] = std::vector<uint8_t>(5000, '\n');
  std::copy_n("3.31", 4, desk.Fakes.Http.Bodies[page].begin());
  desk.Fakes.Dialogs.Answers = {IDCANCEL};
  User([&] { main.CheckforupdateClick(); });
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[1].find(" 3.31 ?"), std::string::npos) << Boxes()[1];
}

// A site that cannot be reached: the notice says why in the interface
// language, naming only the host or the server's error; just the transfer
// library's own reason for an unusual failure stays as it gives it.
TEST_F(ProgramTest, AnUnreachableSiteIsExplainedInTheInterfaceLanguage) {
  StartAndShow();
  Main().SiteAddress = "http://site.test";
  const std::string page = "http://site.test/currentversion.txt";
  const struct {
    HttpFailure kind;
    const char* detail;
    const char* language;
    const char* notice;
  } cases[] = {
      {HttpFailure::UnknownHost, "site.test", "English",
       "Could not check for a newer version: the site could not be reached.\nNo server named site.test could be "
       "found."},
      {HttpFailure::UnknownHost, "site.test", "German",
       "Es konnte nicht nach einer neueren Version gesucht werden: Die Website ist nicht erreichbar.\n"
       "Es wurde kein Server namens site.test gefunden."},
      {HttpFailure::NoConnection, "site.test", "French",
       "Impossible de rechercher une version plus récente : le site est injoignable.\n"
       "Le serveur site.test n'a pas accepté la connexion."},
      {HttpFailure::TimedOut, "site.test", "Russian",
       "Не удалось проверить наличие новой версии: сайт недоступен.\nСервер site.test не ответил вовремя."},
      {HttpFailure::ServerError, "503", "Spanish",
       "No se pudo comprobar si hay una versión más reciente: no se puede acceder al sitio.\n"
       "El servidor respondió con el error 503."},
      {HttpFailure::Other, "SSL connect error", "Japanese",
       "新しいバージョンを確認できませんでした: サイトに接続できません。\n転送に失敗しました（SSL connect error）。"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLanguage(*program, c.language));
    desk.Fakes.Http.Failures.clear();
    desk.Fakes.Http.Failures.emplace(page,
                                     EHttpFailed("Get " + page + ": the library's long account", c.kind, c.detail));
    desk.Fakes.Dialogs.Boxes.clear();
    User([&] { Main().CheckforupdateClick(); });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.notice}) << c.language;
  }
  SetLanguage(*program, "English");
}
