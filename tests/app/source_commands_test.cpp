// The source-image commands and the resize dialog.
#include "tests/app/app_fixture.h"

#include "app/resize_dialog.h"
#include "imaging/resample.h"
#include "platform/core/errors.h"

namespace {

// Runs the main window's picture commands and the resize dialog on a test desktop, then compares
// pixels, sizes, captions and the history index with what they were before. StartOn puts one
// picture in both panes, and the command under test is run inside User. The arithmetic tests call
// Activate to set the source size and refresh the dialog, then fill a box and call its key-up
// handler by hand. The tests that go through the menu command queue their typing and clicks on
// desk.Pump first, because the command returns only when the dialog has closed.
TBitmap Pattern(int w, int h) {
  // The three channels grow at different rates, so a turned or shifted picture differs from the
  // original. Pixel (3, 2), for example, is RGB(21, 22, 25).
  return MakeBitmap(w, h, [](int x, int y) { return RGB(x * 7 % 256, y * 11 % 256, (x + y) * 5 % 256); });
}

struct CommandsTest : ProgramTest {
  TForm10& Dialog() { return *program->Form10Ptr(); }
  // The dialog's state as its activation leaves it for a W0 x H0 source.
  void Activate(int w0, int h0) {
    // The sizes have to be set before FormActivate, which fills the boxes from them. No picture of
    // that size is needed.
    Main().SourceWidth = w0;
    Main().SourceHeight = h0;
    Dialog().FormActivate();
  }
  // Returns width, width %, height, height %. That is not the numeric order of the boxes: Edit3
  // holds the width's percent and Edit2 the height.
  std::vector<std::string> Boxes4() {
    TForm10& d = Dialog();
    return {d.Edit1.Text(), d.Edit3.Text(), d.Edit2.Text(), d.Edit4.Text()};
  }
};

}  // namespace

TEST_F(CommandsTest, QuarterTurnsTurnBothPicturesAndRecordNothing) {
  const TBitmap picture = Pattern(30, 20);
  StartOn(picture);
  TForm1& main = Main();
  const int history = main.HistoryIndex;
  const std::string status = main.Label1.Caption();
  // A 30x20 picture becomes 20 wide and 30 high, so a turn that forgot to exchange the sides would
  // show at once.
  User([&] { main.Rotateright1Click(); });
  EXPECT_EQ(main.SourceWidth, 20);
  EXPECT_EQ(main.ResultHeight, 30);
  EXPECT_EQ(main.Image1.Width(), 20);
  EXPECT_EQ(main.HistoryIndex, history);
  EXPECT_EQ(main.Label1.Caption(), status);
  // Three more right turns complete the circle, and the pixels must come back exactly, without any
  // resampling loss.
  for (int i = 0; i < 3; ++i) User([&] { main.Rotateright1Click(); });
  EXPECT_TRUE(main.Image1.Picture().SamePixels(picture));
  // A left turn followed by a right turn must cancel out. The second pane has now been through all
  // six turns as well.
  User([&] { main.Rotateleft1Click(); });
  User([&] { main.Rotateright1Click(); });
  EXPECT_TRUE(main.Image2.Picture().SamePixels(picture));
}

TEST_F(CommandsTest, InvertTwiceGivesThePicturesBackWithFourEntries) {
  const TBitmap picture = Pattern(12, 8);
  StartOn(picture);
  TForm1& main = Main();
  const int history = main.HistoryIndex;
  User([&] { main.Invert1Execute(); });
  // The pattern's 21, 22, 25 at this point become 234, 233, 230.
  EXPECT_EQ(PixelAt(main.Image1.Picture(), 3, 2), RGB(255 - 21, 255 - 22, 255 - 25));
  User([&] { main.Invert1Execute(); });
  EXPECT_TRUE(main.Image1.Picture().SamePixels(picture));
  EXPECT_TRUE(main.Image2.Picture().SamePixels(picture));
  // Each inversion records two entries, so two of them add four even though the pictures end up as
  // they began.
  EXPECT_EQ(main.HistoryIndex, history + 4);
}

TEST_F(CommandsTest, AutomaticContrastChangesOnlyTheSourceWithOneEntry) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  TForm1& main = Main();
  // A marker text that the command must leave alone; if it rewrote this label, the later
  // comparison would fail.
  main.Label4.SetCaption("Pixelation   ");
  const int history = main.HistoryIndex;
  User([&] { main.Automaticcontrast1Click(); });
  EXPECT_FALSE(main.Image1.Picture().SamePixels(photo));
  // The second pane started with the same photo, so equality here proves that only the source was
  // changed.
  EXPECT_TRUE(main.Image2.Picture().SamePixels(photo));
  EXPECT_EQ(main.Label4.Caption(), "Pixelation   ");
  EXPECT_EQ(main.HistoryIndex, history + 1);
  EXPECT_FALSE(program->Run.Busy);
}

