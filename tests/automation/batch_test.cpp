// The batch dialog: output names, the run over a list of files, cancel,
// a stop during a file's run, and the list and folder controls.
#include "tests/app/app_fixture.h"

#include <filesystem>
#include <fstream>

#include "automation/batch_output.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

TEST(BatchOutput, NamesKeepTheInputsExtensionWhenTheBatchWritesItsType) {
  const struct {
    const char* input;
    const char* name;
    BatchFormat format;
  } cases[] = {
      {"/pics/photo.jpg", "photo_Artimorphica.jpg", BatchFormat::Jpeg},
      {"/pics/photo.JPG", "photo_Artimorphica.JPG", BatchFormat::Jpeg},
      {"/pics/photo.jpeg", "photo_Artimorphica.jpeg", BatchFormat::Jpeg},
      {"/pics/scan.bmp", "scan_Artimorphica.bmp", BatchFormat::Bmp},
      {"/pics/logo.png", "logo_Artimorphica.png", BatchFormat::Png},
      // The data written is BMP: so is the name.
      {"/pics/anim.gif", "anim_Artimorphica.bmp", BatchFormat::Bmp},
      {"/pics.v2/raw", "raw_Artimorphica.bmp", BatchFormat::Bmp},
      {"/pics/two.dots.png", "two.dots_Artimorphica.png", BatchFormat::Png},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BatchOutputName(c.input), c.name) << c.input;
    EXPECT_EQ(BatchFormatOf(c.name), c.format) << c.input;
  }
}

TEST(BatchOutput, PathsJoinWithOneSlashAndNumberNamesThatWouldMeet) {
  EXPECT_EQ(BatchOutputPaths("/out", {"/pics/a.jpg"}), std::vector<std::string>{"/out/a_Artimorphica.jpg"});
  EXPECT_EQ(BatchOutputPaths("/out/", {"/pics/a.jpg"}), std::vector<std::string>{"/out/a_Artimorphica.jpg"});
  EXPECT_EQ(BatchOutputPaths("/out", {"/a/x.jpg", "/b/x.jpg", "/b/y.jpg", "/c/x.jpg"}),
            (std::vector<std::string>{"/out/x_Artimorphica.jpg", "/out/x_Artimorphica_2.jpg", "/out/y_Artimorphica.jpg",
                                      "/out/x_Artimorphica_3.jpg"}));
  // A GIF and a BMP of one name both become BMP files.
  EXPECT_EQ(BatchOutputPaths("/out", {"/a/p.bmp", "/a/p.gif"}),
            (std::vector<std::string>{"/out/p_Artimorphica.bmp", "/out/p_Artimorphica_2.bmp"}));
}

namespace {

struct BatchTest : ProgramTest {
  std::string dir, out;
  std::vector<std::string> files;

  TForm2& Batch() { return program->Form2(); }
  // Five small pictures in three formats, two of one name in another folder.
  void StartWithFiles() {
    StartOn(SmallPhoto());
    dir = ScratchFolder() + "/batch_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    out = dir + "/out";
    fs::remove_all(dir);
    fs::create_directories(out);
    fs::create_directories(dir + "/other");
    const TBitmap photo = SmallPhoto();
    SaveJPEG(photo, dir + "/a.jpg");
    SavePNG(photo, dir + "/b.png");
    SaveBMP(photo, dir + "/c.bmp");
    SaveJPEG(photo, dir + "/d.JPG");
    SaveJPEG(photo, dir + "/other/a.jpg");
    files = {dir + "/a.jpg", dir + "/b.png", dir + "/c.bmp", dir + "/d.JPG", dir + "/other/a.jpg"};
    User([&] { Main().Batchprocessing1Click(); });
    desk.Fakes.Dialogs.FilesAnswers.push_back(files);
    Batch().Button1Click();
    Batch().Edit1.SetText(out);
  }
  // Process; the effect is chosen in the panel that comes up on the first file.
  void Process(int effect = 10) {
    desk.Pump.After(5, [this, effect] {
      ASSERT_TRUE(Panel().Modal());
      Choose(effect);
      Panel().SpeedButton1Click();
    });
    User([&] { Batch().Button5Click(); });
  }
  std::vector<std::string> Written() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  PictureFormat FormatOf(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadWholeFile(out + "/" + name);
    return DetectPictureFormat(bytes.data(), bytes.size());
  }
};

}  // namespace

