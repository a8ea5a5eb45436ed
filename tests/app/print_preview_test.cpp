// The print preview: the layout arithmetic, orientation, placement and
// the printed rectangle, on the recording printer.
#include "app/languages.h"
#include "app/print_preview.h"

#include "tests/app/app_fixture.h"
#include "tests/support/scratch.h"

TEST(PrintLayout, DotsScaleAndPlacement) {
  EXPECT_EQ(DotsPerPixel(600), 6);
  EXPECT_EQ(DotsPerPixel(300), 3) << "300 div 96, not 3.125";
  EXPECT_EQ(DotsPerPixel(72), 1) << "a printer under 96 dpi still prints";
  EXPECT_EQ(DotsPerPixel(0), 1);

  // A 2000 x 1000 picture at 600 dpi and 100 %.
  const PrintSizes a4{4960, 7016, 6, 6, 2000, 1000};
  const TRect r = PrintedPictureRect(a4, TSize{130, 183}, 100, 0, 0);
  EXPECT_EQ(r.Width(), 11280);
  EXPECT_EQ(r.Height(), 5640);
  EXPECT_EQ(r.Left, (4960 - 11280) / 2);
  EXPECT_EQ(r.Top, (7016 - 5640) / 2);
  // An X offset of 10 preview pixels on a preview 130 wide.
  const TRect moved = PrintedPictureRect(a4, TSize{130, 183}, 100, 10, 0);
  EXPECT_EQ(moved.Left - r.Left, 10 * 4960 * 100 / 130 / 100);

  // "Full page" of a landscape 3000 x 2000 picture on a landscape page
  // 6600 dots wide at 600 dpi.
  EXPECT_EQ(FullPageScale(PrintSizes{6600, 4800, 6, 6, 3000, 2000}), 31);
  // Portrait pictures fill the height.
  EXPECT_EQ(FullPageScale(PrintSizes{4800, 6600, 6, 6, 1000, 2000}), 6600 * 100 / 12000 - 5);
  EXPECT_EQ(FullPageScale(PrintSizes{4800, 6600, 6, 6, 1, 1}), 1000) << "kept within 5..1000";
  // No picture gives no rectangle and no division by zero.
  EXPECT_EQ(PreviewPictureRect(PrintSizes{4960, 7016, 6, 6, 0, 0}, TSize{130, 183}, 100, 0, 0).Width(), 0);
}

TEST(PrintLayout, ThePreviewKeepsThePagesShape) {
  const PrintSizes a4{4960, 7016, 6, 6, 2000, 1000};
  EXPECT_EQ(PreviewSize(a4, false).cx, 130);
  EXPECT_EQ(PreviewSize(a4, false).cy, 130 * (7016 * 100 / 4960) / 100);
  const PrintSizes turned{7016, 4960, 6, 6, 2000, 1000};
  EXPECT_EQ(PreviewSize(turned, true).cy, 130);
  EXPECT_EQ(PreviewSize(turned, true).cx, 130 * 100 / (4960 * 100 / 7016));
}

namespace {

struct PrintPreviewTest : ProgramTest {
  TForm6& Preview() { return *static_cast<TForm6*>(program->FindForm("6")); }
  void StartWithResult(int width, int height) {
    TBitmap picture(width, height);
    picture.Fill(RGB(200, 30, 30));
    StartOn(picture);
  }
};

}  // namespace

