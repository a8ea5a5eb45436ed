// The frames dialog: its controls per frame type, its number boxes, the
// preview's timer and the corner previews.
#include "panel/frames_dialog.h"

#include "tests/app/app_fixture.h"

namespace {

// Reaches the dialog through the running program, so its effects on the main window and the effect
// panel can be read back from them. The preview is judged by single pixels of the picture in
// Image1.
struct FramesDialogTest : ProgramTest {
  TForm5& Frames() { return program->Form5(); }
  // Opens the dialog as the panel's "..." does, without its modal loop.
  void Open(int type) {
    // The type has to be stored before the dialog is shown, because the dialog picks it up on
    // activation.
    Main().FrameType = type;
    Frames().Show();
  }
  TColor Preview(int x, int y) { return PixelAt(Frames().Image1.Picture(), x, y); }
};

}  // namespace

TEST(FramesDialog, IsNumberAcceptsEmptyTextAndDigitsOnly) {
  struct Case {
    const char* text;
    bool number;
  };
  // Empty text passes here but holds no value to set: the number box test below expects the
  // spinner to stay where it was when its box is emptied.
  for (const Case c : {Case{"", true}, Case{"0150", true}, Case{"7", true}, Case{"-5", false}, Case{"1.5", false},
                       Case{"1 5", false}, Case{"12a", false}})
    EXPECT_EQ(TForm5::IsNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST_F(FramesDialogTest, EachFrameTypeShowsItsOwnControls) {
  StartOn(SmallPhoto());
  // Each flag stands for the controls checked together below: line for Shape2 and Image2,
  // realistic for UpDown2, coloured for UpDown3, tint for TrackBar2 and Shape5, spacing for Edit2.
  struct Case {
    int type;
    bool line, realistic, coloured, tint, spacing;
  };
  const Case cases[] = {
      {SimpleFrame, false, false, false, false, false},   {LinedFrame, true, false, false, false, false},
      {RealisticFrame, false, true, false, false, false}, {ColouredFrame, false, false, true, true, false},
      {TriptychFrame, false, false, false, false, true},  {BrushstrokeFrame, false, false, false, false, false},
  };
  TForm5& f = Frames();
  for (const Case& c : cases) {
    Open(c.type);
    // The frame type is used directly as the list index, so the items of the list must keep the
    // order of the type numbers.
    EXPECT_EQ(f.ComboBox1.ItemIndex(), c.type) << "the stored type, on activation";
    EXPECT_TRUE(f.Shape1.Visible()) << c.type;
    EXPECT_TRUE(f.Edit1.Visible()) << c.type;
    EXPECT_EQ(f.Shape2.Visible(), c.line) << c.type;
    EXPECT_EQ(f.Image2.Visible(), c.line) << c.type;
    EXPECT_EQ(f.UpDown2.Visible(), c.realistic) << c.type;
    EXPECT_EQ(f.UpDown3.Visible(), c.coloured) << c.type;
    EXPECT_EQ(f.TrackBar2.Visible(), c.tint) << c.type;
    EXPECT_EQ(f.Shape5.Visible(), c.tint) << c.type;
    EXPECT_EQ(f.Edit2.Visible(), c.spacing) << c.type;
    EXPECT_FALSE(f.UpDown4.Visible()) << c.type;
    // Closing lets the next Open show the dialog again, which is what makes it read the newly
    // stored type.
    f.Close();
  }
  // The user's choice becomes the stored type.
  Open(SimpleFrame);
  // Works in the other direction from Open: a choice in the list is written to the main window and
  // switches the controls at once, without reopening.
  f.ComboBox1.Select(TriptychFrame);
  EXPECT_EQ(Main().FrameType, TriptychFrame);
  EXPECT_TRUE(f.UpDown5.Visible());
}

TEST_F(FramesDialogTest, NumberBoxesSetTheirSpinnersAndKeepThemOnBadText) {
  StartOn(SmallPhoto());
  TForm5& f = Frames();
  // The rows run in order on the same two boxes, so a refused text is expected to leave the
  // position of the row before: 1000 for the empty text and -3, 120 for 1e3. The row with 12 moves
  // the spinner away from 1000, so that the overlong number after it visibly brings it back. 5000
  // and 600 show the upper ends of the ranges, 1000 and 500.
  struct Case {
    TEdit* box;
    TUpDown* spinner;
    const char* text;
    int position;
  };
  // A number too large for the integer range leaves the position as it
  // was, like any other text that is no number.
  const Case cases[] = {
      {&f.Edit1, &f.UpDown1, "40", 40},
      {&f.Edit1, &f.UpDown1, "0007", 7},
      {&f.Edit1, &f.UpDown1, "5000", 1000},
      {&f.Edit1, &f.UpDown1, "12", 12},
      {&f.Edit1, &f.UpDown1, "99999999999", 1000},  // cut to four characters, then the range's end
      {&f.Edit1, &f.UpDown1, "", 1000},
      {&f.Edit1, &f.UpDown1, "-3", 1000},
      {&f.Edit2, &f.UpDown5, "120", 120},
      {&f.Edit2, &f.UpDown5, "1e3", 120},
      {&f.Edit2, &f.UpDown5, "600", 500},
  };
  for (const Case& c : cases) {
    c.box->SetText(c.text);
    EXPECT_EQ(c.spinner->Position(), c.position) << '"' << c.text << '"';
  }
  // Bad text is passed over silently, without a message box.
  EXPECT_TRUE(Boxes().empty());
  // A step writes the position back into the box.
  f.UpDown1.ClickButton(btPrev);
  EXPECT_EQ(f.Edit1.Text(), "999");
}

TEST_F(FramesDialogTest, ChangesArmThePreviewAndEnterCloses) {
  StartOn(SmallPhoto());
  TForm5& f = Frames();
  Open(SimpleFrame);
  EXPECT_EQ(f.Timer1.Interval(), 200) << "shown";
  // The interval is the wait before the preview is rendered, and it depends on the kind of change:
  // 50 after a colour swap, 200 after a type or tint change, 300 after a spinner step and 500
  // after a key, when more digits may follow.
  struct Case {
    const char* what;
    std::function<void()> act;
    int interval;
  };
  const Case cases[] = {
      {"type", [&] { f.ComboBox1.Select(LinedFrame); }, 200},
      {"tint", [&] { f.TrackBar1.SetPosition(30); }, 200},
      {"margin step", [&] { f.UpDown1.ClickButton(btNext); }, 300},
      {"picture step", [&] { f.UpDown2.ClickButton(btNext); }, 300},
      {"spacing step", [&] { f.UpDown5.ClickButton(btNext); }, 300},
      {"key in a box", [&] { f.Edit1.KeyPress('5'); }, 500},
      {"swap", [&] { f.Image2.Click(); }, 50},
  };
  for (const Case& c : cases) {
    // Cleared before each action, so the value found afterwards was set by that action and not
    // left by the one before.
    f.Timer1.SetInterval(0);
    c.act();
    EXPECT_EQ(f.Timer1.Interval(), c.interval) << c.what;
  }
  // Still the value from the tint row above; the later rows do not touch this bar.
  EXPECT_EQ(f.TrackBar1.Hint(), "30");
  // Each tint change shows its value at once, where the pointer is.
  for (TTrackBar* bar : {&f.TrackBar1, &f.TrackBar2, &f.TrackBar3}) {
    // Counted before the change, so the check asks for exactly one more hint per change rather
    // than for some hint at some time.
    const int hints = desk.App.HintsActivated();
    bar->SetPosition(-40);
    EXPECT_EQ(desk.App.HintsActivated(), hints + 1) << bar->Name;
    std::string text;
    THintInfo info;
    ASSERT_TRUE(desk.App.HintFor(*bar, desk.App.Screen().CursorPos, text, info)) << bar->Name;
    EXPECT_EQ(text, "-40");
  }
  // Brushstrokes: the slow preview waits until the margin spinner is let go.
  f.ComboBox1.Select(BrushstrokeFrame);
  // Choosing the type has just armed the timer itself, so it is cleared again before the spinner
  // is tried.
  f.Timer1.SetInterval(0);
  f.UpDown1.ClickButton(btNext);
  EXPECT_EQ(f.Timer1.Interval(), 0);
  // With the other types a margin step sets 300 at once; here the step leaves 0 and the release
  // sets 100.
  f.UpDown1.MouseUp(mbLeft, 0, 0, 0);
  EXPECT_EQ(f.Timer1.Interval(), 100);
  char enter = '\r';
  // The handler takes the character by reference and sets it to 0, which keeps the key from being
  // processed further.
  f.Edit1.OnKeyPress(enter);
  EXPECT_EQ(enter, 0) << "consumed";
  EXPECT_FALSE(f.Visible());
  EXPECT_TRUE(f.FramesDialogClosed);
  // The release above had left 100. Closing has to clear it, or a preview would still be due for a
  // dialog that is gone.
  EXPECT_EQ(f.Timer1.Interval(), 0);
}

TEST_F(FramesDialogTest, ColoursAreChosenAndSwapped) {
  StartOn(SmallPhoto());
  TForm5& f = Frames();
  Open(LinedFrame);
  // The answers are used in order: the click on Shape1 gets the colour, and the click on Shape2
  // gets the empty answer, which stands for cancel.
  desk.Fakes.Dialogs.ColorAnswers = {RGB(1, 2, 3), std::nullopt};
  f.Shape1.MouseDown(mbLeft, 0, 1, 1);
  EXPECT_EQ(Panel().FrameFillColour, RGB(1, 2, 3));
  EXPECT_EQ(f.Shape1.Brush().Color, RGB(1, 2, 3));
  EXPECT_EQ(f.FormStyle(), fsNormal) << "under the colour dialog";
  f.Shape2.MouseDown(mbLeft, 0, 1, 1);  // cancelled
  EXPECT_EQ(Panel().FrameLineColour, clWhite);
  // The swap has to exchange the two stored colours and repaint both shapes; a change to one pair
  // alone would leave the dialog showing colours that are not used.
  f.Image2.Click();
  EXPECT_EQ(Panel().FrameFillColour, clWhite);
  EXPECT_EQ(Panel().FrameLineColour, RGB(1, 2, 3));
  EXPECT_EQ(f.Shape1.Brush().Color, clWhite);
  EXPECT_EQ(f.Shape2.Brush().Color, RGB(1, 2, 3));
}

TEST_F(FramesDialogTest, ReleasingAPictureSpinnerNamesTheItemWithItsNumber) {
  StartOn(SmallPhoto());
  TForm5& f = Frames();
  Open(RealisticFrame);
  f.UpDown2.ClickButton(btNext);
  f.UpDown2.MouseUp(mbLeft, 0, 0, 0);
  // The spinner starts at 1, so one step gives 2. The item's text is replaced while it is
  // selected, and the selection has to survive that.
  EXPECT_EQ(f.ComboBox1.Items()[RealisticFrame], program->Strings.RealisticFrameWord + " 2");
  EXPECT_EQ(f.ComboBox1.ItemIndex(), RealisticFrame);
  // UpDown3 belongs to the coloured frame while the realistic one is selected, so its release must
  // leave the other item's text without a number.
  f.UpDown3.MouseUp(mbLeft, 0, 0, 0);  // not its type: nothing
  EXPECT_EQ(f.ComboBox1.Items()[ColouredFrame], "Colored frame");
}

TEST_F(FramesDialogTest, MarginPreviewsShowTheFillAndTheLineAtTheCorner) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  Panel().FrameFillColour = RGB(0, 0, 200);
  Panel().FrameLineColour = RGB(0, 255, 0);
  TForm5& f = Frames();
  // With m = 40 the source begins at m div 2 = 20 and the line lies two pixels outside it, at 18.
  // The 36 x 24 photograph then ends at column 55 and row 43, so (100, 100) lies well beyond it.
  f.UpDown1.SetPosition(40);
  Open(LinedFrame);
  // Opening arms the timer with 200, so running for 200 is just enough for the preview to be
  // drawn.
  desk.App.RunFor(200);
  EXPECT_EQ(Preview(0, 0), clBlack) << "double outline";
  EXPECT_EQ(Preview(1, 100), clBlack);
  EXPECT_EQ(Preview(5, 10), RGB(0, 0, 200)) << "fill";
  EXPECT_EQ(Preview(50, 18), RGB(0, 255, 0)) << "line at m div 2 - 2";
  EXPECT_EQ(Preview(18, 50), RGB(0, 255, 0));
  EXPECT_EQ(Preview(20, 20), PixelAt(photo, 0, 0)) << "the source at m div 2";
  EXPECT_EQ(Preview(100, 100), clGray) << "grey beyond the source";
}

TEST_F(FramesDialogTest, TriptychPreviewGroundFollowsTheFillColour) {
  StartOn(SmallPhoto());
  TForm5& f = Frames();
  struct Case {
    TColor fill, ground;
  };
  // Two neighbouring colour values, one on each side of the switch: up to 10647999 the ground is
  // white, from 10648000 on it is grey.
  for (const Case c : {Case{10647999, clWhite}, Case{10648000, clGray}}) {
    Panel().FrameFillColour = c.fill;
    Open(TriptychFrame);
    desk.App.RunFor(200);
    // 36 x 24 with margin 150 and spacing 75: wider than tall, the band
    // v = 200 x 324 / 486 div 2 = 66 around the middle.
    EXPECT_EQ(Preview(100, 20), c.ground) << c.fill;
    // The total width is 36 + 2 * 150 + 2 * 75 = 486 and the height 24 + 2 * 150 = 324. The band
    // covers 66 rows on either side of row 100, so it starts at 34: row 20 above is still ground
    // and row 40 is already fill.
    EXPECT_EQ(Preview(100, 40), c.fill) << c.fill;
    f.Close();
  }
}

TEST_F(FramesDialogTest, PictureFramePreviewFillsTheOpeningFromItsRim) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  Panel().FrameFillColour = RGB(0, 0, 200);
  TForm5& f = Frames();
  f.UpDown1.SetPosition(0);
  Open(ColouredFrame);
  // Tints of -255 push the frame picture to black whatever its own colours are, so that black can
  // serve below as the mark of the frame.
  f.TrackBar1.SetPosition(-255);
  f.TrackBar2.SetPosition(-255);
  f.TrackBar3.SetPosition(-255);
  desk.App.RunFor(200);
  // The whole corner tinted black, the fill and the source from the rim in
  // (inside the double outline).
  EXPECT_EQ(Preview(10, 10), clBlack);
  int left = -1, top = -1;
  // The scans start inside the opening and move outward until they meet the black frame; the pixel
  // just before it is the edge of the opening. Starting at 195 stays clear of the double outline,
  // and row and column 180 lie past the small photograph, so its dark pixels cannot be taken for
  // the frame.
  for (int x = 195; x >= 0 && left < 0; --x)
    if (Preview(x, 180) == clBlack) left = x + 1;
  for (int y = 195; y >= 0 && top < 0; --y)
    if (Preview(180, y) == clBlack) top = y + 1;
  // A scan that finds no black leaves -1, and an opening that starts almost at the corner means no
  // real frame was drawn. Either ends the test before the positions are used.
  ASSERT_GT(left, 20);
  ASSERT_GT(top, 20);
  EXPECT_EQ(Preview(left, top), PixelAt(photo, 0, 0));
  // The photograph is 36 pixels wide, so 40 to the right of the rim is past it and shows the fill.
  EXPECT_EQ(Preview(left + 40, 190), RGB(0, 0, 200));
}

