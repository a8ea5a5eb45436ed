// The Help menu's windows: the about box with its turning banner and close
// handshake, the legal notice, the online help, the credits and the
// donation window.
#include "app/interface_texts.h"
#include "app/languages.h"
#include "app/repository.h"
#include "app/small_forms.h"
#include "links/build_settings.h"
#include "platform/ui/text_room.h"
#include "tests/app/app_fixture.h"

namespace {

// Gives the first form on the screen's list with that name, or null when none has it. The legal
// notice test leans on both outcomes: it catches the notice while that is open, and takes null as
// proof that it was freed.
TForm* FindOpenForm(const std::string& name) {
  for (TForm* form : Screen().Forms())
    if (form->Name == name) return form;
  return nullptr;
}

}  // namespace

TEST(CylinderBanner, TheFrontShowsTheBannerAsItIsTheSidesDarkenAndTheEdgeColumnsStay) {
  // One row whose columns count up, so every view column tells which
  // banner column it shows.
  TBitmap banner(400, 1);
  // All three channels get the same value, 100 to 199, so reading one byte of a view pixel is
  // enough. The value gives the banner column modulo 100 and can't be mistaken for the 7 the view
  // is filled with.
  for (int x = 0; x < 400; ++x)
    for (int c = 0; c < 3; ++c) banner.ScanLine(0)[x * 3 + c] = static_cast<uint8_t>(100 + x % 100);
  TBitmap view(235, 1);
  view.Fill(RGB(7, 7, 7));
  const int start = 350;  // runs past the banner's end, which wraps to 0
  DrawCylinderRow(banner, start, 0, view);
  const auto shown = [&](int x) { return view.ScanLine(0)[x * 3]; };
  const struct {
    int viewColumn, bannerColumn, darkening;
  } cases[] = {
      // The front, undarkened: entries 180 and 179 both land there, the
      // later one (179, banner column start + 181) wins.
      {117, (start + 181) % 400, 0},
      {229, (start + 360) % 400, 56},  // the right side: the last entry, darkest
  };
  // With start at 350 the front shows column 531 % 400 = 131, so 100 + 31 - 0 = 131 is expected.
  // The right side shows 710 % 400 = 310, so 100 + 10 - 56 = 54.
  for (const auto& c : cases) EXPECT_EQ(shown(c.viewColumn), 100 + c.bannerColumn % 100 - c.darkening) << c.viewColumn;
  // The left side: the first entries all land on column 5, the last
  // written (a = 353..360 share it) wins.
  EXPECT_LT(shown(5), shown(117));
  // The 7 put in by Fill serves as the mark of an untouched column. The written range is
  // symmetrical about the front column: 117 - 112 = 5 and 117 + 112 = 229, which agrees with the
  // table's end values checked below.
  for (int x : {0, 4, 230, 234}) EXPECT_EQ(shown(x), 7) << "column " << x << " is never written";
  for (int x = 5; x <= 229; ++x) EXPECT_NE(shown(x), 7) << "column " << x << " is written";
  const auto& t = CylinderTable();
  EXPECT_EQ(t[0], 112);
  EXPECT_EQ(t[180], 0);
  EXPECT_EQ(t[360], -112);
}

