// The settings file: its 41 lines read and written, damaged and short
// files, the window placement held on the screen, and the values kept
// from one start of the program to the next.
#include "app/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "panel/dialogs.h"
#include "panel/frames_dialog.h"
#include "tests/app/app_fixture.h"
#include "tests/support/named_pipe.h"
#include "tests/support/scratch.h"

namespace {

// Values unlike every default, so a value that is not read shows.
Settings Unusual() {
  // Fields not set below, such as Italic and Strikeout, keep their defaults. The values have to
  // stay inside the limits that the reader enforces, or the whole file would no longer read to its
  // end.
  Settings s;
  s.SkinNumber = 2;
  s.Left = 40;
  s.Top = 30;
  s.Width = 1000;
  s.Height = 700;
  s.LanguageName = "French";
  s.OpenDir = "/home/user/Pictures";
  s.CustomBrushDir = "/home/user/brushes";
  s.FrameType = 4;
  s.RealisticFrame = 7;
  s.ColouredFrame = 3;
  s.SpareFrame = 2;
  // The tints run from -255 to 255. Two of them sit on the limits; 256 is refused in the damage
  // table below.
  s.TintRed = -120;
  s.TintGreen = 255;
  s.TintBlue = -255;
  s.FrameFillColour = 0x102030;
  s.FrameLineColour = 0xABCDEF;
  // Margin and spacing are held as text, but the margin must still read as a number no greater
  // than 1000.
  s.FrameMargin = "320";
  s.PanelSpacing = "12";
  s.Text = "Summer, 1969";
  s.TextPreset = 4;
  s.TextUserX = 150;
  s.TextUserY = 80;
  s.FontName = "DejaVu Serif";
  s.TextSize = 24;
  s.Bold = true;
  s.Underline = true;
  s.TextColour = 0x00FF00;
  // Both are the highest values accepted: texture 10 and strength 3 are refused below.
  s.TextureNumber = 9;
  s.TextureStrength = 2;
  s.CheckUpdateAtStart = false;
  s.ShowPreview = false;
  return s;
}

// Expects text in which the last line too ends in CR LF. The line ends are dropped, an empty line
// gives an empty string, and empty text gives no lines at all.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Puts the line end after the last line as well, so joining the lines of a formatted file with CR
// LF gives the same text back.
std::string Join(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& l : lines) text += l + end;
  return text;
}

}  // namespace

TEST(SettingsFile, AWholeFileGivesBackEveryValueWithEitherLineEnd) {
  const Settings s = Unusual();
  const std::string text = FormatSettings(s);
  const std::vector<std::string> lines = LinesOf(text);
  // Stops the test here if the count is wrong, since fixed places up to 40 are read next. Line n
  // of the file is lines[n - 1], and section headings count as lines.
  ASSERT_EQ(lines.size(), 41u);
  EXPECT_EQ(lines[0], "[Skin number]");
  EXPECT_EQ(lines[5], "1000");
  EXPECT_EQ(lines[24], "Unchecked");
  // Each style word is followed by a blank, which leaves one at the end of the line.
  EXPECT_EQ(lines[32], "Bold Underline ");
  EXPECT_EQ(lines[40], "False");
  for (const char* end : {"\r\n", "\n"}) {
    // The second argument supplies the values that are not read. Because Unusual differs from the
    // defaults, equality with s shows that its values came from the text.
    const SettingsReading r = ParseSettings(Join(lines, end), Settings{});
    EXPECT_TRUE(r.Complete()) << r.Problem;
    EXPECT_EQ(r.LinesRead, 41);
    EXPECT_TRUE(r.Values == s) << "line end " << (end[0] == '\r' ? "CR LF" : "LF");
  }
  // The last line may come without its line end.
  EXPECT_TRUE(ParseSettings(text.substr(0, text.size() - 2), Settings{}).Values == s);
}

