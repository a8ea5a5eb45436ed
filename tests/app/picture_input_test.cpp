// Pictures coming in: Open through the dialog, the command line, dropped
// files, paste and the download, through the recording services.
#include <fstream>

#include "app/download_window.h"
#include "app/full_screen.h"
#include "app/small_forms.h"
#include "platform/graphics/jfif.h"
#include "platform/graphics/picture_io.h"
#include "tests/app/app_fixture.h"
#include "tests/support/named_pipe.h"
#include "tests/support/scratch.h"

namespace {

// The am_input_ prefix becomes part of the file's name, so tests that expect an opened file's name
// in ImageName or in the caption spell it out, as in am_input_photo.jpg.
std::string TempPath(const std::string& name) { return ScratchFolder() + "/am_input_" + name; }

// A JPEG file of `picture` stamped with `dpi`.
std::string JpegFile(const std::string& name, const TBitmap& picture, int dpi) {
  const std::string path = TempPath(name);
  // The picture is encoded in memory first, because the density is stamped into the finished JPEG
  // bytes and must be there before they are written.
  std::vector<uint8_t> bytes = EncodeJPEG(picture, 95);
  StampJfifDensity(bytes, dpi);
  WriteFileAtomically(path, bytes);
  return path;
}

std::string PngFile(const std::string& name, const TBitmap& picture) {
  const std::string path = TempPath(name);
  SavePNG(picture, path);
  return path;
}

// The generator ignores its coordinates, so each pixel has colour c. Such a picture comes back
// from a PNG exactly, and tests can tell two of them apart by size or colour.
TBitmap Flat(int w, int h, TColor c) {
  return MakeBitmap(w, h, [c](int, int) { return c; });
}

struct InputTest : ProgramTest {
  // Queues one answer for the next file dialog, so it has to come before the command that shows
  // the dialog. Several calls queue several answers, used in the order given; an answer that no
  // dialog takes stays in the queue for a later one.
  void ChooseInDialog(const std::string& path) { desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{path, 1}); }
  void Open() {
    User([&] { Main().Openpicture1Click(); });
  }
  std::vector<uint8_t> Bytes(const std::string& path) { return ReadWholeFile(path); }
};

}  // namespace

TEST_F(InputTest, OpenTakesThePictureItsNameAndItsResolution) {
  StartAndShow();
  const TBitmap photo = SmallPhoto();
  const std::string path = JpegFile("photo.jpg", photo, 600);
  ChooseInDialog(path);
  // Read before the open starts, so that the difference taken after it covers the whole command,
  // the wait included.
  const int64_t before = desk.Clock.NowMs();
  TForm7& veil = program->Form7();
  bool veiled = false;
  // Scheduled before Open, since Open returns only after the wait is over. The state at 400 ms is
  // kept in a flag and checked later, because by then the veil is hidden again.
  desk.Pump.After(400, [&] {
    // Halfway through the wait: translucent over the main window, the
    // strip turning in its middle, no picture.
    veiled = veil.Visible() && veil.AlphaBlendValue() == 128 && veil.BoundsRect() == Main().BoundsRect() &&
             veil.Image2.Visible() && !veil.Image1.Visible() && veil.Timer1.Interval() > 0;
  });
  Open();
  TForm1& main = Main();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_GE(desk.Clock.NowMs() - before, 850) << "the veil stays 850 ms";
  EXPECT_TRUE(veiled);
  EXPECT_FALSE(veil.Visible());
  EXPECT_FALSE(veil.Image2.Visible()) << "the strip hides with it";
  EXPECT_EQ(veil.Timer1.Interval(), 0);
  EXPECT_EQ(main.Dpi, 600);
  EXPECT_EQ(main.ImageName, "am_input_photo.jpg");
  EXPECT_EQ(main.Label1.Caption(), "am_input_photo.jpg - 36x24 - 600 dpi");
  EXPECT_EQ(main.OpenDir, FolderOf(path));
  EXPECT_EQ(main.SourceWidth, 36);
  EXPECT_EQ(main.ResultHeight, 24);
  EXPECT_TRUE(main.Image1.Picture().SamePixels(main.Image2.Picture()));
  // JPEG loses detail, so the opened picture is compared with the same file decoded again and not
  // with the photo it was made from.
  EXPECT_TRUE(main.Image1.Picture().SamePixels(LoadPicture(path)));
  // A start without a picture leaves the index at 2, as other tests here check. One open adds two,
  // which gives 4.
  EXPECT_EQ(main.HistoryIndex, 4);
  EXPECT_EQ(main.HistoryKinds[3], 1);
  EXPECT_EQ(main.ResultShotNames.back(), "");
  EXPECT_TRUE(main.UndoEnabled);
  EXPECT_EQ(main.TrackBar3.Position(), 100) << "a small picture opens at 100 %, never above";
  EXPECT_TRUE(Panel().Visible());
  EXPECT_EQ(desk.App.Screen().Cursor(), crDefault);
  // The dialog started in the folder of the last picture.
  ChooseInDialog(PngFile("next.png", Flat(10, 10, clRed)));
  Open();
  EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs.back().InitialDir, FolderOf(path));
  EXPECT_EQ(main.Dpi, 300) << "a PNG shows 300 dpi";
}