TEST_F(ProgramTest, TheFirstCloseOnlyStopsTheBannerTheBoxClosesAbout300msLater) {
  StartAndShow();
  TForm3& about = *program->Form3Ptr();
  int64_t askedAt = -1, closedAt = -1;
  bool stillShownAfterAsking = false;
  // Hiding is taken as the moment of closing. If the box never hid, closedAt would stay -1 and the
  // lower bound on the delay would fail.
  about.OnHide = [&] { closedAt = desk.Clock.NowMs(); };
  // Has to be queued before About2Click, which doesn't return until the box has closed; the
  // callback runs inside the box's own loop. Visibility is read straight after the close request,
  // before the loop can turn again.
  desk.Pump.After(20, [&] {
    askedAt = desk.Clock.NowMs();
    about.CloseMessage();
    stillShownAfterAsking = about.Visible();
  });
  int result = -1;
  User([&] {
    Main().About2Click();
    result = about.ModalResult();
  });
  EXPECT_TRUE(stillShownAfterAsking);
  // Guards the subtraction below: with the callback never run, askedAt would still be -1 and the
  // measured delay would mean nothing.
  ASSERT_GE(askedAt, 0);
  EXPECT_FALSE(about.Visible());
  EXPECT_GE(closedAt - askedAt, 300);
  EXPECT_LT(closedAt - askedAt, 340);
  EXPECT_EQ(result, mrOk);
  EXPECT_GT(about.FramesShown, 5) << "the banner turned while the box was open";
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(ProgramTest, TheWebLinkOpensTheHomePageAndClosesTheBoxThroughTheHandshake) {
  StartAndShow();
  TForm3& about = *program->Form3Ptr();
  // The click is the only thing here that can end the box, as no CloseMessage is sent. That User
  // returns at all shows that the link asked for the close itself.
  desk.Pump.After(10, [&] { about.Label1.Click(); });
  User([&] { Main().About2Click(); });
  EXPECT_FALSE(about.Visible());
  // Comparing the whole list also catches a page opened twice, which a look at the first entry
  // would miss.
  EXPECT_EQ(desk.Fakes.Browser.Opened, (std::vector<std::string>{"http://" + WebHost() + "/"}));
}

TEST_F(ProgramTest, TheLegalNoticeShowsOverAnInvisibleAboutBoxInTheLanguageOfTheInterface) {
  const struct {
    const char* language;
    bool french;
  } cases[] = {{"French", true}, {"German", false}, {"English", false}};
  StartAndShow();
  TForm3& about = *program->Form3Ptr();
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLanguage(*program, c.language));
    EXPECT_EQ(about.Label3.Visible(), c.french) << c.language;
    EXPECT_EQ(about.Label2.Visible(), !c.french) << c.language;
    bool noticeShown = false, frenchShown = false, englishShown = false;
    int alphaMeanwhile = -1, alphaAfter = -1, framesBefore = 0, framesAfter = 0;
    TLabel& link = c.french ? about.Label3 : about.Label2;
    // Click doesn't return until the notice has closed, so the two reads after it see the about
    // box as it is restored, while the callback queued for 20 ms runs in between.
    desk.Pump.After(10, [&] {
      framesBefore = about.FramesShown;
      link.Click();
      alphaAfter = about.AlphaBlendValue();
      framesAfter = about.FramesShown;
    });
    desk.Pump.After(20, [&] {
      // Runs inside the notice's own loop.
      auto* notice = dynamic_cast<TCopyright*>(FindOpenForm("Copyright"));
      // Without a notice the flags keep their false start values and the expectations below report
      // it, instead of a null pointer ending the whole test program.
      if (!notice) return;
      noticeShown = notice->Visible();
      frenchShown = notice->Memo1.Visible();
      englishShown = notice->Memo2.Visible();
      alphaMeanwhile = about.AlphaBlendValue();
      notice->CloseMessage();
    });
    // Queued late enough to come after the notice has gone; it's the about box that must get this
    // request, so that About2Click can return.
    desk.Pump.After(60, [&] { about.CloseMessage(); });
    User([&] { Main().About2Click(); });
    EXPECT_TRUE(noticeShown) << c.language;
    EXPECT_EQ(frenchShown, c.french) << c.language;
    EXPECT_EQ(englishShown, !c.french) << c.language;
    EXPECT_EQ(alphaMeanwhile, 0) << c.language;
    EXPECT_EQ(alphaAfter, 255) << c.language;
    // Back from the notice the animation went on, not started over.
    EXPECT_GE(framesAfter, framesBefore) << c.language;
    EXPECT_FALSE(about.Visible()) << c.language;
    EXPECT_EQ(FindOpenForm("Copyright"), nullptr) << "the notice is freed when it closes";
  }
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(ProgramTest, TheNoticesAreSignedAndFitTheirBoxes) {
  const std::vector<std::string> english = EnglishLegalNotice(), french = FrenchLegalNotice();
  EXPECT_EQ(english.size(), 13u);
  EXPECT_EQ(french.size(), 10u);
  // Only the first entry of each notice is searched, so the author's name has to stay in the
  // opening one.
  for (const auto* notice : {&english, &french})
    EXPECT_NE(notice->front().find(build_settings::Author), std::string::npos);
}