TEST(SettingsFile, ADamagedOrShortFileKeepsWhatCameBeforeAndDefaultsForTheRest) {
  const Settings good = Unusual();
  const std::vector<std::string> lines = LinesOf(FormatSettings(good));
  const struct {
    const char* what;
    int line;  // 1-based line replaced, or the count kept when `cut`
    const char* text;
    bool cut;
    int read;  // lines taken
  } cases[] = {
      {"empty file", 0, "", true, 0},
      {"cut after the frames' tints", 20, "", true, 20},
      {"cut after the width", 6, "", true, 6},
      {"a section renamed", 13, "[Frame]", false, 12},
      {"left not a number", 4, "40px", false, 3},
      {"width zero", 6, "0", false, 5},
      {"frame type 6", 14, "6", false, 13},
      {"realistic frame 13", 15, "13", false, 14},
      {"tint 256", 18, "256", false, 17},
      {"fill colour beyond 24 bits", 21, "16777216", false, 20},
      {"margin beyond 1000", 23, "1001", false, 22},
      {"margin with a letter", 23, "12a", false, 22},
      {"preset 10", 28, "10", false, 27},
      {"font name empty", 31, "", false, 30},
      {"font size 0", 32, "0", false, 31},
      {"texture 10", 36, "10", false, 35},
      {"strength 3", 37, "3", false, 36},
      {"strength -2", 37, "-2", false, 36},
  };
  const Settings defaults;
  for (const auto& c : cases) {
    std::vector<std::string> damaged = lines;
    if (c.cut)
      damaged.resize(c.line);
    else
      damaged[c.line - 1] = c.text;
    // Reading stops at the first bad line. What was taken before it stays, and the rest comes from
    // the defaults passed in.
    const SettingsReading r = ParseSettings(Join(damaged), defaults);
    EXPECT_FALSE(r.Complete()) << c.what;
    EXPECT_EQ(r.LinesRead, c.read) << c.what;
    // A value on each side of the damage.
    EXPECT_EQ(r.Values.SkinNumber, c.read >= 2 ? good.SkinNumber : defaults.SkinNumber) << c.what;
    EXPECT_EQ(r.Values.TintRed, c.read >= 18 ? good.TintRed : defaults.TintRed) << c.what;
    EXPECT_EQ(r.Values.FrameType, c.read >= 14 ? good.FrameType : defaults.FrameType) << c.what;
    EXPECT_EQ(r.Values.TextureStrength, defaults.TextureStrength) << c.what;
    EXPECT_EQ(r.Values.ShowPreview, defaults.ShowPreview) << c.what;
  }
}

TEST(SettingsFile, LinesThatAreReadLeniently) {
  const std::vector<std::string> lines = LinesOf(FormatSettings(Unusual()));
  const struct {
    int line;
    const char* text;
    std::function<bool(const Settings&)> holds;
  } cases[] = {
      {2, "4", [](const Settings& s) { return s.SkinNumber == 3; }},
      {2, "1", [](const Settings& s) { return s.SkinNumber == 1; }},
      {25, "anything at all", [](const Settings&) { return true; }},
      {33, "", [](const Settings& s) { return !s.Bold && !s.Italic && !s.Underline && !s.Strikeout; }},
      {33, "Italic Strikeout", [](const Settings& s) { return !s.Bold && s.Italic && s.Strikeout; }},
      {33, "bold", [](const Settings& s) { return !s.Bold; }},
      {39, "false", [](const Settings& s) { return !s.CheckUpdateAtStart; }},
      {39, "True", [](const Settings& s) { return s.CheckUpdateAtStart; }},
      {41, "True", [](const Settings& s) { return s.ShowPreview; }},
      {36, "-1", [](const Settings& s) { return s.TextureNumber == -1; }},
  };
  for (const auto& c : cases) {
    std::vector<std::string> changed = lines;
    changed[c.line - 1] = c.text;
    const SettingsReading r = ParseSettings(Join(changed), Settings{});
    // Lenient means that the odd text does not end the reading: the file must still be complete,
    // beyond the value itself.
    EXPECT_TRUE(r.Complete()) << "line " << c.line << " \"" << c.text << "\": " << r.Problem;
    EXPECT_TRUE(c.holds(r.Values)) << "line " << c.line << " \"" << c.text << "\"";
  }
  // A maximised window: both sizes -1.
  std::vector<std::string> maximised = lines;
  maximised[3] = maximised[4] = "0";
  maximised[5] = maximised[6] = "-1";
  const Settings m = ParseSettings(Join(maximised), Settings{}).Values;
  EXPECT_EQ(m.Width, -1);
  EXPECT_EQ(m.Height, -1);
}

