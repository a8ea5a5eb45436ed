// Pictures going out: Save in the three formats, the overwrite question,
// a write-protected target, copy and the wallpaper.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/graphics/jfif.h"
#include "platform/graphics/picture_io.h"
#include "tests/app/app_fixture.h"

namespace {

// Gives each test a folder of its own under /tmp, made before the test and removed with all it
// holds afterwards, so that files from one test cannot cause an overwrite question or a wrong
// count in another. SaveAs queues the dialog's answer first and then runs the command that asks
// for it; filter 1 means JPEG, 2 PNG and 3 BMP.
struct OutputTest : ProgramTest {
  std::string folder;
  void SetUp() override {
    // mkdtemp writes the unique ending over the six X characters, so the name has to be an array
    // that can be changed and not a string literal.
    char name[] = "/tmp/am_output_test.XXXXXX";
    folder = mkdtemp(name);
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
  void SaveAs(const std::string& name, int filterIndex) {
    desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{folder + "/" + name, filterIndex});
    User([&] { Main().Savepicture1Click(); });
  }
};

}  // namespace

TEST_F(OutputTest, SaveWritesTheResultInTheChosenFormat) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  TForm1& main = Main();
  main.Dpi = 300;
  SaveAs("drawing", 1);
  const std::vector<uint8_t> jpeg = ReadWholeFile(folder + "/drawing.jpg");
  // In a JFIF header byte 13 is the unit, where 1 means dots per inch, followed by the two
  // densities with the high byte first. 0x01 0x2C is 256 + 44 = 300, once across and once down.
  EXPECT_EQ(std::vector<uint8_t>(jpeg.begin() + 13, jpeg.begin() + 18), (std::vector<uint8_t>{1, 1, 0x2C, 1, 0x2C}));
  EXPECT_EQ(main.SaveDir, folder);
  const FileDialogOptions& dialog = desk.Fakes.Dialogs.FileDialogs.back();
  EXPECT_EQ(dialog.FileName, "Artimorphica image.jpg");
  EXPECT_EQ(dialog.DefaultExt, "jpg");

  // The filter decides the format, not the typed ending: photo.png under the JPEG filter becomes
  // photo.png.jpg. An ending that already fits is kept whatever its letter case, as UPPER.PNG
  // shows, and the bitmap is written without any ending added.
  const struct {
    const char* typed;
    int filter;
    const char* written;
    PictureFormat format;
  } cases[] = {
      {"photo.png", 1, "photo.png.jpg", PictureFormat::Jpeg},
      {"photo.jpeg", 1, "photo.jpeg.jpg", PictureFormat::Jpeg},
      {"plain", 2, "plain.png", PictureFormat::Png},
      {"UPPER.PNG", 2, "UPPER.PNG", PictureFormat::Png},
      {"bitmap", 3, "bitmap", PictureFormat::Bmp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    SaveAs(c.typed, c.filter);
    PictureInfo info;
    const TBitmap back = LoadPicture(folder + "/" + c.written, &info);
    EXPECT_EQ(info.Format, c.format);
    // JPEG loses detail, so only the PNG and the BMP can be compared pixel by pixel.
    if (c.format != PictureFormat::Jpeg) {
      EXPECT_TRUE(back.SamePixels(main.Image2.Picture()));
    }
    if (c.format != PictureFormat::Png) continue;
    const TBitmap alpha = LoadPicture(folder + "/" + c.written, nullptr, LoadOptions{.KeepAlpha = true});
    int transparent = 0;
    // A pixel takes 4 bytes with its alpha last, so for x = 2 the alpha is byte 11. Each value
    // other than 255 adds one to the count.
    for (int y = 0; y < alpha.Height(); ++y)
      for (int x = 0; x < alpha.Width(); ++x) transparent += alpha.ScanLine(y)[4 * x + 3] != 255;
    EXPECT_EQ(transparent, 0) << "every pixel opaque";
  }
  EXPECT_TRUE(Boxes().empty());
  // A named source gives the default name.
  main.ImageName = "photo.jpg";
  SaveAs("named", 1);
  EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs.back().FileName, "photo_Artimorphica.jpg");
  EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs.back().InitialDir, folder);
}

TEST_F(OutputTest, TheSaveDialogShowsAboveTheTopMostWindowsAndThePanelComesBack) {
  StartOn(SmallPhoto());
  User([&] { Panel().Show(); });
  bool lowered = false, panelClear = false;
  // The states checked here hold only while the dialog is open, so they are recorded from inside
  // it and compared after the save.
  desk.Fakes.Dialogs.OnFileDialog = [&](const FileDialogOptions&) {
    lowered = desk.App.TopMostsNormalized();
    panelClear = Panel().AlphaBlend() && Panel().AlphaBlendValue() == 0;
  };
  SaveAs("drawing", 1);
  EXPECT_TRUE(lowered);
  EXPECT_TRUE(panelClear);
  EXPECT_FALSE(desk.App.TopMostsNormalized());
  EXPECT_TRUE(Panel().Visible());
  EXPECT_FALSE(Panel().AlphaBlend());
}