// Without a compositor the veil showed as an opaque white window over the
// whole main window on every open.
TEST_F(InputTest, WithoutTranslucencyTheBusyStripTurnsInTheWindowAndNoVeilShows) {
  StartAndShow();
  desk.App.Screen().TranslucentWindows = false;
  ChooseInDialog(JpegFile("plain.jpg", SmallPhoto(), 300));
  bool veilSeen = false, stripShown = false;
  desk.Pump.After(400, [&] { stripShown = Main().Image6.Visible(); });
  // A single look at 400 ms could miss a veil that shows briefly, so this looks at each dispatch,
  // and the |= keeps a sighting once made.
  desk.Pump.OnDispatch = [&] {
    veilSeen |= program->Form7().Visible();
    return false;
  };
  Open();
  // The hook holds references to locals of this test, while the desktop belongs to the fixture and
  // outlives them, so it has to go before the test returns.
  desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_FALSE(veilSeen);
  EXPECT_TRUE(stripShown);
  EXPECT_FALSE(Main().Image6.Visible()) << "the strip goes once the picture is open";
  EXPECT_EQ(Main().SourceWidth, 36);
}

TEST_F(InputTest, UndoAndRedoAcrossOpenedPicturesBringBackEachOnesResolution) {
  StartAndShow();
  TForm1& main = Main();
  ChooseInDialog(JpegFile("seventy-two.jpg", SmallPhoto(), 72));
  Open();
  ChooseInDialog(PngFile("three-hundred.png", Flat(20, 10, clRed)));
  Open();
  ASSERT_EQ(main.Dpi, 300);
  // Each step starts where the one before it ended, so the order matters. The first undo stays
  // within the PNG's own entries and keeps 300 dpi; the second reaches the JPEG and its 72. One
  // redo then leads back to the PNG, and one more undo to the JPEG.
  const struct {
    const char* command;
    void (TForm1::*run)();
    int dpi;
    const char* status;
  } steps[] = {
      {"undo to the result of the PNG", &TForm1::Annuler1Click, 300, "am_input_three-hundred.png - 20x10 - 300 dpi"},
      {"undo to the JPEG", &TForm1::Annuler1Click, 72, "am_input_seventy-two.jpg - 36x24 - 72 dpi"},
      {"redo to the PNG", &TForm1::Rtablir1Click, 300, "am_input_three-hundred.png - 20x10 - 300 dpi"},
      {"undo to the JPEG again", &TForm1::Annuler1Click, 72, "am_input_seventy-two.jpg - 36x24 - 72 dpi"},
  };
  for (const auto& step : steps) {
    User([&] { (main.*step.run)(); });
    EXPECT_EQ(main.Dpi, step.dpi) << step.command;
    EXPECT_EQ(main.Label1.Caption(), step.status) << step.command;
  }
}