TEST_F(CommandsTest, SwapExchangesThePicturesAndTheirSizes) {
  StartOn(Pattern(12, 8));
  TForm1& main = Main();
  // The second pane gets a picture of another size, and ResultWidth and ResultHeight are set to
  // match it, so that an exchange is visible in both the pixels and the numbers.
  main.Image2.SetPicture(Pattern(20, 10));
  main.ResultWidth = 20;
  main.ResultHeight = 10;
  User([&] { main.Swap1Click(); });
  EXPECT_EQ(main.SourceWidth, 20);
  EXPECT_EQ(main.ResultWidth, 12);
  EXPECT_TRUE(main.Image2.Picture().SamePixels(Pattern(12, 8)));
  // Only the text from the first " - " on is compared, which leaves out the name in front. The
  // size in it is now that of the picture that came from the second pane.
  EXPECT_EQ(main.Label1.Caption().substr(main.Label1.Caption().find(" - ")), " - 20x10 - 300 dpi");
  // The swap leaves an entry of kind 1 directly followed by one of kind 2, and the index stands on
  // the latter.
  EXPECT_EQ(main.HistoryKinds[main.HistoryIndex - 1], 1);
  EXPECT_EQ(main.HistoryKinds[main.HistoryIndex], 2);
}

TEST_F(CommandsTest, ResizeResamplesBothPicturesToTheNewSize) {
  StartOn(Pattern(100, 50));
  TForm1& main = Main();
  // The panes start at different sizes, 100x50 and 120x60, yet both must end at 40x20.
  main.Image2.SetPicture(Pattern(120, 60));
  main.OpenPictureDialog1.FileName = "/pictures/photo.png";
  main.resizesource(40, 20);
  EXPECT_EQ(main.Image1.Picture().Width(), 40);
  EXPECT_EQ(main.Image2.Picture().Height(), 20);
  EXPECT_EQ(main.ResultWidth, 40);
  EXPECT_EQ(main.Label1.Caption(), "/pictures/photo.png - 40x20 - 300 dpi");
  // A side below 2 is ignored quietly, while one beyond the limit throws. Either way the width
  // stays 40.
  main.resizesource(1, 30);
  EXPECT_EQ(main.SourceWidth, 40) << "below 2 nothing changes";
  EXPECT_THROW(main.resizesource(MaxPictureColumns + 1, 2), ERangeError);
  EXPECT_EQ(main.SourceWidth, 40);
}

TEST_F(CommandsTest, TypingIntoTheResizeDialogReplacesTheSelectedPercentAndEachKeyUpSynchronizes) {
  StartAndShow();
  TForm10& d = Dialog();
  Activate(1000, 800);
  // Activation puts the focus in the width's percent with its text selected, so the first key
  // replaces the old number instead of being added to it.
  ASSERT_EQ(d.ActiveControl(), &d.Edit3);
  EXPECT_TRUE(d.Edit3.AllSelected());
  std::vector<std::vector<std::string>> seen;
  for (char c : std::string("50")) {
    d.Edit3.KeyPress(c);
    d.KeyUp(static_cast<TKey>(c), 0);  // through the form, as the view delivers it
    // The boxes are read after each key, so the half-typed value counts too: "5" gives 5 % of 1000
    // and 800, that is 50 and 40, and "50" then gives 500 and 400.
    seen.push_back(Boxes4());
  }
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"50", "5", "40", "5"}, {"500", "50", "400", "50"}}));
}