TEST_F(BatchTest, RendersEveryFileAndSavesItUnderItsOwnName) {
  StartWithFiles();
  EXPECT_EQ(Batch().Edit1.Text(), out);
  Process();
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_EQ(Written(), (std::vector<std::string>{"a_Artimorphica.jpg", "a_Artimorphica_2.jpg", "b_Artimorphica.png",
                                                 "c_Artimorphica.bmp", "d_Artimorphica.JPG"}));
  EXPECT_EQ(FormatOf("b_Artimorphica.png"), PictureFormat::Png);
  EXPECT_EQ(FormatOf("c_Artimorphica.bmp"), PictureFormat::Bmp);
  EXPECT_EQ(FormatOf("d_Artimorphica.JPG"), PictureFormat::Jpeg);
  // The last file's result is what was written for it.
  const TBitmap last = LoadPicture(out + "/a_Artimorphica_2.jpg");
  EXPECT_EQ(last.Width(), Main().Image2.Picture().Width());
  EXPECT_FALSE(Main().Image2.Picture().SamePixels(SmallPhoto())) << "the effect ran";
  EXPECT_EQ(Batch().ListBox1.Count(), 0);
  EXPECT_FALSE(Batch().Visible());
}

TEST_F(BatchTest, ASecondBatchWithoutOverwriteWritesNothingAndAsksNothing) {
  StartWithFiles();
  Process();
  const auto before = fs::last_write_time(out + "/b_Artimorphica.png");
  std::ofstream(out + "/c_Artimorphica.bmp", std::ios::trunc) << "mine";
  User([&] { Main().Batchprocessing1Click(); });
  Batch().FilesDrop(files);
  Batch().Edit1.SetText(out);
  Process();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(fs::last_write_time(out + "/b_Artimorphica.png"), before);
  EXPECT_EQ(fs::file_size(out + "/c_Artimorphica.bmp"), 4u);

  User([&] { Main().Batchprocessing1Click(); });
  Batch().FilesDrop({files[2]});
  Batch().Edit1.SetText(out);
  Batch().CheckBox1.SetChecked(true);
  Process();
  EXPECT_EQ(FormatOf("c_Artimorphica.bmp"), PictureFormat::Bmp) << "replaced when overwriting is ticked";
}

TEST_F(BatchTest, CancelDuringTheThirdFileKeepsTheFirstTwoAndClosesASecondLater) {
  StartWithFiles();
  bool pressed = false;
  desk.Pump.OnDispatch = [&] {
    if (pressed || !Flags().Busy || Batch().ListBox1.ItemIndex() != 2 || !Main().Timer1.Enabled() ||
        Main().Timer1.Interval() != 0)
      return false;
    pressed = true;
    Batch().Button4Click();
    return true;
  };
  Process(10);  // pixelation lets the loop run while it draws
  desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(pressed);
  EXPECT_EQ(Written(), (std::vector<std::string>{"a_Artimorphica.jpg", "b_Artimorphica.png"}));
  EXPECT_EQ(Batch().ListBox1.Count(), 0);
  EXPECT_TRUE(Batch().Visible());
  desk.App.RunFor(1000);
  EXPECT_FALSE(Batch().Visible());
  EXPECT_FALSE(Flags().BatchCancelled);
}

TEST_F(BatchTest, AFileWhoseRunWasStoppedIsNotSavedAndTheBatchGoesOn) {
  StartWithFiles();
  // The stop an effect raises when it gives up (emergence on a picture
  // too small for its shapes), or a slider correction, during the second
  // file's run.
  bool raised = false;
  desk.Pump.OnDispatch = [&] {
    if (raised || !Flags().Busy || Batch().ListBox1.ItemIndex() != 1 || Main().Timer1.Interval() != 0) return false;
    raised = true;
    Ctx().SetStopRequested(true);
    return false;
  };
  Process(10);
  desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(raised);
  EXPECT_EQ(Written(), (std::vector<std::string>{"a_Artimorphica.jpg", "a_Artimorphica_2.jpg", "c_Artimorphica.bmp",
                                                 "d_Artimorphica.JPG"}));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("not saved"), std::string::npos);
  EXPECT_NE(Boxes()[0].find("b.png"), std::string::npos);
}