TEST_F(PrintPreviewTest, ThePicturesShapeChoosesTheOrientationAndOKPrintsIt) {
  const struct {
    int w, h;
    bool landscape;
  } cases[] = {{40, 20, true}, {20, 40, false}, {30, 30, false}};
  for (const auto& c : cases) {
    TestDesktop local;
    TBitmap picture(c.w, c.h);
    picture.Fill(RGB(200, 30, 30));
    const std::string path = ScratchFolder() + "/print.png";
    SavePNG(picture, path);
    Program p(local.App, {path});
    p.Start();
    local.App.RunUntilIdle();
    TForm6& preview = *static_cast<TForm6*>(p.FindForm("6"));
    local.App.Post([&] { preview.Show(); });
    local.App.RunUntilIdle();
    RecordingPrinter& printer = local.Fakes.Printer;
    EXPECT_EQ(printer.Landscape(), c.landscape) << c.w << "x" << c.h;
    EXPECT_EQ(preview.RadioButton5.Checked(), c.landscape);
    EXPECT_EQ(preview.RadioButton4.Checked(), !c.landscape);
    EXPECT_EQ(preview.Memo1.Text(), "Office printer");
    local.App.Post([&] { preview.Button2.Click(); });
    local.App.RunUntilIdle();
    ASSERT_EQ(printer.Jobs.size(), 1u);
    const TRect target = printer.Jobs.back().Target;
    EXPECT_EQ(target.Width(), c.w * 6 * 94 / 100);
    EXPECT_EQ(target.Left, (printer.PageInfo.Width - target.Width()) / 2);
    EXPECT_TRUE(printer.Jobs.back().Picture.SamePixels(picture));
    EXPECT_FALSE(preview.Visible()) << "closed after printing";
  }
}

TEST_F(PrintPreviewTest, TheScaleBoxTakesNumbersAndIgnoresWhatIsNotOneYet) {
  StartWithResult(40, 20);
  User([&] { Preview().Show(); });
  const struct {
    const char* typed;
    int scale;
  } cases[] = {{"250%", 250}, {"", 250}, {"abc", 250}, {"2000%", 1000}, {"3", 5}, {"80", 80}};
  for (const auto& c : cases) {
    User([&] { Preview().Edit1.SetText(c.typed); });
    EXPECT_EQ(Preview().UpDown1.Position(), c.scale) << c.typed;
    EXPECT_EQ(Preview().Edit1.Text(), c.typed) << "the box keeps what was typed";
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PrintPreviewTest, FullPageIsAppliedAgainByTheTimer) {
  desk.Fakes.Printer.PageInfo.DpiX = desk.Fakes.Printer.PageInfo.DpiY = 9600;
  StartWithResult(40, 20);
  User([&] { Preview().Show(); });
  User([&] { Preview().RadioButton1.SetChecked(true); });
  const int full = Preview().UpDown1.Position();
  EXPECT_EQ(Preview().Edit1.Text(), std::to_string(full) + "%");
  // The printer's page changes (another paper): the timer follows it.
  desk.Fakes.Printer.PageInfo.Width /= 2;
  desk.App.RunFor(600);
  EXPECT_LT(Preview().UpDown1.Position(), full);
}

TEST_F(PrintPreviewTest, NoPrinterGivesOneNoticeNotOneEveryRefresh) {
  desk.Fakes.Printer.HasPrinter = false;
  StartWithResult(40, 20);
  EXPECT_TRUE(Preview().NoPrinter);
  User([&] { Preview().Show(); });
  desk.App.RunFor(3000);  // six refreshes
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"No printer is available: the picture cannot be printed."}));
  User([&] { Preview().Button2.Click(); });
  EXPECT_EQ(Boxes().size(), 2u) << "OK says that there is no printer";
  EXPECT_TRUE(desk.Fakes.Printer.Jobs.empty());
}

TEST_F(PrintPreviewTest, ThePrintCommandShowsThePreviewUnlessARunIsUnderWay) {
  StartWithResult(40, 20);
  User([&] {
    Flags().Busy = true;
    Main().Impression1.Execute();
  });
  EXPECT_FALSE(Preview().Visible());
  User([&] { Main().Impression1.Execute(); });
  EXPECT_TRUE(Preview().Visible());
  EXPECT_FALSE(Preview().Modal()) << "shown modeless";
  EXPECT_TRUE(Preview().Active());
}

// The page drawn for a wide sheet reaches far to the left: it must stay
// clear of the printer, orientation and placement controls.
TEST_F(PrintPreviewTest, TheTurnedPageStaysClearOfTheControlsBesideIt) {
  const struct {
    const char* sheet;
    int width, height;  // in dots at 600 dpi, portrait
  } sheets[] = {{"A4", 4960, 7016}, {"Letter", 5100, 6600}, {"A3", 7016, 9921}};
  StartWithResult(40, 20);  // a wide picture turns the page
  for (const auto& s : sheets) {
    desk.Fakes.Printer.IsLandscape = false;
    desk.Fakes.Printer.PageInfo = {s.width, s.height, 600, 600};
    User([&] { Preview().Show(); });
    TForm6& preview = Preview();
    ASSERT_TRUE(desk.Fakes.Printer.Landscape()) << s.sheet;
    const int pageLeft = preview.Image1.Left();
    for (const TControl* c : std::initializer_list<const TControl*>{
             &preview.Memo1, &preview.BitBtn1, &preview.GroupBox1, &preview.RadioGroup1, &preview.Button3})
      EXPECT_LE(c->Left() + c->Width(), pageLeft) << s.sheet << ": " << c->Name;
    User([&] { preview.Close(); });
  }
}