TEST(SettingsFile, TheWindowIsHeldInsideTheScreenOnEverySide) {
  const TRect screen = Rect(0, 0, 1920, 1080);
  // The size is fitted first and the position follows from it. Beyond the right edge, left becomes
  // 1920 - 1000 = 920; below the bottom, top becomes 1080 - 700 = 380. A window of 5000 by 3000
  // shrinks to the screen and then has to start at 0, 0.
  const struct {
    const char* what;
    int left, top, width, height;
    int wantLeft, wantTop, wantWidth, wantHeight;
  } cases[] = {
      {"inside", 100, 50, 1000, 700, 100, 50, 1000, 700},
      {"beyond the left", -300, 50, 1000, 700, 0, 50, 1000, 700},
      {"beyond the right", 1500, 50, 1000, 700, 920, 50, 1000, 700},
      {"above the top", 100, -500, 1000, 700, 100, 0, 1000, 700},
      {"below the bottom", 100, 900, 1000, 700, 100, 380, 1000, 700},
      {"wider and higher than the screen", -10, -10, 5000, 3000, 0, 0, 1920, 1080},
      {"smaller than the minimum", 100, 50, 200, 40, 100, 50, 770, 110},
      {"maximised", 0, 0, -1, -1, 0, 0, -1, -1},
  };
  for (const auto& c : cases) {
    Settings s;
    s.Left = c.left;
    s.Top = c.top;
    s.Width = c.width;
    s.Height = c.height;
    // The last two arguments are the least width and height. The -1 of a maximised window must
    // pass through and not be raised to 770 by 110.
    HoldInsideScreen(s, screen, 770, 110);
    // Comparing the four numbers as one vector shows the whole placement when a case fails.
    EXPECT_EQ((std::vector<int>{s.Left, s.Top, s.Width, s.Height}),
              (std::vector<int>{c.wantLeft, c.wantTop, c.wantWidth, c.wantHeight}))
        << c.what;
  }
}

// Runs the program on a settings folder of its own. SetUp empties it before the program is
// started, because the file is read at the start. A test ends the program with Quit, which writes
// the file, and then reads the file or opens a Restart on the same folder.
struct SettingsProgramTest : ProgramTest {
  static std::string TestFolder() { return ScratchFolder() + "/settings"; }
  std::string folder;
  void SetUp() override {
    folder = TestFolder() + "/config";
    // Some tests put a plain file where this folder belongs; remove_all clears away either kind,
    // and does nothing if there is none.
    std::filesystem::remove_all(folder);
    desk.Fakes.Desktop.Config = folder;
  }
  std::string Path() const { return folder + "/Artimorphica.ini"; }
  std::string FileText() const {
    const std::vector<uint8_t> bytes = ReadWholeFile(Path());
    return std::string(bytes.begin(), bytes.end());
  }
  void Quit() {
    // Run does not return until the program ends, so the click that ends it must be queued
    // beforehand.
    desk.Pump.After(10, [&] { Main().Quit1Click(); });
    desk.App.Run();
  }
  // A second start of the program on the same folder.
  struct Restart {
    // Declared before the program, which is built on desk.App: members are destroyed in reverse
    // order, so the program goes first.
    TestDesktop desk;
    std::unique_ptr<Program> program;
    explicit Restart(const std::string& folder) {
      // The folder has to be known before Start, which reads the settings.
      desk.Fakes.Desktop.Config = folder;
      program = std::make_unique<Program>(desk.App, std::vector<std::string>{});
      program->Start();
      desk.App.RunUntilIdle();
    }
    void Quit() {
      desk.Pump.After(10, [&] { program->Form1().Quit1Click(); });
      desk.App.Run();
    }
  };
};