TEST_F(BatchTest, AnEmptyFolderIsRefusedAndAnEmptyListCloses) {
  StartWithFiles();
  Batch().Edit1.SetText("");
  User([&] { Batch().Button5Click(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Please choose the output directory first."});
  EXPECT_FALSE(Panel().Visible());
  EXPECT_EQ(Batch().ListBox1.Count(), 5);
  Batch().ListBox1.Clear();
  User([&] { Batch().Button5Click(); });
  EXPECT_FALSE(Batch().Visible());
}

TEST_F(BatchTest, TheListAndTheFolderBox) {
  StartWithFiles();
  TListBox& list = Batch().ListBox1;
  list.SetSelected(1, true);
  list.SetSelected(3, true);
  TKey del = VK_DELETE;
  Batch().ListBox1KeyDown(del, {});
  EXPECT_EQ(list.Items(), (std::vector<std::string>{files[0], files[2], files[4]}));

  // A drop fills an empty folder from the list's first entry.
  Batch().Edit1.SetText("");
  Batch().FilesDrop({dir + "/other/a.jpg"});
  EXPECT_EQ(Batch().Edit1.Text(), dir + "/");

  // A dropped folder adds the pictures directly inside it, never itself.
  std::ofstream(dir + "/notes.txt") << "not a picture";
  list.Clear();
  Batch().FilesDrop({dir, files[4]});
  EXPECT_EQ(list.Items(), (std::vector<std::string>{files[0], files[1], files[2], files[3], files[4]}));

  // The file dialog shows above this stay-on-top window, which comes back on top after it.
  bool lowered = false;
  desk.Fakes.Dialogs.OnFileDialog = [&](const FileDialogOptions&) { lowered = desk.App.TopMostsNormalized(); };
  desk.Fakes.Dialogs.FilesAnswers.push_back({});
  Batch().Button1Click();
  EXPECT_TRUE(lowered);
  EXPECT_FALSE(desk.App.TopMostsNormalized());

  desk.Fakes.Dialogs.FolderAnswers.push_back(out);
  Batch().Button2Click();
  EXPECT_EQ(desk.Fakes.Dialogs.FolderTitles.back(), "Select a directory");
  EXPECT_EQ(Batch().Edit1.Text(), out + "/");
  Batch().Edit1.SetText(dir + "/nowhere");
  Batch().Edit1Exit();
  EXPECT_EQ(Batch().Edit1.Text(), "");

  EXPECT_EQ(Main().RotLeft1.ShortCut, 0) << "L and R are off while the dialog is active";
  Batch().Close();
  EXPECT_EQ(Main().RotLeft1.ShortCut, 'L');
  EXPECT_EQ(Main().RotRight1.ShortCut, 'R');
}

TEST_F(BatchTest, ADamagedFileEndsTheBatchWithItsErrorAndKeepsWhatWasSaved) {
  StartWithFiles();
  // The third entry is a JPEG cut short.
  std::vector<uint8_t> jpeg = ReadWholeFile(files[0]);
  jpeg.resize(jpeg.size() / 3);
  WriteFileAtomically(files[2] + ".jpg", jpeg);
  Batch().ListBox1.Clear();
  Batch().FilesDrop({files[0], files[1], files[2] + ".jpg", files[3]});
  Process();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("c.bmp.jpg"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(Written(), (std::vector<std::string>{"a_Artimorphica.jpg", "b_Artimorphica.png"}));
  EXPECT_EQ(Batch().ListBox1.Count(), 4) << "the list stays";
  EXPECT_TRUE(Batch().Visible());
  EXPECT_FALSE(Flags().Busy);
  EXPECT_TRUE(Main().Image1.Picture().SamePixels(LoadPicture(files[1]))) << "the last good picture stays";
}

TEST_F(BatchTest, ACancelBeforeAFilesRunHasStartedLeavesNoRunBehind) {
  StartWithFiles();
  bool pressed = false;
  int history = -1;
  // The third file is open and its run armed, not yet started.
  desk.Pump.OnDispatch = [&] {
    if (pressed || !Flags().Busy || Batch().ListBox1.ItemIndex() != 2 || !Main().RunPending()) return false;
    pressed = true;
    history = Main().HistoryIndex;
    Batch().Button4Click();
    return true;
  };
  Process(10);
  desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(pressed);
  desk.App.RunFor(2000);
  EXPECT_FALSE(Batch().Visible());
  EXPECT_EQ(Main().Timer1.Interval(), 0);
  EXPECT_EQ(Main().HistoryIndex, history) << "no run after the cancel";
  EXPECT_TRUE(Main().Image2.Picture().SamePixels(Main().Image1.Picture())) << "the third picture stays unrendered";
  EXPECT_EQ(Written(), (std::vector<std::string>{"a_Artimorphica.jpg", "b_Artimorphica.png"}));
}

// The file that cannot be written ends the batch there: the list shows it,
// and the next file is neither opened nor run. The error used to come once
// the next file had been rendered, with that one marked.
void ExpectEndedAtTheFileThatFailed(BatchTest& t, int row) {
  EXPECT_EQ(t.Batch().ListBox1.ItemIndex(), row);
  EXPECT_TRUE(t.Batch().ListBox1.Selected(row));
  EXPECT_FALSE(t.Batch().ListBox1.Selected(row + 1));
  EXPECT_EQ(t.Main().ImageName, t.files[row]) << "the next file was opened";
  EXPECT_EQ(t.Batch().ListBox1.Count(), 5) << "the list stays";
  EXPECT_TRUE(t.Batch().Visible());
  EXPECT_FALSE(t.Flags().Busy);
  EXPECT_EQ(t.Main().Timer1.Interval(), 0) << "no run armed";
}

TEST_F(BatchTest, AWriteThatFailsEndsTheBatchWithItsErrorAndKeepsWhatWasWritten) {
  StartWithFiles();
  // The second result's name is taken by a folder, which no file replaces.
  fs::create_directories(out + "/b_Artimorphica.png");
  Batch().CheckBox1.SetChecked(true);
  Process();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("b_Artimorphica.png"), std::string::npos) << Boxes()[0];
  EXPECT_EQ(Written(), (std::vector<std::string>{"a_Artimorphica.jpg", "b_Artimorphica.png"}));
  EXPECT_TRUE(fs::is_directory(out + "/b_Artimorphica.png"));
  ExpectEndedAtTheFileThatFailed(*this, 1);
}

TEST_F(BatchTest, AFolderThatTakesNoFileEndsTheBatchAtTheFirstFile) {
  StartWithFiles();
  // A file stands where the folder should be (a folder without write
  // permission would do the same, but not for the root user).
  Batch().Edit1.SetText(files[0]);
  Process();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("a_Artimorphica.jpg"), std::string::npos) << Boxes()[0];
  EXPECT_TRUE(Written().empty());
  ExpectEndedAtTheFileThatFailed(*this, 0);
}

TEST_F(BatchTest, EachJpegWrittenIsTheResultOfItsOwnFile) {
  StartWithFiles();
  // Three JPEG files of three different pictures.
  const TColor marks[] = {clRed, clLime, clBlue};
  const std::vector<std::string> jpegs = {files[0], files[3], files[4]};
  for (int i = 0; i < 3; ++i) {
    TBitmap picture = SmallPhoto();
    picture.Canvas().Brush.Color = marks[i];
    picture.Canvas().FillRect(Rect(0, 0, picture.Width() / 2, picture.Height() / 2));
    SaveJPEG(picture, jpegs[i]);
  }
  Batch().ListBox1.Clear();
  Batch().FilesDrop(jpegs);
  // The result as each run leaves it, taken before the batch goes on.
  std::vector<std::vector<uint8_t>> results;
  int recorded = Main().HistoryIndex;
  desk.Pump.OnDispatch = [&] {
    // Each run ends with its result's snapshot; the batch records none.
    if (Main().HistoryIndex != recorded) {
      recorded = Main().HistoryIndex;
      results.push_back(EncodeJPEG(Main().Image2.Picture(), 95));
    }
    return false;
  };
  Process();
  desk.Pump.OnDispatch = nullptr;
  ASSERT_EQ(results.size(), 3u);
  EXPECT_NE(results[0], results[1]);
  EXPECT_EQ(ReadWholeFile(out + "/a_Artimorphica.jpg"), results[0]);
  EXPECT_EQ(ReadWholeFile(out + "/d_Artimorphica.JPG"), results[1]);
  EXPECT_EQ(ReadWholeFile(out + "/a_Artimorphica_2.jpg"), results[2]);
}

// Closed by its title-bar button during the second file's run, the dialog
// cancels the batch as its Cancel does and closes once the batch has
// ended. It used to hide at once and clear Busy while the run went on: the
// batch rendered and wrote the rest unseen, and a picture opened meanwhile
// was written as that file's result.
TEST_F(BatchTest, ClosingTheDialogDuringARunCancelsTheBatch) {
  StartWithFiles();
  bool closed = false, busyAfterClose = false;
  desk.Pump.OnDispatch = [&] {
    if (closed || !Flags().Busy || Batch().ListBox1.ItemIndex() != 1 || !Main().Timer1.Enabled() ||
        Main().Timer1.Interval() != 0)
      return false;
    closed = true;
    Batch().CloseMessage();
    busyAfterClose = Flags().Busy;
    return true;
  };
  Process(10);
  desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(closed);
  EXPECT_TRUE(busyAfterClose) << "the run under way stays Busy";
  EXPECT_EQ(Written(), std::vector<std::string>{"a_Artimorphica.jpg"});
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Batch().ListBox1.Count(), 0);
  desk.App.RunFor(1000);
  EXPECT_FALSE(Batch().Visible());
  EXPECT_FALSE(Flags().Busy);
  EXPECT_FALSE(Flags().BatchCancelled);
}

// Quitting during the second file's run ends the batch there, and the
// program with it. The batch used to go on with every file left, ask
// nothing, and only then let the program end, saying the second file was
// not saved since its effect was stopped.
TEST_F(BatchTest, QuittingDuringARunEndsTheBatchAndTheProgram) {
  StartWithFiles();
  bool quit = false;
  desk.Pump.OnDispatch = [&] {
    if (quit || !Flags().Busy || Batch().ListBox1.ItemIndex() != 1 || Main().Timer1.Interval() != 0) return false;
    quit = true;
    Main().Quit1Click();
    return true;
  };
  Process(10);
  desk.Pump.OnDispatch = nullptr;
  ASSERT_TRUE(quit);
  EXPECT_TRUE(desk.App.Terminated());
  EXPECT_EQ(Written(), std::vector<std::string>{"a_Artimorphica.jpg"});
  EXPECT_EQ(Main().ImageName, files[1]) << "no file opened after the quit";
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
}

// Between two files of a batch, after one run and before the next, Busy was
// clear. Process pressed there began a second batch inside the first,
// showing the panel on the first file again; the file dialogs opened, and
// the files added were dropped when the batch cleared its list.
TEST_F(BatchTest, TheButtonsThatStartOrFillABatchDoNothingBetweenItsFiles) {
  const struct {
    const char* button;
    std::function<void(TForm2&)> press;
  } cases[] = {
      {"Process", [](TForm2& batch) { batch.Button5Click(); }},
      {"Add files", [](TForm2& batch) { batch.Button1Click(); }},
      {"...", [](TForm2& batch) { batch.Button2Click(); }},
  };
  for (const auto& c : cases) {
    StartWithFiles();
    int before = -1;
    bool pressed = false, panelAgain = false, dialog = false;
    desk.Fakes.Dialogs.OnFileDialog = [&](const FileDialogOptions&) { dialog = true; };
    const size_t folderDialogs = desk.Fakes.Dialogs.FolderTitles.size();
    // Once the first file's run has recorded its result, before the second
    // file is marked.
    desk.Pump.OnDispatch = [&] {
      if (before < 0 && Flags().Busy && Batch().ListBox1.ItemIndex() == 0) before = Main().HistoryIndex;
      if (pressed || before < 0 || Main().HistoryIndex == before || Batch().ListBox1.ItemIndex() != 0) return false;
      pressed = true;
      // A panel shown again gets its Draw, so that the test goes on.
      desk.Pump.After(5, [&] {
        panelAgain = Panel().Modal();
        if (panelAgain) Panel().SpeedButton1Click();
      });
      c.press(Batch());
      return true;
    };
    Process(10);
    desk.Pump.OnDispatch = nullptr;
    desk.Fakes.Dialogs.OnFileDialog = nullptr;
    ASSERT_TRUE(pressed) << c.button;
    EXPECT_FALSE(panelAgain) << c.button;
    EXPECT_FALSE(dialog) << c.button;
    EXPECT_EQ(desk.Fakes.Dialogs.FolderTitles.size(), folderDialogs) << c.button;
    EXPECT_EQ(Written().size(), 5u) << c.button;
    EXPECT_FALSE(Batch().Visible()) << c.button;
  }
}

// Between two files the run that ended had cleared Busy, and a picture
// pasted, dropped or opened there became the result written under the
// file's name. The batch holds Busy from its first file to its last.
TEST_F(BatchTest, APictureCommandBetweenTwoFilesIsRefusedAndEachFileGetsItsOwnResult) {
  TBitmap red(50, 40);
  red.Canvas().Brush.Color = clRed;
  red.Canvas().FillRect(Rect(0, 0, 50, 40));
  const std::string redFile = ScratchFolder() + "/batch_red.png";
  SavePNG(red, redFile);
  const struct {
    const char* command;
    std::function<void(TForm1&)> run;
  } cases[] = {
      {"paste", [](TForm1& main) { main.Colleruneimagedepuislepressepapier1Click(); }},
      {"drop", [&](TForm1& main) { main.ImageFileDrop({redFile}); }},
      {"undo", [](TForm1& main) { main.Annuler1Click(); }},
  };
  for (const auto& c : cases) {
    StartWithFiles();
    desk.Fakes.Clipboard.Picture = red;
    // Once the first file's run has recorded its result, before the second
    // file is marked.
    int before = -1;
    bool done = false;
    desk.Pump.OnDispatch = [&] {
      if (before < 0 && Flags().Busy && Batch().ListBox1.ItemIndex() == 0) before = Main().HistoryIndex;
      if (done || before < 0 || Main().HistoryIndex == before || Batch().ListBox1.ItemIndex() != 0) return false;
      done = true;
      c.run(Main());
      return true;
    };
    Process(10);
    desk.Pump.OnDispatch = nullptr;
    ASSERT_TRUE(done) << c.command;
    EXPECT_TRUE(Boxes().empty()) << c.command;
    const TBitmap written = LoadPicture(out + "/a_Artimorphica.jpg");
    EXPECT_EQ(written.Width(), 36) << c.command << ": the first file's result";
    EXPECT_FALSE(Flags().Busy) << c.command << ": let go after the batch";
  }
}

// Files dropped on the list while a batch was under way were added, and
// the batch cleared its list at its end: they were gone without a word.
// They are refused then, as Add files is.
TEST_F(BatchTest, FilesDroppedOnTheListDuringABatchAreRefused) {
  const struct {
    const char* when;
    bool duringARun;  // else between the first two files
  } cases[] = {
      {"during the first file's run", true},
      {"between the first two files", false},
  };
  for (const auto& c : cases) {
    StartWithFiles();
    const std::string dropped = dir + "/late.png";
    SavePNG(SmallPhoto(), dropped);
    int before = -1;
    bool done = false;
    size_t listed = 0;
    desk.Pump.OnDispatch = [&] {
      if (done || Batch().ListBox1.ItemIndex() != 0 || !Flags().Busy) return false;
      if (before < 0) before = Main().HistoryIndex;
      if (c.duringARun ? !Flags().Busy.Running() : Main().HistoryIndex == before) return false;
      done = true;
      Batch().FilesDrop({dropped});
      listed = Batch().ListBox1.Count();
      return true;
    };
    Process(10);
    desk.Pump.OnDispatch = nullptr;
    ASSERT_TRUE(done) << c.when;
    EXPECT_EQ(listed, files.size()) << c.when << ": the list as the batch took it";
    EXPECT_EQ(Written().size(), files.size()) << c.when;
    EXPECT_TRUE(Boxes().empty()) << c.when;
  }
}