// The box widens for long titles; its white banner spans it from side to
// side with the turning view inside, so no strip of the box's ground (dark
// in the dark styles) shows beside it.
TEST_F(ProgramTest, TheBannerSpansTheAboutBoxInEveryLanguage) {
  StartAndShow();
  TForm3& about = *program->Form3Ptr();
  for (const std::string& name : TRepository::LanguageNames()) {
    ASSERT_TRUE(SetLanguage(*program, name));
    const TRect banner = about.Panel1.BoundsRect();
    EXPECT_EQ(banner.Left, 0) << name;
    EXPECT_EQ(banner.Right, about.ClientWidth()) << name;
    // The view's turning columns, 5 to 229, inside the banner.
    EXPECT_GE(about.Image2.Left() + 5, 0) << name;
    // The view's outer columns are never painted, so they may hang over the banner: Left may go
    // down to -5. 230 is the first column past the painted ones, hence the comparison with the
    // width itself.
    EXPECT_LE(about.Image2.Left() + 230, banner.Right - banner.Left) << name;
    EXPECT_LE(WidthForTitle(about.Caption()), about.ClientWidth()) << name;
  }
}

TEST_F(ProgramTest, TheOnlineHelpAsksFirstAndOpensTheHelpPageOnOK) {
  StartAndShow();
  const struct {
    int answer;
    size_t opened;
  } cases[] = {{IDOK, 1}, {IDCANCEL, 0}};
  for (const auto& c : cases) {
    // The fakes keep adding to their lists, so both are emptied for each answer; otherwise the
    // cancelled case would still see the page opened by the OK before it.
    desk.Fakes.Browser.Opened.clear();
    desk.Fakes.Dialogs.Boxes.clear();
    desk.Fakes.Dialogs.Answers = {c.answer};
    User([&] { Main().Onlinehelp1.Execute(); });
    ASSERT_EQ(desk.Fakes.Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(desk.Fakes.Dialogs.Boxes[0].Text, program->Strings.OnlineHelpQuestion);
    ASSERT_EQ(desk.Fakes.Browser.Opened.size(), c.opened);
    if (c.opened) {
      EXPECT_EQ(desk.Fakes.Browser.Opened[0], "http://" + WebHost() + "/artimorphica-help/");
    }
  }
}

// With no browser to start, OK in the question did nothing visible.
TEST_F(ProgramTest, TheOnlineHelpSaysSoWhenNoBrowserCanBeStarted) {
  StartAndShow();
  desk.Fakes.Browser.Answer = false;
  desk.Fakes.Dialogs.Answers = {IDOK};
  User([&] { Main().Onlinehelp1.Execute(); });
  // The question is the first box and the failure message the second.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], "No web browser could be started to show the help page " + std::string("http://") + WebHost() +
                            "/artimorphica-help/.");
  // In the interface language.
  ASSERT_TRUE(SetLanguage(*program, "German"));
  desk.Fakes.Dialogs.Answers = {IDOK};
  User([&] { Main().Onlinehelp1.Execute(); });
  // The list isn't cleared between the two halves: entries 0 and 1 are the English pair, 2 is the
  // German question and 3 the German message.
  ASSERT_EQ(Boxes().size(), 4u);
  // rfind with position 0 can match only at the very start, so this is a test for the prefix; the
  // address that follows is left out.
  EXPECT_EQ(Boxes()[3].rfind("Es konnte kein Webbrowser gestartet werden", 0), 0u) << Boxes()[3];
  ASSERT_TRUE(SetLanguage(*program, "English"));
}

TEST_F(ProgramTest, WhileARunIsUnderWayNoHelpWindowOpens) {
  StartAndShow();
  // Each idle moment clears the flag: it is set where the command runs.
  for (TAction* command : {&Main().Apropos1, &Main().Onlinehelp1, &Main().Thx1, &Main().Coffee1}) {
    User([&] {
      Flags().Busy = true;
      command->Execute();
    });
    EXPECT_TRUE(Boxes().empty()) << command->Name << ::testing::PrintToString(Boxes());
    for (const char* form : {"3", "8", "12"}) EXPECT_FALSE(program->FindForm(form)->Visible()) << command->Name;
  }
  // Called directly and not through a command, so a check made only in the command's handler would
  // not be enough to keep the window shut.
  User([&] {
    Flags().Busy = true;
    Main().PayPal();
  });
  EXPECT_FALSE(program->FindForm("8")->Visible());
}