TEST_F(SettingsProgramTest, SettingsChangedAreThereAfterTheProgramStartsAgain) {
  StartAndShow();
  EXPECT_FALSE(std::filesystem::exists(Path())) << "nothing is written before the window closes";
  User([&] { Main().Slate1Click(); });
  Main().SetBounds(120, 80, 1100, 760);
  Main().OpenDir = "/pictures";
  TForm5& frames = *program->Form5Ptr();
  frames.UpDown1.SetPosition(222);
  frames.TrackBar2.SetPosition(-40);
  Panel().TextureNumber = 6;
  Panel().TextureStrength = 1;
  Quit();
  const std::string text = FileText();
  EXPECT_EQ(LinesOf(text).size(), 41u) << "every line ends in CR LF";
  // The heading is 13 characters, its line end 2, and the skin number with its CR 2 more, 17 in
  // all.
  EXPECT_EQ(text.substr(0, 17), "[Skin number]\r\n2\r");

  // The second program has a desktop of its own, so nothing but the folder carries values over
  // from the first.
  Restart again(folder);
  TForm1& main = again.program->Form1();
  EXPECT_TRUE(again.desk.Fakes.Dialogs.Boxes.empty());
  EXPECT_EQ(main.SkinNumber, 2);
  EXPECT_TRUE(main.Slate1.Checked);
  EXPECT_EQ(again.desk.Fakes.Styles.Applied.back(), "Emerald Light Slate");
  EXPECT_EQ((std::vector<int>{main.Left(), main.Top(), main.Width(), main.Height()}),
            (std::vector<int>{120, 80, 1100, 760}));
  EXPECT_EQ(main.OpenDir, "/pictures");
  EXPECT_EQ(again.program->Form5Ptr()->UpDown1.Position(), 222);
  // The edit field beside the up-down control has to show the number read as well.
  EXPECT_EQ(again.program->Form5Ptr()->Edit1.Text(), "222");
  EXPECT_EQ(again.program->Form5Ptr()->TrackBar2.Position(), -40);
  EXPECT_EQ(again.program->Form4().TextureNumber, 6);
  EXPECT_EQ(again.program->Form4().TextureStrength, 1);
}

TEST_F(SettingsProgramTest, TheCaptionSettingsAreThereAfterARestart) {
  StartAndShow();
  User([&] { Main().AjouterTexte1.Execute(); });
  TForm9& text = program->Form9();
  text.Edit1.SetText("Summer 2026");
  text.ComboBox1.Select(0);
  // Dragged past the left edge: a position the file cannot hold.
  text.ScrollBar1.SetPosition(-10);
  text.ScrollBar2.SetPosition(20);
  TFont font = text.FontDialog1.Font;
  font.Name = "DejaVu Serif";
  font.Size = 18;
  font.Style = fsBold | fsItalic;
  // The fake dialog takes its answer during the click, so the answer is queued first.
  desk.Fakes.Dialogs.FontAnswers.push_back(font);
  text.BitBtn1.Click();
  desk.Fakes.Dialogs.ColorAnswers.push_back(0x3050F0);
  text.BitBtn2.Click();
  Quit();

  Restart again(folder);
  EXPECT_TRUE(again.desk.Fakes.Dialogs.Boxes.empty()) << "the file reads to its end";
  TForm9& read = again.program->Form9();
  EXPECT_EQ(read.Edit1.Text(), "Summer 2026");
  EXPECT_EQ(read.TextPreset, 0);
  EXPECT_EQ(read.TextUserX, -1) << "none remembered";
  // Only the coordinate below zero is dropped; the other is stored and read as it was.
  EXPECT_EQ(read.TextUserY, 20);
  EXPECT_EQ(read.TextSize, 18);
  EXPECT_EQ(read.TextColour, 0x3050F0);
  EXPECT_EQ(read.FontDialog1.Font.Name, "DejaVu Serif");
  EXPECT_EQ(read.FontDialog1.Font.Style, fsBold | fsItalic);
  // The font must be on the drawing's canvas as soon as the program has started, before the
  // caption window is used.
  const TFont& canvas = again.program->Form1().Image2.Canvas().Font;
  EXPECT_EQ(canvas.Name, "DejaVu Serif");
  EXPECT_EQ(canvas.Style, fsBold | fsItalic);
}

