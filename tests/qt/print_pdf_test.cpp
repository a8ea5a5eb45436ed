// Printing through Qt's printer into a PDF file: the layout follows the
// PDF printer's own page and resolution.
#include <QGuiApplication>
#include <QPrinterInfo>

#include <fstream>

#include "app/print_preview.h"
#include "platform/qt/qt_services.h"
#include "tests/app/app_fixture.h"
#include "tests/support/scratch.h"

namespace {

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_qt";
  static char* argv[] = {name, nullptr};
  static QGuiApplication qt(argc, argv);
}

// A blue picture of w x h saved as `path`.
void SavePicture(const std::string& path, int w, int h) {
  TBitmap picture(w, h);
  picture.Fill(RGB(20, 90, 200));
  SavePNG(picture, path);
}

// The program started on the picture `source`, printing through `printer`,
// the rest of the desktop recorded.
struct PrintingProgram {
  PrintingProgram(PrinterService& printer, const std::string& source) : printer_(printer), program(app, {source}) {
    program.Start();
    app.RunUntilIdle();
  }
  TForm6& Preview() { return *static_cast<TForm6*>(program.FindForm("6")); }
  void User(std::function<void()> action) {
    app.Post(std::move(action));
    app.RunUntilIdle();
  }

  PrinterService& printer_;
  VirtualClock clock;
  VirtualPump pump{clock};
  FakeServices fakes;
  TApplication app{clock, &pump, [this] {
                     Services services = fakes.All();
                     services.Printer = &printer_;
                     return services;
                   }()};
  Program program;
};

}  // namespace

TEST(PrintToPdf, ThePageTakesThePictureAtThePrintersResolution) {
  EnsureGuiApplication();
  const std::string dir = ScratchFolder() + "/pdf";
  std::filesystem::create_directories(dir);
  const std::string pdf = dir + "/page.pdf", source = dir + "/source.png";
  std::filesystem::remove(pdf);
  SavePicture(source, 60, 40);
  QtPrinter printer(pdf);
  PrintingProgram desk(printer, source);
  TForm6& preview = desk.Preview();
  desk.User([&] { preview.Show(); });
  EXPECT_TRUE(printer.Landscape()) << "a wide picture prints landscape";
  EXPECT_TRUE(preview.RadioButton5.Checked());
  EXPECT_EQ(preview.Memo1.Text(), "PDF file page.pdf");
  EXPECT_EQ(preview.Memo1.Hint(), pdf);

  const PrinterPage page = printer.Page();
  ASSERT_GT(page.DpiX, 96);
  const int dots = page.DpiX / 96;
  desk.User([&] { preview.Button2.Click(); });
  EXPECT_TRUE(desk.fakes.Dialogs.Boxes.empty());
  const TRect r = preview.LastPrinted;
  EXPECT_EQ(r.Width(), 60 * dots * 94 / 100);
  EXPECT_EQ(r.Height(), 40 * dots * 94 / 100);
  EXPECT_EQ(r.Left, (page.Width - r.Width()) / 2);
  EXPECT_EQ(r.Top, (page.Height - r.Height()) / 2);
  const std::vector<uint8_t> bytes = ReadWholeFile(pdf);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
}

// Restores an environment variable at the end of a test.
struct KeptVariable {
  const char* name;
  QByteArray value = qgetenv(name);
  bool set = qEnvironmentVariableIsSet(name);
  ~KeptVariable() {
    if (set)
      qputenv(name, value);
    else
      qunsetenv(name);
  }
};

// Without a print service each print writes a new PDF file in the desktop's
// documents folder, made when the first print needs it: the preview's
// printer field names the file the next print writes (it kept the name
// from start-up), a file already there is never written over, and the
// status line says where each page went.
TEST(PrintToPdf, EachPrintNamesItsFileInTheDesktopsDocumentsFolder) {
  EnsureGuiApplication();
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a print service is running";
  // As Qt writes it, without a doubled separator.
  const std::string dir = ScratchFolder() + "/pdf_next";
  const struct {
    const char* what;
    const char* userDirs;   // the folder settings' line, "" for no file
    const char* documents;  // under the home folder
  } cases[] = {{"the user's folder settings", "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n", "/Papiers"},
               {"no folder settings", "", "/Documents"}};
  KeptVariable home{"HOME"}, config{"XDG_CONFIG_HOME"};
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/.config");
    if (*c.userDirs) std::ofstream(dir + "/.config/user-dirs.dirs") << c.userDirs;
    qputenv("HOME", dir.c_str());
    qputenv("XDG_CONFIG_HOME", (dir + "/.config").c_str());
    const std::string docs = dir + c.documents;
    const std::string source = dir + "/source.png";
    SavePicture(source, 30, 20);
    QtPrinter printer;
    PrintingProgram desk(printer, source);
    ASSERT_FALSE(std::filesystem::exists(docs)) << c.what << ": made before anything was printed";
    TForm6& preview = desk.Preview();
    // The second name is taken already: the third print may not replace it.
    const char* written[] = {"Artimorphica print.pdf", "Artimorphica print 3.pdf", "Artimorphica print 4.pdf"};
    for (int i = 0; i < 3; ++i) {
      desk.User([&] { preview.Show(); });
      const std::string file = docs + "/" + written[i];
      EXPECT_EQ(preview.Memo1.Text(), std::string("PDF file ") + written[i]) << c.what << ", print " << i + 1;
      EXPECT_EQ(preview.Memo1.Hint(), file);
      desk.User([&] { preview.Button2.Click(); });
      EXPECT_TRUE(desk.fakes.Dialogs.Boxes.empty()) << ::testing::PrintToString(desk.fakes.Dialogs.Texts());
      EXPECT_EQ(desk.program.Form1().Label1.Caption(), "Printed into the PDF file " + file);
      const std::vector<uint8_t> bytes = ReadWholeFile(file);
      ASSERT_GT(bytes.size(), 100u) << file;
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
      if (i == 0) std::ofstream(docs + "/Artimorphica print 2.pdf") << "the user's own";
    }
    EXPECT_EQ(ReadWholeFile(docs + "/Artimorphica print 2.pdf").size(), 14u) << "written over";
  }
  std::filesystem::remove_all(dir);
}