// The memo column names the text expected for each language. German has to fall back to the
// English one, while the button depends on French alone, and only Hangul asks for a charset other
// than 1.
TEST_F(ProgramTest, TheDonationMessageAndButtonFollowTheLanguage) {
  const struct {
    const char* language;
    const char* memo;
    bool frenchButton;
    int charset;
  } cases[] = {
      {"French", "French", true, 1},    {"German", "English", false, 1},  {"Polish", "Polish", false, 1},
      {"Hangul", "Hangul", false, 129}, {"English", "English", false, 1}, {"Japanese", "Japanese", false, 1},
  };
  StartAndShow();
  TForm8& donation = dynamic_cast<TForm8&>(*program->FindForm("8"));
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLanguage(*program, c.language));
    bool frenchShown = false, englishShown = false;
    std::vector<std::string> lines;
    int charset = 0;
    // The values are copied while the window is open and compared after it has closed, since the
    // modal call holds up the test until Button1 ends it.
    desk.Pump.After(5, [&] {
      frenchShown = donation.Image2.Visible();
      englishShown = donation.Image1.Visible();
      lines = donation.Memo2.Lines();
      charset = donation.Memo2.Font().Charset;
      donation.Button1.Click();
    });
    User([&] { Main().Coffee1.Execute(); });
    EXPECT_FALSE(donation.Visible()) << c.language;
    EXPECT_EQ(frenchShown, c.frenchButton) << c.language;
    EXPECT_EQ(englishShown, !c.frenchButton) << c.language;
    EXPECT_EQ(charset, c.charset) << c.language;
    const std::vector<std::string>& memo = program->Repository().DonationMemo(c.memo);
    // Must stop the test when it fails, because the lines below index up to memo.size() - 1.
    ASSERT_GE(lines.size(), memo.size()) << c.language;
    EXPECT_EQ(lines[0], memo[0]) << c.language;
    // Signed by the build's author, and the rest of the area empty.
    EXPECT_EQ(lines[memo.size() - 1], build_settings::Author) << c.language;
    // Since one window serves all the languages in turn, text left from a longer memo would show
    // up here.
    for (size_t j = memo.size(); j < lines.size(); ++j) EXPECT_EQ(lines[j], "") << c.language << " line " << j;
  }
  EXPECT_TRUE(desk.Fakes.Browser.Opened.empty());
}

TEST_F(ProgramTest, EachDonationButtonOpensTheHostedPageAndClosesTheWindow) {
  StartAndShow();
  TForm8& donation = dynamic_cast<TForm8&>(*program->FindForm("8"));
  // Both images are clicked under the same language, although only one of them is shown at a time;
  // Click is called on the control itself.
  for (TImage* button : {&donation.Image1, &donation.Image2}) {
    desk.Fakes.Browser.Opened.clear();
    desk.Pump.After(5, [&] { button->Click(); });
    User([&] { Main().PayPal(); });
    EXPECT_FALSE(donation.Visible());
    EXPECT_EQ(desk.Fakes.Browser.Opened, (std::vector<std::string>{DonationPage()}));
  }
  EXPECT_EQ(DonationPage(), std::string("https://") + build_settings::DonationHost +
                                "/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=" + build_settings::DonationButtonId);
}

TEST_F(ProgramTest, TheFiveTranslatorLinksOpenTheirPagesTheOtherLabelsNone) {
  StartAndShow();
  TForm12& credits = dynamic_cast<TForm12&>(*program->FindForm("12"));
  const struct {
    TLabel* label;
    const char* language;
  } cases[] = {{&credits.Label5, "Italian"}, {&credits.Label6, "Polish"},     {&credits.Label8, "Romanian"},
               {&credits.Label9, "Spanish"}, {&credits.Label15, "Hungarian"}, {&credits.Label4, nullptr},
               {&credits.Label21, nullptr}};
  for (const auto& c : cases) {
    desk.Fakes.Browser.Opened.clear();
    // The label is clicked first and Button1 then closes the window, so that labels without a link
    // end the modal call too.
    desk.Pump.After(5, [&] {
      c.label->Click();
      credits.Button1.Click();
    });
    User([&] { Main().Thx1.Execute(); });
    EXPECT_FALSE(credits.Visible());
    // A null language marks a label that must open nothing; it has no translator to look up, so
    // the case ends here.
    if (!c.language) {
      EXPECT_TRUE(desk.Fakes.Browser.Opened.empty()) << c.label->Name;
      continue;
    }
    ASSERT_EQ(desk.Fakes.Browser.Opened.size(), 1u) << c.language;
    EXPECT_EQ(desk.Fakes.Browser.Opened[0], TranslatorSite(c.language));
    // The label names the site's host.
    EXPECT_NE(c.label->Caption().find("(" + WebHost() + ")"), std::string::npos) << c.label->Caption();
  }
}