TEST_F(SettingsProgramTest, AMaximisedWindowStartsMaximised) {
  StartAndShow();
  Main().SetWindowState(wsMaximized);
  Quit();
  const std::vector<std::string> lines = LinesOf(FileText());
  EXPECT_EQ((std::vector<std::string>(lines.begin() + 3, lines.begin() + 7)),
            (std::vector<std::string>{"0", "0", "-1", "-1"}));
  Restart again(folder);
  EXPECT_EQ(again.program->Form1().WindowState(), wsMaximized);
}

// What the window system reports when the user maximises the window: the
// state with the normal placement, then the maximised size.
struct WindowSystemTest : SettingsProgramTest {
  // The normal bounds come first, so that there is a known placement to return to. The state and
  // the maximised size then arrive within one user action, as from a window system.
  void UserMaximises() {
    Main().UserBounds(130, 90, 1000, 700);
    User([&] {
      Main().UserWindowState(wsMaximized, 130, 90, 1000, 700);
      Main().UserBounds(0, 0, 1920, 1000);
    });
  }
  std::vector<std::string> StoredPlacement() {
    const std::vector<std::string> lines = LinesOf(FileText());
    return std::vector<std::string>(lines.begin() + 3, lines.begin() + 7);
  }
};

TEST_F(WindowSystemTest, AWindowMaximisedByTheUserIsStoredMaximisedAndStartsSo) {
  StartAndShow();
  UserMaximises();
  EXPECT_EQ(Main().WindowState(), wsMaximized);
  Quit();
  EXPECT_EQ(StoredPlacement(), (std::vector<std::string>{"0", "0", "-1", "-1"}));
  Restart again(folder);
  EXPECT_EQ(again.program->Form1().WindowState(), wsMaximized);
}

TEST_F(WindowSystemTest, AWindowRestoredByTheUserTakesItsNormalPlacementBack) {
  StartAndShow();
  UserMaximises();
  User([&] { Main().UserWindowState(wsNormal, 130, 90, 1000, 700); });
  Quit();
  // The reported bounds measure the client area, while the file holds the outer size: 1000 + 16
  // wide and 700 + 39 high, with the frame.
  EXPECT_EQ(StoredPlacement(), (std::vector<std::string>{"130", "90", "1016", "739"}));
  Restart again(folder);
  TForm1& main = again.program->Form1();
  EXPECT_EQ(main.WindowState(), wsNormal);
  EXPECT_EQ((std::vector<int>{main.Left(), main.Top(), main.Width(), main.Height()}),
            (std::vector<int>{130, 90, 1016, 739}));
}