TEST_F(InputTest, ALargePictureOpensAtTheZoomThatFitsIt) {
  StartAndShow();
  ChooseInDialog(PngFile("large.png", Flat(1000, 800, clBlue)));
  Open();
  TForm1& main = Main();
  // The two scroll boxes can differ in width, and the expected zoom is worked out from the paint
  // box on the wider side.
  const TPaintBox& box = main.ScrollBox1.Width() > main.ScrollBox2.Width() ? main.PaintBox1 : main.PaintBox2;
  // The smaller of the two whole percentages wins, with 100 as the ceiling. With a box of 500 x
  // 300, the width gives 500 * 100 / 1000 = 50 and the height 300 * 100 / 800 = 37, so the zoom is
  // 37 and the image is 1000 * 37 / 100 = 370 wide.
  const int want = std::min({box.Width() * 100 / 1000, box.Height() * 100 / 800, 100});
  // If the box could hold the whole picture, want would be 100 and the test would say nothing
  // about fitting, so it stops here.
  ASSERT_LT(want, 100);
  EXPECT_EQ(main.TrackBar3.Position(), want);
  EXPECT_EQ(main.Image1.Width(), 1000 * want / 100);
}

TEST_F(InputTest, ACancelledOrFailedOpenLeavesEverythingAsItWas) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  TForm1& main = Main();
  const std::string damaged = TempPath("damaged.jpg");
  std::vector<uint8_t> cut = EncodeJPEG(photo, 95);
  // Half the bytes keep the start of the JPEG, so the file still looks like one at its head and
  // fails only when the rest is needed.
  cut.resize(cut.size() / 2);
  WriteFileAtomically(damaged, cut);
  const struct {
    const char* what;
    std::optional<FileDialogResult> answer;
    bool box;
  } cases[] = {
      {"cancelled", std::nullopt, false},
      {"damaged", FileDialogResult{damaged, 1}, true},
      {"missing", FileDialogResult{TempPath("missing.png"), 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither 150 dpi nor this caption is something a start or an open here would produce, so a
    // failed open that resets them, even to its usual values, is noticed.
    main.Dpi = 150;
    main.Label1.SetCaption("as it was");
    const std::string status = main.Label1.Caption();
    const int history = main.HistoryIndex;
    const std::string name = main.ImageName;
    // Emptied for each case, so that the count below is that of this case alone.
    desk.Fakes.Dialogs.Boxes.clear();
    // An empty optional stands for a cancelled dialog. The other two cases return a path, and the
    // failure comes when the file is loaded.
    desk.Fakes.Dialogs.FileAnswers.push_back(c.answer);
    Open();
    EXPECT_EQ(Boxes().size(), c.box ? 1u : 0u);
    EXPECT_TRUE(main.Image1.Picture().SamePixels(photo));
    EXPECT_TRUE(main.Image2.Picture().SamePixels(photo));
    EXPECT_EQ(main.Dpi, 150);
    EXPECT_EQ(main.ImageName, name);
    EXPECT_EQ(main.Label1.Caption(), status);
    EXPECT_EQ(main.HistoryIndex, history);
    // The veil, the hourglass and the hidden panel end as after a success.
    EXPECT_FALSE(program->Form7().Visible());
    EXPECT_EQ(desk.App.Screen().Cursor(), crDefault);
    EXPECT_TRUE(Panel().Visible());
  }
}

TEST_F(InputTest, TheCommandLineLoadsAFileByItsExtensionWithItsResolution) {
  // The upper-case extension checks that letter case does not keep the file from being taken as a
  // JPEG with its own resolution.
  const std::string jpeg = JpegFile("argument.JPEG", SmallPhoto(), 150);
  StartAndShow({jpeg});
  TForm1& main = Main();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_EQ(main.Dpi, 150);
  // Unlike a picture opened through the dialog, one from the command line does not give its file
  // name to ImageName; only the caption shows the path.
  EXPECT_EQ(main.ImageName, "Artimorphica image");
  EXPECT_EQ(main.Label1.Caption(), jpeg + " - 36x24 - 150 dpi") << "the name as passed";
  EXPECT_EQ(main.OpenPictureDialog1.FileName, jpeg);
  EXPECT_EQ(main.HistoryIndex, 4);

  // Other extensions take no path; a parameter file is the panel's, which
  // says when it is missing.
  for (const std::string& argument : {TempPath("notes.txt"), TempPath("settings.amk")}) {
    // A program gets its arguments when it is constructed, so each argument needs a desktop and a
    // program of its own, apart from the fixture's.
    TestDesktop other;
    Program p(other.App, {argument});
    p.Start();
    other.App.RunUntilIdle();
    if (argument.ends_with(".amk")) {
      EXPECT_EQ(other.Fakes.Dialogs.Texts(), std::vector<std::string>{"File not found"});
    } else {
      EXPECT_TRUE(other.Fakes.Dialogs.Boxes.empty()) << argument;
    }
    // 2 is the index after a start without a picture; a loaded picture would have made it 4.
    EXPECT_EQ(p.Form1().HistoryIndex, 2);
  }
}

TEST_F(InputTest, ANamedPipeIsRefusedAtOnceFromTheCommandLineAndTheDialog) {
  // Named as a PNG and as a JPEG, whose resolution is read first.
  NamedPipe png(TempPath("pipe.png")), jpeg(TempPath("pipe.jpg"));
  // Opening a named pipe for reading normally blocks until a writer opens the other end. A program
  // that simply opened this argument could hang in its start and never show its window.
  StartAndShow({png.Path()});
  TForm1& main = Main();
  EXPECT_TRUE(main.Visible());
  EXPECT_EQ(Boxes(), std::vector<std::string>{png.Path() + ": a named pipe, not a file; it was not opened"});
  // Taken after the refused start, to show that the refusal through the dialog changes neither
  // picture.
  const TBitmap source = main.Image1.Picture(), result = main.Image2.Picture();
  const int history = main.HistoryIndex;
  // The notice from the start is removed, so that the next comparison expects exactly one message,
  // the one for the JPEG pipe.
  desk.Fakes.Dialogs.Boxes.clear();
  ChooseInDialog(jpeg.Path());
  Open();
  EXPECT_EQ(Boxes(), std::vector<std::string>{jpeg.Path() + ": a named pipe, not a file; it was not opened"});
  EXPECT_TRUE(main.Image1.Picture().SamePixels(source));
  EXPECT_TRUE(main.Image2.Picture().SamePixels(result));
  EXPECT_EQ(main.HistoryIndex, history);
  EXPECT_FALSE(png.SomethingWaited());
  EXPECT_FALSE(jpeg.SomethingWaited());
}

TEST_F(InputTest, TheCommandLineDownloadsAnAddressAndRefusesWhatIsNoPicture) {
  const TBitmap photo = SmallPhoto();
  // PNG keeps the pixels exactly, so a downloaded picture can be compared with the photo itself.
  const std::vector<uint8_t> png = EncodePNG(photo);
  const std::string html = "<!DOCTYPE html><html><body>Not found</body></html>";
  // An empty box text marks a download that succeeds. The address without an extension and the one
  // with HTTP in capitals must load as well, so neither the ending nor the case of the scheme
  // decides. The web page is named .png but refused for its content. The single byte B is only the
  // first half of a BMP file's BM signature, a body too short to recognise.
  const struct {
    std::string url;
    std::vector<uint8_t> body;
    const char* box;
  } cases[] = {
      {"http://example.test/photo.png", png, ""},
      {"HTTP://example.test/photo", png, ""},
      {"https://example.test/photo.png", png, ""},
      {"http://example.test/missing.png",
       {},
       "The picture could not be downloaded:\nhttp://example.test/missing.png\nThe server answered with error 404."},
      {"http://example.test/page.png", {html.begin(), html.end()}, "Unrecognized file format!"},
      {"http://example.test/short", {'B'}, "Unrecognized file format!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    TestDesktop local;
    // An empty body is not registered at all, and the recording service then answers that address
    // with the 404 the case expects.
    if (!c.body.empty()) local.Fakes.Http.Bodies[c.url] = c.body;
    Program p(local.App, {c.url});
    p.Start();
    local.App.RunUntilIdle();
    // Checks that there is one request and that it carries the address unchanged, capitals
    // included.
    ASSERT_EQ(local.Fakes.Http.Requests, std::vector<std::string>{c.url});
    const TForm1& main = p.Form1();
    if (std::string(c.box).empty()) {
      EXPECT_TRUE(local.Fakes.Dialogs.Boxes.empty());
      EXPECT_TRUE(main.Image1.Picture().SamePixels(photo));
      EXPECT_EQ(main.Label1.Caption(), "Artimorphica image - 36x24 - 300 dpi");
      EXPECT_EQ(main.HistoryIndex, 4);
    } else {
      ASSERT_EQ(local.Fakes.Dialogs.Boxes.size(), 1u);
      EXPECT_NE(local.Fakes.Dialogs.Boxes[0].Text.find(c.box), std::string::npos) << local.Fakes.Dialogs.Boxes[0].Text;
      // 600 is the width of the picture the program starts with, so the refused body has not
      // replaced it.
      EXPECT_EQ(main.SourceWidth, 600);
      EXPECT_EQ(main.HistoryIndex, 2);
    }
  }
}

// The notice of a failed download is in the language the program starts
// in, as the update check's are, not the transfer library's English.
TEST_F(InputTest, AFailedDownloadIsToldInTheInterfaceLanguage) {
  const std::string url = "https://pictures.test/photo.jpg";
  const struct {
    const char* locale;
    HttpFailure kind;
    const char* detail;
    std::string box;
  } cases[] = {
      {"de_DE.UTF-8", HttpFailure::UnknownHost, "pictures.test",
       "Das Bild konnte nicht heruntergeladen werden:\n" + url +
           "\nEs wurde kein Server namens pictures.test gefunden."},
      {"pl_PL.UTF-8", HttpFailure::TimedOut, "pictures.test",
       "Nie można pobrać obrazu:\n" + url + "\nSerwer pictures.test nie odpowiedział na czas."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The locale has to be set before the program is built and started, as its language is chosen
    // at the start. LC_ALL outranks LANG and the other LC_ variables, so the settings of the
    // machine running the test do not matter.
    setenv("LC_ALL", c.locale, 1);
    TestDesktop local;
    // The exception carries an English text that must not reach the user. The expected notice is
    // made from the kind of failure, the server name in the detail and the address.
    local.Fakes.Http.Failures.emplace(url, EHttpFailed("Get " + url + ": the library's account", c.kind, c.detail));
    Program p(local.App, {url});
    p.Start();
    local.App.RunUntilIdle();
    // Unset ahead of the ASSERT below, which returns from the test at once when it fails and would
    // leave the locale set for the tests that follow.
    unsetenv("LC_ALL");
    ASSERT_EQ(local.Fakes.Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(local.Fakes.Dialogs.Boxes[0].Text, c.box);
    EXPECT_EQ(p.Form1().HistoryIndex, 2) << "the program starts without a picture";
  }
}

// What a user meets most: an empty file, a file that is no picture, one
// cut short, a header too large to take; each told in the interface
// language, the program starting on its own picture.
TEST_F(InputTest, APictureFileThatCannotBeReadIsToldInTheInterfaceLanguage) {
  const std::string empty = TempPath("empty.png"), text = TempPath("text.jpg"), cut = TempPath("cut.png"),
                    huge = TempPath("huge.bmp");
  // Opening the stream for writing is enough to create the file, and nothing is put into it, so
  // its length is 0.
  std::ofstream(empty, std::ios::binary).flush();
  std::ofstream(text, std::ios::binary) << "hello";
  const std::vector<uint8_t> png = EncodePNG(SmallPhoto());
  // A PNG begins with 8 bytes of signature and a header chunk of 25, 33 in all. 60 bytes therefore
  // keep the size of the picture readable and break off in what follows.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 60);
  std::vector<uint8_t> wide = EncodeBMP(SmallPhoto(), 72);
  // A BMP stores its width as a little-endian number from byte 18. The bytes 0x40 and 0x9C make
  // 0x9C40, which is 40000; the two bytes above them are already 0, as the real width is 36. The
  // height stays at 24, which is why the notice says 40000 x 24.
  wide[18] = 0x40, wide[19] = 0x9C;  // 40000 columns in the header
  std::ofstream(huge, std::ios::binary).write(reinterpret_cast<const char*>(wide.data()), wide.size());
  const struct {
    const char* locale;
    std::string file, box;
  } cases[] = {
      {"de_DE.UTF-8", empty, empty + ": Die Datei ist leer"},
      {"fr_FR.UTF-8", text, text + " : pas un fichier image d'un format connu (JPEG, PNG, BMP ou GIF)"},
      {"ru_RU.UTF-8", cut, cut + ": не удаётся прочитать изображение из этого файла ("},
      {"en_GB.UTF-8", huge, huge + ": a picture of 40000 x 24 pixels is beyond the supported 32768 x 15001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    setenv("LC_ALL", c.locale, 1);
    TestDesktop local;
    Program p(local.App, {c.file});
    p.Start();
    local.App.RunUntilIdle();
    unsetenv("LC_ALL");
    ASSERT_EQ(local.Fakes.Dialogs.Boxes.size(), 1u);
    // Only the beginning is compared, because the Russian notice goes on after its opening bracket
    // with a detail that the table leaves out.
    EXPECT_EQ(local.Fakes.Dialogs.Boxes[0].Text.substr(0, c.box.size()), c.box);
    EXPECT_EQ(p.Form1().HistoryIndex, 2) << "the program starts without a picture";
  }
}

TEST_F(InputTest, ADownloadShowsItsAddressAndEndsOnCancelEscOrItsTimeLimit) {
  const std::string url = "http://example.test/slow.png";
  const struct {
    const char* what;
    std::function<void(TForm&)> user;  // at the third wait; none: the server never ends
    bool box;
  } cases[] = {
      {"Cancel", [](TForm& window) { static_cast<TDownloadForm&>(window).Button1.Click(); }, false},
      {"Esc", [](TForm& window) { window.KeyDown(VK_ESCAPE, {}); }, false},
      {"closed", [](TForm& window) { window.Close(); }, false},
      {"time limit", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestDesktop local;
    local.Fakes.Http.Silent.insert(url);
    Program p(local.App, {url});
    int rounds = 0;
    TForm* seen = nullptr;
    // Called for each round of waiting, and set before the start, since the download runs from
    // there. It acts in the third round only, when the window has had time to show.
    local.Fakes.Http.Waiting = [&] {
      if (++rounds != 3) return;
      // The window is looked up by name among the screen's forms, because the download creates it
      // and the test has no other hold on it.
      for (TForm* form : local.App.Screen().Forms())
        if (form->Name == "DownloadForm" && form->Visible()) seen = form;
      ASSERT_NE(seen, nullptr) << "a window shows the download";
      EXPECT_EQ(static_cast<TDownloadForm*>(seen)->Label2.Caption(), url);
      EXPECT_EQ(static_cast<TDownloadForm*>(seen)->Button1.Caption(), "Cancel");
      if (c.user) c.user(*seen);
    };
    p.Start();
    local.App.RunUntilIdle();
    // An ASSERT inside the lambda leaves only the lambda, and the lambda may not have run three
    // times at all, so the window is checked again here.
    EXPECT_NE(seen, nullptr);
    // With a user action the waiting must end in the very round it happened, the third. Without
    // one it goes on for as many rounds as the recording service stays silent.
    EXPECT_EQ(rounds, c.user ? 3 : local.Fakes.Http.SilentRounds);
    for (TForm* form : local.App.Screen().Forms()) EXPECT_NE(form->Name, "DownloadForm") << "the window is gone";
    if (c.box) {
      ASSERT_EQ(local.Fakes.Dialogs.Boxes.size(), 1u);
      EXPECT_EQ(local.Fakes.Dialogs.Boxes[0].Text,
                "The picture could not be downloaded:\n" + url + "\nThe server example.test did not answer in time.");
    } else {
      EXPECT_TRUE(local.Fakes.Dialogs.Boxes.empty());
    }
    EXPECT_TRUE(p.Form1().Visible()) << "the program goes on without the picture";
    EXPECT_EQ(p.Form1().HistoryIndex, 2);
  }
}

TEST_F(InputTest, ADropLoadsTheFirstFileAndRecordsTheOldSourceOnlyWhenItLoaded) {
  StartOn(SmallPhoto());
  TForm1& main = Main();
  ASSERT_TRUE(main.ScrollBox1.AcceptFiles());
  const std::string first = JpegFile("first.jpg", Flat(12, 8, clRed), 200);
  const std::string second = PngFile("second.png", Flat(14, 8, clBlue));
  // Three files are dropped, but only the first may load: 12 is its width, while the others are 14
  // wide.
  User([&] { main.ScrollBox1.DropFiles({first, second, second}); });
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_EQ(main.SourceWidth, 12);
  EXPECT_EQ(main.HistoryIndex, 7) << "the old source once more, then the new source and result";
  EXPECT_EQ(main.HistoryKinds[5], 1);
  // 36 is the width of the photo the test started on, so this snapshot holds the source that the
  // drop replaced and not the new one.
  EXPECT_EQ(main.SourceShots[main.SourceShotIndex - 1].Decode().Width(), 36);
  EXPECT_EQ(main.Dpi, 200) << "a dropped JPEG brings its resolution";
  EXPECT_EQ(main.ImageName, "Artimorphica image");
  EXPECT_EQ(main.Label1.Caption(), "Artimorphica image - 12x8 - 200 dpi");

  const std::string gif = TempPath("other.gif");
  // The bytes are those of a PNG, so it is the .gif name that keeps this file from loading.
  WriteFileAtomically(gif, ReadWholeFile(second));
  const std::string damaged = TempPath("damaged.png");
  const std::vector<uint8_t> png = ReadWholeFile(second);
  // 40 bytes hold the PNG signature and header, 33 bytes, and end 7 bytes into the next chunk.
  WriteFileAtomically(damaged, std::vector<uint8_t>(png.begin(), png.begin() + 40));
  for (const std::string& file : {gif, damaged}) {
    SCOPED_TRACE(file);
    User([&] { main.ScrollBox1.DropFiles({file}); });
    EXPECT_EQ(main.SourceWidth, 12);
    EXPECT_EQ(main.HistoryIndex, 7) << "no entry without a new picture";
  }
  // One box for the two drops: the .gif is passed over without a word, and only the damaged PNG is
  // reported.
  EXPECT_EQ(Boxes().size(), 1u) << "the damaged file's error";
  // Refused while a run is on.
  program->Run.Busy = true;
  main.ScrollBox1.DropFiles({second});
  EXPECT_EQ(main.SourceWidth, 12);
}

TEST_F(InputTest, PasteTakesTheClipboardsPictureAsTheNewSource) {
  StartOn(SmallPhoto());
  TForm1& main = Main();
  RecordingClipboard& clipboard = desk.Fakes.Clipboard;
  // The name and the label are set by hand so that the steps below can tell a paste that resets
  // them from one that leaves them alone.
  main.ImageName = "photo.jpg";
  main.Label4.SetCaption("Pixelation   ");

  // Text only: no picture changes, two entries all the same.
  User([&] { main.Colleruneimagedepuislepressepapier1Click(); });
  EXPECT_EQ(main.SourceWidth, 36);
  EXPECT_EQ(main.ImageName, "photo.jpg");
  // The start on a picture leaves the index at 4, and each accepted paste command adds two: 6
  // here, then 8 and 10. The refused one at the end leaves it at 10.
  EXPECT_EQ(main.HistoryIndex, 6);

  // A picture of the result's size keeps the result and its label.
  clipboard.Picture = Flat(36, 24, clRed);
  User([&] { main.Colleruneimagedepuislepressepapier1Click(); });
  EXPECT_TRUE(main.Image1.Picture().SamePixels(Flat(36, 24, clRed)));
  EXPECT_TRUE(main.Image2.Picture().SamePixels(SmallPhoto()));
  EXPECT_EQ(main.Label4.Caption(), "Pixelation   ");
  EXPECT_EQ(main.ImageName, "Artimorphica image");
  EXPECT_EQ(main.HistoryIndex, 8);

  // Another size replaces the result too.
  clipboard.Picture = Flat(20, 10, clBlue);
  User([&] { main.Colleruneimagedepuislepressepapier1Click(); });
  EXPECT_TRUE(main.Image2.Picture().SamePixels(Flat(20, 10, clBlue)));
  EXPECT_EQ(main.ResultWidth, 20);
  EXPECT_EQ(main.Label4.Caption(), "");
  EXPECT_EQ(main.Label1.Caption(), "Artimorphica image - 20x10 - 300 dpi");
  EXPECT_TRUE(Panel().Visible());

  // Beyond the limits: refused with a message, nothing changes.
  clipboard.Picture = Flat(MaxPictureColumns + 1, 1, clBlue);
  User([&] { main.Colleruneimagedepuislepressepapier1Click(); });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("32769 x 1"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(main.SourceWidth, 20);
  EXPECT_EQ(main.HistoryIndex, 10);
}

// The open waits under its veil with the event loop running: a second
// Open, a paste or a drop handled there loaded its picture, and then the
// first open put its own over it, so the picture chosen last was lost and
// Undo went back to it. Those commands are refused until the open ends.
TEST_F(InputTest, APictureCommandDuringAnOpensWaitDoesNotLoadUnderIt) {
  const TBitmap red = Flat(10, 10, clRed), blue = Flat(12, 8, clBlue);
  const std::string first = JpegFile("during-first.jpg", SmallPhoto(), 300),
                    second = PngFile("during-second.png", blue);
  const struct {
    const char* name;
    std::function<void(InputTest&)> command;
  } cases[] = {
      {"open", [&](InputTest& t) { t.Main().Openpicture1Click(); }},
      {"paste", [&](InputTest& t) { t.Main().Colleruneimagedepuislepressepapier1Click(); }},
      {"drop", [&](InputTest& t) { t.Main().ScrollBox1.DropFiles({second}); }},
  };
  StartAndShow();
  const std::string plain = PngFile("during-plain.png", red);
  for (const auto& c : cases) {
    // Each round first opens the plain picture, so that all three commands meet the same state and
    // the photo from the round before is no longer showing.
    ChooseInDialog(plain);
    Open();
    desk.Fakes.Clipboard.Picture = blue;
    // Two answers are queued: the first for the open under test, the second for the Open that
    // comes during its wait. If that one were not refused, it would find an answer and load the
    // other picture.
    ChooseInDialog(first);
    ChooseInDialog(second);
    TForm1& main = Main();
    const int history = main.HistoryIndex;
    const size_t dialogs = desk.Fakes.Dialogs.FileDialogs.size();
    // Past the second the panel's preview gets to stop, inside the wait.
    desk.Pump.After(1400, [&] { c.command(*this); });
    Open();
    desk.App.RunUntilIdle();
    ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
    EXPECT_TRUE(main.Image1.Picture().SamePixels(LoadPicture(first))) << c.name;
    EXPECT_TRUE(main.Image2.Picture().SamePixels(LoadPicture(first))) << c.name;
    EXPECT_EQ(main.ImageName, "am_input_during-first.jpg") << c.name;
    EXPECT_EQ(main.SourceWidth, 36) << c.name;
    EXPECT_EQ(main.HistoryIndex, history + 2) << c.name;
    EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs.size(), dialogs + 1) << c.name;
    // The refused command leaves the second answer in the queue. Without this, the next round's
    // open of the plain picture would come after it and load the wrong file.
    desk.Fakes.Dialogs.FileAnswers.clear();
  }
}

// A double click on Open: the second click came while the first stopped
// the preview, showed its own dialog and opened the picture; the first
// then showed another, and cancelling it put back the resolution and zoom
// of the picture before, under the new one.
TEST_F(InputTest, ADoubleClickOnOpenShowsOneDialog) {
  StartAndShow();
  ChooseInDialog(PngFile("double-plain.png", Flat(10, 10, clRed)));
  Open();
  ASSERT_TRUE(Panel().Visible());
  const size_t dialogs = desk.Fakes.Dialogs.FileDialogs.size();
  // Only one answer is queued, as only one dialog may show.
  ChooseInDialog(JpegFile("double-photo.jpg", SmallPhoto(), 600));
  // Both clicks are posted before the loop runs, so the second is already waiting when the first
  // begins and can be handled while the first is still at work.
  for (int click = 0; click < 2; ++click) desk.Pump.Post([this] { Main().Openpicture1Click(); });
  desk.App.RunUntilIdle();
  TForm1& main = Main();
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs.size(), dialogs + 1);
  EXPECT_EQ(main.SourceWidth, 36);
  EXPECT_EQ(main.Dpi, 600);
  EXPECT_EQ(main.Label1.Caption(), "am_input_double-photo.jpg - 36x24 - 600 dpi");
}
