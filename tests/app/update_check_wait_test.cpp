// The update check keeps the window alive while it waits for the site.
#include "app/update_check.h"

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