TEST_F(FramesDialogTest, BrushstrokePreviewPaintsBandsAndStopsWhenTheDialogCloses) {
  const TBitmap photo = SmallPhoto();
  StartOn(photo);
  TForm5& f = Frames();
  Panel().FrameFillColour = clBlack;
  struct Case {
    int margin;
    bool strokes;
  };
  // Margins 0 and 60 must show strokes and 350 must not. In the last case the source starts at
  // 175, and the pixels inside the outline must equal the plain drawing exactly.
  for (const Case c : {Case{0, true}, Case{60, true}, Case{350, false}}) {
    f.UpDown1.SetPosition(c.margin);
    Open(BrushstrokeFrame);
    desk.App.RunFor(200);
    EXPECT_FALSE(program->Run.Busy) << c.margin;
    // Without strokes the corner is the black fill and the source as drawn.
    TBitmap plain(200, 200);
    plain.Fill(clBlack);
    plain.Canvas().Draw(c.margin / 2, c.margin / 2, photo);
    int differ = 0;
    // Inside the double outline (columns and rows 0, 1, 197 and 198).
    for (int y = 2; y < 197; ++y)
      for (int x = 2; x < 197; ++x) differ += Preview(x, y) != PixelAt(plain, x, y);
    // For strokes it is enough that some pixel differs, since their exact shape is not fixed here;
    // without strokes the count has to be 0.
    EXPECT_EQ(differ > 0, c.strokes) << c.margin << ": " << differ;
    f.Close();
  }
  // Closed while the first band paints: the second is never started.
  f.UpDown1.SetPosition(60);
  Open(BrushstrokeFrame);
  int loops = 0;
  desk.Pump.OnDispatch = [&] {
    // The count rises only while the preview is being painted and the dialog is open, so events
    // before the painting do not count and Close is called once, on the second such event.
    if (program->Run.Finalizing && f.Visible() && ++loops == 2) f.Close();
    return false;
  };
  desk.App.RunFor(200);
  // The handler refers to local variables of this test, so it has to be removed before they go out
  // of scope.
  desk.Pump.OnDispatch = nullptr;
  EXPECT_TRUE(f.FramesDialogClosed);
  // A preview cut short must still release the program; if Busy stayed set, it would look as if a
  // run were still going on.
  EXPECT_FALSE(program->Run.Busy);
}