// Maximised, the window has a border that does not size; restored, it can
// be sized again, whichever the window system reports first, the normal
// size or the state. With the size first the window stayed at its
// maximised size, held there by a border that no longer sized.
TEST_F(WindowSystemTest, AWindowRestoredByTheUserCanBeSizedAgain) {
  const struct {
    const char* what;
    bool sizeFirst;
  } cases[] = {{"the state reported first", false}, {"the size reported first", true}};
  StartAndShow();
  for (const auto& c : cases) {
    // The round before left the window at its normal state, so each round maximises it anew.
    UserMaximises();
    EXPECT_EQ(Main().BorderStyle(), bsSingle) << c.what;
    EXPECT_TRUE(Main().SizedByWindowSystem()) << c.what;
    User([&] {
      // Just one of the two UserBounds calls runs in a case, either before the state or after it.
      if (c.sizeFirst) Main().UserBounds(130, 90, 1000, 700);
      Main().UserWindowState(wsNormal, 130, 90, 1000, 700);
      if (!c.sizeFirst) Main().UserBounds(130, 90, 1000, 700);
    });
    EXPECT_EQ(Main().WindowState(), wsNormal) << c.what;
    EXPECT_EQ(Main().BorderStyle(), bsSizeable) << c.what;
    EXPECT_TRUE(Main().SizedByWindowSystem()) << c.what;
    // A further size has to be taken in full, which shows that the border sizes again and does not
    // merely say so.
    User([&] { Main().UserBounds(140, 100, 900, 600); });
    EXPECT_EQ((std::vector<int>{Main().Left(), Main().Top(), Main().ClientWidth(), Main().ClientHeight()}),
              (std::vector<int>{140, 100, 900, 600}))
        << c.what;
  }
}

// Restored by the window system, the window goes back where it was before
// it was maximised. Qt on X11 often knows no normal placement then and
// gives the maximised one, which the window took; and the normal one it
// gives when the window is maximised is measured against the maximised
// frame, a pixel off, so the window crept at each restore.
TEST_F(WindowSystemTest, AWindowRestoredGoesBackWhereItWasBeforeItWasMaximised) {
  const struct {
    const char* what;
    TRect toldAtMaximise, toldAtRestore;
  } cases[] = {
      {"the normal placement told both times", Bounds(130, 90, 1000, 700), Bounds(130, 90, 1000, 700)},
      {"the maximised placement told at the restore", Bounds(130, 90, 1000, 700), Bounds(0, 0, 1920, 1000)},
      {"the normal placement told a pixel off", Bounds(129, 89, 1000, 700), Bounds(129, 89, 1000, 700)},
  };
  StartAndShow();
  for (const auto& c : cases) {
    // Sets the starting placement anew, so that a shift in one case cannot pass into the next.
    User([&] { Main().UserBounds(130, 90, 1000, 700); });
    // Three rounds in a row, since an error of one pixel would add up from restore to restore.
    for (int round = 0; round < 3; ++round) {
      User([&] {
        const TRect& m = c.toldAtMaximise;
        Main().UserWindowState(wsMaximized, m.Left, m.Top, m.Width(), m.Height());
        Main().UserBounds(0, 0, 1920, 1000);
        const TRect& r = c.toldAtRestore;
        Main().UserWindowState(wsNormal, r.Left, r.Top, r.Width(), r.Height());
      });
      EXPECT_EQ((std::vector<int>{Main().Left(), Main().Top(), Main().ClientWidth(), Main().ClientHeight()}),
                (std::vector<int>{130, 90, 1000, 700}))
          << c.what << ", restore " << round + 1;
    }
  }
}

TEST_F(SettingsProgramTest, ADamagedFileIsReportedAndKeepsTheValuesBeforeTheDamage) {
  Settings s = Unusual();
  s.LanguageName = "English";
  std::vector<std::string> lines = LinesOf(FormatSettings(s));
  lines[13] = "9";  // frame type
  std::filesystem::create_directories(folder);
  const std::string text = Join(lines);
  WriteFileAtomically(Path(), std::vector<uint8_t>(text.begin(), text.end()));
  StartAndShow();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("line 14"), std::string::npos) << Boxes()[0];
  EXPECT_TRUE(Main().Visible());
  EXPECT_EQ(Main().SkinNumber, 2);
  EXPECT_EQ(Main().OpenDir, "/home/user/Pictures");
  EXPECT_EQ(Main().FrameType, 1);
  EXPECT_EQ(Panel().TextureNumber, -1);
}