TEST_F(CommandsTest, TheResizeDialogKeepsTheRatioAsItsArithmeticSays) {
  StartAndShow();
  TForm10& d = Dialog();
  // Each case pairs a box with its own key-up handler. Both sides go through a whole per-mille
  // figure: for 640 x 481 a width of 333 gives 333 x 1000 div 640 = 520, and 520 x 481 div 1000 =
  // 250.
  const struct {
    const char* what;
    int w0, h0;
    TEdit TForm10::*box;
    void (TForm10::*typed)();
    const char* text;
    std::vector<std::string> want;  // width, width %, height, height %
  } cases[] = {
      {"50 percent of the width", 1000, 800, &TForm10::Edit3, &TForm10::Edit3KeyUp, "50", {"500", "50", "400", "50"}},
      {"a width beyond three times",
       1000,
       800,
       &TForm10::Edit1,
       &TForm10::Edit1KeyUp,
       "5000",
       {"3000", "300", "2400", "300"}},
      {"a percent beyond 300", 1000, 800, &TForm10::Edit4, &TForm10::Edit4KeyUp, "400", {"3000", "300", "2400", "300"}},
      {"a letter in the width", 1000, 800, &TForm10::Edit1, &TForm10::Edit1KeyUp, "12a", {"1000", "100", "800", "100"}},
      {"an emptied width", 1000, 800, &TForm10::Edit1, &TForm10::Edit1KeyUp, "", {"0", "0", "0", "0"}},
      // (height x 1000 div H0) x W0 div 1000 truncates twice.
      {"a height that does not divide",
       1001,
       333,
       &TForm10::Edit2,
       &TForm10::Edit2KeyUp,
       "100",
       {"300", "30", "100", "30"}},
      {"a width that does not divide",
       640,
       481,
       &TForm10::Edit1,
       &TForm10::Edit1KeyUp,
       "333",
       {"333", "52", "250", "52"}},
      {"percent 0 puts the bar at 1", 1000, 800, &TForm10::Edit3, &TForm10::Edit3KeyUp, "0", {"1", "0", "0", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Activating again for each case restores the full size, so nothing typed in the previous case
    // carries over.
    Activate(c.w0, c.h0);
    (d.*c.box).SetText(c.text);
    (d.*c.typed)();
    EXPECT_EQ(Boxes4(), c.want);
    // The bars do not go below 1, so a box showing 0 goes with a bar at 1.
    EXPECT_EQ(d.ScrollBar1.Position(), std::max(1, std::stoi(c.want[0])));
    EXPECT_EQ(d.ScrollBar2.Position(), std::max(1, std::stoi(c.want[2])));
  }

  // Without the ratio the sides are independent.
  Activate(1000, 800);
  d.CheckBox1.SetChecked(false);
  d.Edit1.SetText("250");
  d.Edit1KeyUp();
  // 250 of 1000 is 25 %, while the height keeps its 800 and 100 %.
  EXPECT_EQ(Boxes4(), (std::vector<std::string>{"250", "25", "800", "100"}));
  EXPECT_EQ(d.ScrollBar2.Position(), 800);

  // The desktop's size, then typing unticks it.
  Activate(960, 540);
  // 1920 x 1080 is twice 960 x 540, which stays within the 300 % limit. Ticking this box also
  // unticks the ratio.
  d.CheckBox2.SetChecked(true);
  EXPECT_EQ(Boxes4(), (std::vector<std::string>{"1920", "200", "1080", "200"}));
  EXPECT_FALSE(d.CheckBox1.Checked());
  d.Edit2.SetText("500");
  d.Edit2KeyUp();
  EXPECT_FALSE(d.CheckBox2.Checked());
}

TEST_F(CommandsTest, OkResizesRecordsTwoEntriesAndEnterActsAsOk) {
  StartOn(Pattern(100, 80));
  TForm1& main = Main();
  TForm10& d = Dialog();
  const int history = main.HistoryIndex;
  // Queued before the command is called, since the dialog holds the command until it closes; the
  // typing then happens while the dialog is open.
  desk.Pump.After(10, [&] {
    d.Edit3.SetText("50");
    d.Edit3KeyUp();
    char enter = '\r';
    d.FormKeyPress(enter);
    // The handler takes the key by reference and sets it to 0, which marks Enter as used up.
    EXPECT_EQ(enter, 0);
  });
  User([&] { main.Redimensionnerlimagesource1Click(); });
  EXPECT_FALSE(d.Visible());
  // A tolerance of 1 allows for the halves being rounded down.
  EXPECT_NEAR(d.Left() + d.Width() / 2, main.Left() + main.Width() / 2, 1) << "centred on the main window";
  EXPECT_EQ(main.SourceWidth, 50);
  EXPECT_EQ(main.Image2.Picture().Height(), 40);
  EXPECT_EQ(main.Label1.Caption(), "Artimorphica image - 50x40");
  EXPECT_EQ(main.HistoryIndex, history + 2);
  EXPECT_TRUE(Panel().Visible()) << "closing the dialog shows the panel";

  // Cancel changes nothing but still shows the panel.
  Panel().Hide();
  // Queued in the same way, this time for Cancel. The panel was hidden beforehand, so finding it
  // visible later proves that this closing showed it.
  desk.Pump.After(10, [&] { d.Button2.Click(); });
  User([&] { main.Redimensionnerlimagesource1Click(); });
  EXPECT_EQ(main.SourceWidth, 50);
  EXPECT_EQ(main.HistoryIndex, history + 2);
  EXPECT_TRUE(Panel().Visible());
}

// A double click on OK: the second click came while the first waited for
// the panes to settle, resized and closed, and the first then resized the
// resized pictures once more and recorded them twice.
TEST_F(CommandsTest, ADoubleClickOnOkResizesOnce) {
  StartOn(Pattern(100, 80));
  TForm1& main = Main();
  TForm10& d = Dialog();
  const int history = main.HistoryIndex;
  // The expected picture is a single pass of the resampler over the original pattern, so the
  // result can be compared pixel by pixel.
  TBitmap source = Pattern(100, 80), expected(50, 40);
  ResampleBilinear16(source, expected);
  desk.Pump.After(10, [&] {
    d.Edit3.SetText("50");
    d.Edit3KeyUp();
    // Posted before the first click is made, so the second click is already waiting when the first
    // lets the message loop run.
    desk.Pump.Post([&] { d.Button1.Click(); });
    d.Button1.Click();
  });
  User([&] { main.Redimensionnerlimagesource1Click(); });
  ASSERT_TRUE(Boxes().empty()) << Boxes()[0];
  EXPECT_FALSE(d.Visible());
  EXPECT_EQ(main.SourceWidth, 50);
  EXPECT_TRUE(main.Image1.Picture().SamePixels(expected));
  // Two entries belong to one resize; a second one would have made it four.
  EXPECT_EQ(main.HistoryIndex, history + 2);
}