TEST_F(OutputTest, AnExistingFileIsReplacedOnlyAfterTheQuestion) {
  StartOn(SmallPhoto());
  const std::string path = folder + "/old.jpg";
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteFileAtomically(path, old);
  // Queued for the program's question, not for the file dialog, whose own answer SaveAs supplies.
  desk.Fakes.Dialogs.Answers.push_back(IDCANCEL);
  SaveAs("old.jpg", 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "A file with this name already exists. Do you wish to overwrite it?");
  EXPECT_EQ(desk.Fakes.Dialogs.Boxes[0].Caption, "?");
  EXPECT_EQ(ReadWholeFile(path), old) << "declined: byte for byte the same";
  SaveAs("old.jpg", 1);
  // The first three bytes are enough to know a JPEG, and they can no longer be the three letters
  // of the old file.
  EXPECT_EQ(DetectPictureFormat(ReadWholeFile(path).data(), 3), PictureFormat::Jpeg);
  // The program's question is the only one: the dialog must not ask too.
  for (const FileDialogOptions& dialog : desk.Fakes.Dialogs.FileDialogs) EXPECT_FALSE(dialog.OverwritePrompt);
}

TEST_F(OutputTest, AFileTheUserMayNotWriteIsRefusedNotReplacedByTheRename) {
  StartOn(SmallPhoto());
  const std::string path = folder + "/old.jpg";
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteFileAtomically(path, old);
  // A rename needs write permission on the folder, not on the file it replaces. Writing a new file
  // and renaming it over this one would therefore succeed despite the mode, so the refusal has to
  // come from a check of the file itself.
  chmod(path.c_str(), 0444);
  // The superuser may write whatever the mode says, and the refusal could not be seen then.
  if (access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights to write any file";
  desk.Fakes.Dialogs.Boxes.clear();
  SaveAs("old.jpg", 1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("write-protected"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(ReadWholeFile(path), old);
  EXPECT_TRUE(Panel().Visible() || !Panel().AlphaBlend()) << "the panel is opaque again";
}

TEST_F(OutputTest, ALoopOfLinksChosenAsTheTargetIsRefusedAndStays) {
  StartOn(SmallPhoto());
  const std::string loop = folder + "/loop.jpg", back = folder + "/back.jpg";
  // Each link names the other, relative to the folder they are in, so following either one never
  // reaches a file.
  ASSERT_EQ(symlink("back.jpg", loop.c_str()), 0);
  ASSERT_EQ(symlink("loop.jpg", back.c_str()), 0);
  SaveAs("loop.jpg", 1);
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{loop + ": a loop of symbolic links that leads to no file; nothing was written"});
  for (const std::string& link : {loop, back}) {
    struct stat st {};
    // lstat looks at the link itself; stat would follow the loop and fail.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is still a link";
  }
  // The iterator leaves out the dot entries, so 2 means just the two links. A temporary file left
  // by the save would make it 3.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2)
      << "nothing else was written";
}

TEST_F(OutputTest, AFailedSaveKeepsTheFolderAndLeavesNoFile) {
  StartOn(SmallPhoto());
  Main().SaveDir = folder;
  // The folder named missing does not exist, so the write fails after the dialog was answered.
  // SaveDir must then stay at the folder set above.
  desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{folder + "/missing/drawing.jpg", 1});
  User([&] { Main().Savepicture1Click(); });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("missing/drawing.jpg"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(Main().SaveDir, folder);
}

TEST_F(OutputTest, SaveRefusesWhileARunIsOnButSaveInProgressServes) {
  StartOn(SmallPhoto());
  program->Run.Busy = true;
  Main().ProgressBar1.SetPosition(42);
  // The refused Save leaves this answer untouched, and Save in progress takes it afterwards, so
  // one answer serves both commands.
  desk.Fakes.Dialogs.FileAnswers.push_back(FileDialogResult{folder + "/a.jpg", 1});
  Main().Savepicture1Click();
  EXPECT_TRUE(desk.Fakes.Dialogs.FileDialogs.empty());
  Main().ImageName = "photo.png";
  Main().Saveinprogress1Click();
  ASSERT_EQ(desk.Fakes.Dialogs.FileDialogs.size(), 1u);
  // The suggested name joins the position of the progress bar, 42, and the source's name with its
  // .png replaced by .jpg.
  EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs[0].FileName, "Artimorphica 42 photo.jpg");
  EXPECT_EQ(LoadPicture(folder + "/a.jpg").Width(), 36);
}

TEST_F(OutputTest, CopyAndWallpaperHandTheResultToTheDesktop) {
  StartOn(SmallPhoto());
  TForm1& main = Main();
  User([&] { main.Copierledessindanslepressepapier1Click(); });
  ASSERT_TRUE(desk.Fakes.Clipboard.Picture.has_value());
  EXPECT_TRUE(desk.Fakes.Clipboard.Picture->SamePixels(main.Image2.Picture()));

  // Points the documents folder at the test's own, so that the wallpaper file is written there and
  // removed with it.
  desk.Fakes.Desktop.Documents = folder;
  User([&] { main.EnregistrerenfonddcranWindows1Click(); });
  ASSERT_EQ(desk.Fakes.Desktop.Wallpapers, std::vector<std::string>{folder + "/Artimorphica.bmp"});
  EXPECT_TRUE(LoadPicture(folder + "/Artimorphica.bmp").SamePixels(main.Image2.Picture()));
  EXPECT_TRUE(Boxes().empty());
  // The desktop now reports that it could not set the wallpaper, and the user has to be told.
  desk.Fakes.Desktop.WallpaperAnswer = false;
  User([&] { main.EnregistrerenfonddcranWindows1Click(); });
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("no known desktop"), std::string::npos);
}