TEST_F(SettingsProgramTest, AFileLargerThanAnySettingsIsReportedUnreadAndDefaultsServe) {
  std::filesystem::create_directories(folder);
  {
    // The block closes the stream, so the file is complete on disk before the program reads it.
    std::ofstream huge(Path(), std::ios::binary);
    huge << FormatSettings(Unusual());
    // Writing one byte at the offset of the limit makes the file one byte longer than allowed. The
    // settings at its beginning are valid, so a reader that took just the first part would show
    // them.
    huge.seekp(static_cast<std::streamoff>(MaxSettingsFileBytes));
    huge << '\n';
  }
  StartAndShow();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("more than the 1048576 a file of its kind can hold"), std::string::npos) << Boxes()[0];
  EXPECT_TRUE(Main().Visible());
  EXPECT_NE(Main().OpenDir, Unusual().OpenDir) << "nothing of the file was taken";
}

TEST_F(SettingsProgramTest, AWindowStoredOffTheScreenComesBackOntoIt) {
  Settings s = Unusual();
  s.LanguageName = "English";
  s.Left = 1700;
  s.Top = -200;
  s.Width = 900;
  s.Height = 600;
  std::filesystem::create_directories(folder);
  const std::string text = FormatSettings(s);
  WriteFileAtomically(Path(), std::vector<uint8_t>(text.begin(), text.end()));
  StartAndShow();
  // Left 1700 with width 900 would end at 2600, so it moves back to 1020. Top -200 becomes 0, and
  // the size already fits.
  EXPECT_EQ((std::vector<int>{Main().Left(), Main().Top(), Main().Width(), Main().Height()}),
            (std::vector<int>{1920 - 900, 0, 900, 600}));
}

TEST_F(SettingsProgramTest, AFolderThatCannotBeWrittenIsReportedAndTheProgramStillEnds) {
  // A file where the folder should be.
  std::filesystem::create_directories(TestFolder());
  // With a plain file at the folder's path, neither the folder nor the settings file in it can be
  // made.
  WriteFileAtomically(folder, {'x'});
  StartAndShow();
  Quit();
  EXPECT_TRUE(desk.App.Terminated());
  ASSERT_EQ(Boxes().size(), 1u);
  // Searching backwards from position 0 finds the text only at the very start of the message.
  EXPECT_EQ(Boxes()[0].rfind("The settings could not be saved", 0), 0u) << Boxes()[0];
  std::filesystem::remove(folder);
}

// A file that could not be read whole is written over at the end: the
// notice says so, and the old file is kept beside the new one, once.
TEST_F(SettingsProgramTest, AFileNotReadWholeIsKeptBesideTheNewOneAtTheEnd) {
  Settings s = Unusual();
  s.LanguageName = "English";
  const std::string whole = FormatSettings(s);
  std::vector<std::string> lines = LinesOf(whole);
  lines[13] = "9";  // frame type
  // A valid file one byte over the limit, by a long caption.
  std::string over = whole;
  // The x's go in right after the 12 characters of the caption. Their number is the limit plus 1
  // less the present size, so the result is one byte over, with its other lines unharmed.
  over.insert(over.find("Summer, 1969") + 12, std::string(MaxSettingsFileBytes + 1 - whole.size(), 'x'));
  const struct {
    const char* what;
    std::string text;
  } cases[] = {{"damaged", Join(lines)}, {"one byte over the limit", over}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the .bad file of the case before too, so the one checked below belongs to this case.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    WriteFileAtomically(Path(), std::vector<uint8_t>(c.text.begin(), c.text.end()));
    {
      // The inner block destroys the first program before its files are examined.
      Restart first(folder);
      const std::vector<std::string> boxes = first.desk.Fakes.Dialogs.Texts();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("When the program ends, the file is written anew and the old one is kept as " + Path() +
                              ".bad."),
                std::string::npos)
          << boxes[0];
      first.Quit();
      EXPECT_TRUE(first.desk.App.Terminated());
    }
    const std::vector<uint8_t> kept = ReadWholeFile(Path() + ".bad");
    EXPECT_TRUE(std::string(kept.begin(), kept.end()) == c.text) << "the old file, byte for byte";
    EXPECT_TRUE(ParseSettings(FileText(), Settings{}).Complete()) << "a whole new file";
    // Read whole the next time: written over without being kept again.
    {
      Restart again(folder);
      EXPECT_TRUE(again.desk.Fakes.Dialogs.Boxes.empty());
      again.Quit();
    }
    // The second end of the program replaced a file that had been read whole, so the copy beside
    // it must still be the first one.
    const std::vector<uint8_t> still = ReadWholeFile(Path() + ".bad");
    EXPECT_TRUE(std::string(still.begin(), still.end()) == c.text);
  }
}