// A printer that writes files (a PDF file where the desktop has no print
// service): the printer field names the file the next print writes, as it
// is when the window shows, and the status line says where the page went,
// in the interface language.
TEST_F(PrintPreviewTest, APrinterThatWritesFilesNamesTheNextFileAndTheStatusLineTheOneWritten) {
  const struct {
    const char* language;
    const char* field;   // the printer field, for "/docs/b.pdf"; its hint is the path
    const char* status;  // the status line after printing "/docs/a.pdf"
  } cases[] = {
      {"English", "PDF file b.pdf", "Printed into the PDF file /docs/a.pdf"},
      {"German", "PDF-Datei b.pdf", "In die PDF-Datei /docs/a.pdf gedruckt"},
      {"Japanese", "PDF ファイル b.pdf", "PDF ファイルに印刷しました: /docs/a.pdf"},
  };
  RecordingPrinter& printer = desk.Fakes.Printer;
  printer.File = "/docs/a.pdf";
  StartWithResult(40, 20);
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLanguage(*program, c.language));
    printer.File = "/docs/a.pdf";
    User([&] { Preview().Show(); });
    User([&] { Preview().Button2.Click(); });
    EXPECT_EQ(Main().Label1.Caption(), c.status);
    // The print took its file: the printer now names the next one, and the
    // field follows when the window shows again.
    printer.File = "/docs/b.pdf";
    User([&] { Preview().Show(); });
    EXPECT_EQ(Preview().Memo1.Text(), c.field) << c.language;
    EXPECT_EQ(Preview().Memo1.Hint(), "/docs/b.pdf");
    User([&] { Preview().Close(); });
  }
  SetLanguage(*program, "English");
  EXPECT_EQ(printer.Jobs.size(), std::size(cases));

  // A printer on paper: its name, and the status line keeps the picture's.
  printer.File.clear();
  User([&] { Preview().Show(); });
  EXPECT_EQ(Preview().Memo1.Text(), "Office printer");
  EXPECT_FALSE(Preview().Memo1.ShowHint());
  const std::string status = Main().Label1.Caption();
  User([&] { Preview().Button2.Click(); });
  EXPECT_EQ(Main().Label1.Caption(), status);
}

// A printer that cannot start (or a PDF file that cannot be written): the
// notice is in the interface language, nothing is printed, the status line
// keeps what it said and the preview stays for another try.
TEST_F(PrintPreviewTest, APrinterThatCannotStartSaysSoInTheLanguageAndTheWindowStays) {
  const struct {
    const char* language;
    const char* notice;
  } cases[] = {
      {"English", "The printer could not start: the picture was not printed."},
      {"French", "L'imprimante n'a pas pu démarrer : l'image n'a pas été imprimée."},
      {"Russian", "Не удалось запустить принтер: изображение не напечатано."},
  };
  RecordingPrinter& printer = desk.Fakes.Printer;
  printer.Fails = true;
  printer.File = "/docs/a.pdf";
  StartWithResult(40, 20);
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLanguage(*program, c.language));
    User([&] { Preview().Show(); });
    const std::string status = Main().Label1.Caption();
    const size_t before = Boxes().size();
    User([&] { Preview().Button2.Click(); });
    ASSERT_EQ(Boxes().size(), before + 1) << c.language;
    EXPECT_EQ(Boxes().back(), c.notice);
    EXPECT_EQ(Main().Label1.Caption(), status) << "no \"Printed into\" for a print that did not happen";
    EXPECT_TRUE(Preview().Visible()) << c.language;
    User([&] { Preview().Close(); });
  }
  SetLanguage(*program, "English");
  EXPECT_TRUE(printer.Jobs.empty());
}
