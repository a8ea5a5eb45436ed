// Printing through Qt's printer into a PDF file: the layout follows the
// PDF printer's own page and resolution.
#include <QGuiApplication>
#include <QPrinterInfo>

#include <fstream>

#include <unistd.h>

#include "app/print_preview.h"
#include "platform/qt/qt_services.h"
#include "tests/app/app_fixture.h"

namespace {

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  static QGuiApplication qt(argc, argv);
}

}  // namespace

TEST(PrintToPdf, ThePageTakesThePictureAtThePrintersResolution) {
  EnsureGuiApplication();
  const std::string dir = ::testing::TempDir() + "/am_pdf_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string pdf = dir + "/page.pdf", source = dir + "/source.png";
  std::filesystem::remove(pdf);
  TBitmap picture(60, 40);
  picture.Fill(RGB(20, 90, 200));
  SavePNG(picture, source);

  VirtualClock clock;
  VirtualPump pump{clock};
  FakeServices fakes;
  QtPrinter printer(pdf);
  Services services = fakes.All();
  services.Printer = &printer;
  TApplication app{clock, &pump, services};
  Program program(app, {source});
  program.Start();
  app.RunUntilIdle();
  TForm6& preview = *static_cast<TForm6*>(program.FindForm("6"));
  app.Post([&] { preview.Show(); });
  app.RunUntilIdle();
  EXPECT_TRUE(printer.Landscape()) << "a wide picture prints landscape";
  EXPECT_TRUE(preview.RadioButton5.Checked());
  EXPECT_EQ(preview.Memo1.Text(), "PDF file " + pdf);

  const PrinterPage page = printer.Page();
  ASSERT_GT(page.DpiX, 96);
  const int dots = page.DpiX / 96;
  app.Post([&] { preview.Button2.Click(); });
  app.RunUntilIdle();
  EXPECT_TRUE(fakes.Dialogs.Boxes.empty());
  const TRect r = preview.LastPrinted;
  EXPECT_EQ(r.Width(), 60 * dots * 94 / 100);
  EXPECT_EQ(r.Height(), 40 * dots * 94 / 100);
  EXPECT_EQ(r.Left, (page.Width - r.Width()) / 2);
  EXPECT_EQ(r.Top, (page.Height - r.Height()) / 2);
  const std::vector<uint8_t> bytes = ReadWholeFile(pdf);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
}

// Without a print service each print writes a new PDF file in the documents
// folder; the preview's printer field named the one written last.
TEST(PrintToPdf, ThePrinterFieldNamesTheFileTheNextPrintWrites) {
  EnsureGuiApplication();
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a print service is running";
  const std::string dir = ::testing::TempDir() + "/am_pdf_next_" + std::to_string(::getpid());
  const std::string docs = dir + "/Documents";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(docs);
  std::ofstream(dir + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << docs << "\"\n";
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", dir.c_str());
  {
    QtPrinter printer;
    EXPECT_EQ(printer.Name(), "PDF file " + docs + "/Artimorphica print.pdf");
    TBitmap picture(6, 4);
    picture.Fill(clRed);
    printer.PrintPicture("one", picture, 0, 0, 60, 40);
    EXPECT_TRUE(std::filesystem::exists(docs + "/Artimorphica print.pdf"));
    EXPECT_EQ(printer.Name(), "PDF file " + docs + "/Artimorphica print 2.pdf");
    printer.PrintPicture("two", picture, 0, 0, 60, 40);
    EXPECT_TRUE(std::filesystem::exists(docs + "/Artimorphica print 2.pdf"));
  }
  if (config.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", config);
}