TEST_F(SettingsProgramTest, ANamedPipeWhereTheFileShouldBeIsReportedAndMovedAside) {
  std::filesystem::create_directories(folder);
  // Opening a pipe to read normally waits until somebody opens it to write. The program must
  // therefore see what kind of file it is without opening it.
  NamedPipe pipe(Path());
  StartAndShow();
  EXPECT_TRUE(Main().Visible());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find(Path() + ": a named pipe, not a file; it was not opened"), std::string::npos) << Boxes()[0];
  Quit();
  EXPECT_TRUE(desk.App.Terminated());
  EXPECT_FALSE(pipe.SomethingWaited()) << "the reader waited in the pipe's open";
  struct stat st {};
  // lstat looks at the entry itself and does not open it, so the check cannot wait in the pipe.
  ASSERT_EQ(lstat((Path() + ".bad").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe itself is kept aside";
  EXPECT_TRUE(ParseSettings(FileText(), Settings{}).Complete());
}

TEST_F(SettingsProgramTest, AHugeCaptionIsKeptAndTheProgramStillEnds) {
  // 900,000 characters: a measure that times 150 leaves the int range.
  Settings s = Unusual();
  s.LanguageName = "English";
  // At 16 units a letter, for example, the measure is 14,400,000, and times 150 that is
  // 2,160,000,000, above the int limit of 2,147,483,647. The file still stays below its own limit
  // of 1,048,576 bytes and is read.
  s.Text = std::string(900000, 'W');
  s.TextPreset = 9;
  s.TextSize = 12;
  std::filesystem::create_directories(folder);
  const std::string text = FormatSettings(s);
  WriteFileAtomically(Path(), std::vector<uint8_t>(text.begin(), text.end()));
  StartAndShow();
  // The text after << is evaluated only when the check fails, so an empty list is not indexed.
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  Quit();
  EXPECT_TRUE(desk.App.Terminated());
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  const SettingsReading back = ParseSettings(FileText(), Settings{});
  EXPECT_TRUE(back.Complete()) << back.Problem;
  EXPECT_EQ(back.Values.Text, s.Text);
}

TEST_F(SettingsProgramTest, QuittingChangesNoPictureEvenWhenTheSettingsCannotBeSaved) {
  // The caption's place is worked out at the end, for the file; a message
  // that the file could not be written must not show it on the drawing.
  std::filesystem::create_directories(TestFolder());
  WriteFileAtomically(folder, {'x'});  // a file where the folder should be
  StartOn(SmallPhoto());
  const TBitmap before = Main().Image2.Picture();
  bool sameAtTheMessage = false;
  // Runs while the message is on the screen, the moment at which a changed drawing would be seen.
  // The flag starts as false, so the test also fails if no message comes.
  desk.Fakes.Dialogs.OnBox = [&](const auto&) { sameAtTheMessage = Main().Image2.Picture().SamePixels(before); };
  Quit();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind("The settings could not be saved", 0), 0u) << Boxes()[0];
  EXPECT_TRUE(sameAtTheMessage) << "the caption showed on the drawing";
  // Compared once more after the end, in case the picture changed only after the message was
  // closed.
  EXPECT_TRUE(Main().Image2.Picture().SamePixels(before));
  EXPECT_TRUE(desk.App.Terminated());
  std::filesystem::remove(folder);
}
