// The main window's view: layout arithmetic, centring, bounds, the zoom
// and its inputs, the glide of a pan, the split bar and the pane painting.
#include "tests/app/app_fixture.h"

#include <cstdlib>

namespace {

TBitmap Plain(int w, int h, TColor colour = RGB(200, 40, 40)) {
  TBitmap b(w, h);
  b.Fill(colour);
  return b;
}

// Both panes show `picture` at its own size as the program's sequence does.
void ShowPicture(TForm1& main, const TBitmap& picture) {
  // Comes first, because the bounds set below are the picture's own size and fit no other zoom.
  main.SetZoom(100);
  main.Image1.SetPicture(picture);
  main.Image2.SetPicture(picture);
  main.SourceWidth = main.ResultWidth = picture.Width();
  main.SourceHeight = main.ResultHeight = picture.Height();
  main.Image1.SetBounds(0, 0, picture.Width(), picture.Height());
  main.Image2.SetBounds(0, 0, picture.Width(), picture.Height());
  // Comes last, since centring depends on the final sizes and replaces the (0, 0) positions set
  // just before.
  main.CenterImages();
}

}  // namespace

TEST_F(ProgramTest, LayoutPlacesPanesBarAndFramesFromTheClientWidthAndSplit) {
  StartAndShow();
  TForm1& m = Main();
  // cw and split go in. The rest is expected after the layout, with splitAfter the offset as
  // FormResize leaves it.
  struct Row {
    int cw, split;
    int sourceLeft, sourceWidth, resultLeft, resultWidth, barLeft, splitAfter;
  };
  // The rows follow one pattern: the bar's Left is cw div 2 - 4 - split, the source pane is 3
  // narrower than that number, the result pane starts 7 right of it and ends 5 before the client
  // edge. For 972 and 100: 486 - 4 - 100 = 382, then 379, 389 and 967 - 389 = 578. A positive
  // split therefore moves the bar left.
  const Row rows[] = {
      {972, 0, 4, 479, 489, 478, 482, 0},
      {973, 0, 4, 479, 489, 479, 482, 0},       // the odd pixel goes to the result pane
      {972, 100, 4, 379, 389, 578, 382, 100},   // bar left of the centre
      {972, -50, 4, 529, 539, 428, 532, -50},   // right of the centre
      {972, 5000, 4, 3, 13, 954, 6, 476},       // clamped: source pane 3 pixels wide
      {973, -5000, 4, 955, 965, 3, 958, -476},  // clamped: result pane 2 + the odd pixel
  };
  for (const Row& r : rows) {
    m.SetClientWidth(r.cw);
    m.SetClientHeight(659);
    // Set directly, past the mouse and the keys, so the limit has to come from FormResize: the
    // offset stays within cw div 2 - 10 either way, 476 for both widths used here.
    m.SplitOffset = r.split;
    m.FormResize();
    SCOPED_TRACE(std::to_string(r.cw) + " / " + std::to_string(r.split));
    EXPECT_EQ(m.SplitOffset, r.splitAfter);
    EXPECT_EQ(m.ScrollBox1.Left(), r.sourceLeft);
    EXPECT_EQ(m.ScrollBox1.Width(), r.sourceWidth);
    EXPECT_EQ(m.ScrollBox2.Left(), r.resultLeft);
    EXPECT_EQ(m.ScrollBox2.Width(), r.resultWidth);
    EXPECT_EQ(m.ResizeImage.Left(), r.barLeft);
    // Read from the window, so that the checks below hold for whatever height the menu bar takes.
    const int bar = m.ActionMainMenuBar1.Height();
    EXPECT_EQ(m.ScrollBox1.Top(), 50 + bar + 8);
    // The bar's height pushes the top down and shortens the pane equally, so the pane's lower edge
    // stays at 626 and Panel2 begins at 631.
    EXPECT_EQ(m.ScrollBox1.Height(), 659 - 50 - 21 - 20 - bar);
    EXPECT_EQ(m.ResizeImage.Top(), 50);
    EXPECT_EQ(m.ResizeImage.Height(), 659 - 50 - 10 - 20);
    EXPECT_EQ(m.Panel2.Top(), m.ScrollBox1.Top() + m.ScrollBox1.Height() + 5);
    EXPECT_EQ(m.Panel1.Width(), r.cw - 9);
    // The frame lies one pixel outside the pane on all four sides, hence the 2 added to both
    // dimensions.
    EXPECT_EQ(m.Shape3.BoundsRect(), Bounds(m.ScrollBox1.Left() - 1, m.ScrollBox1.Top() - 1, m.ScrollBox1.Width() + 2,
                                            m.ScrollBox1.Height() + 2));
    EXPECT_EQ(m.Shape2.Left(), m.ScrollBox2.Left() - 1);
    // The icons hang in a chain from the panel's right edge: icon17 at 37 from it, icon15 another
    // 76 to the left, the zoom box 68 more, 181 in all. Moving icon17 shifts everything checked
    // after it.
    EXPECT_EQ(m.icon17.Left(), m.Panel1.ClientWidth() - 37);
    EXPECT_EQ(m.icon15.Left(), m.icon17.Left() - 76);
    EXPECT_EQ(m.SkinEdit1.Left(), m.icon15.Left() - 44 - 24);
    EXPECT_EQ(m.Label2.Left(), m.SkinEdit1.Left());
    // The short reflections stay under the zoom icons however wide the window.
    EXPECT_EQ(m.reflection2.Left(), m.icon15.Left() - 2);
    EXPECT_EQ(m.Reflection4.Left(), m.icon15.Left());
    EXPECT_EQ(m.Reflection6.Left(), m.icon15.Left() + 1);
  }
}

TEST_F(ProgramTest, ZoomKeepsCentresAndBoundsKeepPicturesInOrOverThePanes) {
  StartAndShow();
  TForm1& m = Main();
  ShowPicture(m, Plain(1000, 500));
  // A fixed pane size, in place of the one the layout gave, so that the numbers below can be
  // worked out by hand.
  m.ScrollBox1.SetBounds(4, 80, 466, 555);
  m.CenterImages();
  m.SetZoom(50);
  EXPECT_EQ(m.Image1.Width(), 500);
  EXPECT_EQ(m.Image1.Height(), 250);
  m.CenterImages();
  // Half the pane less half the picture, each halved on its own: 466 div 2 - 250 = -17 across and
  // 555 div 2 - 125 = 152 down. The negative Left means the picture overhangs both sides.
  EXPECT_EQ(m.Image1.Left(), 233 - 250);
  EXPECT_EQ(m.Image1.Top(), 277 - 125);
  struct Move {
    int left, top, boundedLeft, boundedTop;
  };
  // Wider than the pane: Left in -34..0; lower than the pane: Top in 0..305.
  const Move moves[] = {{50, -5, 0, 0}, {-100, 400, -34, 305}, {-20, 100, -20, 100}};
  // The limits are pane less picture: 466 - 500 = -34 and 555 - 250 = 305. The first two moves go
  // beyond a limit on both axes; the third is within and must not be touched.
  for (const Move& mv : moves) {
    m.Image1.SetBounds(mv.left, mv.top, m.Image1.Width(), m.Image1.Height());
    m.BoundImages();
    EXPECT_EQ(m.Image1.Left(), mv.boundedLeft);
    EXPECT_EQ(m.Image1.Top(), mv.boundedTop);
  }
  // Exactly as wide as the pane: only Left 0.
  m.SetZoom(100);
  m.ScrollBox1.SetBounds(4, 80, 1000, 555);
  m.Image1.SetBounds(7, 10, 1000, 500);
  m.BoundImages();
  EXPECT_EQ(m.Image1.Left(), 0);
  EXPECT_EQ(m.Label2.Caption(), "100 %");
}

TEST_F(ProgramTest, TheZoomLabelReadsAsWrittenOnceTheWindowShows) {
  StartOn(Plain(40, 30));  // the picture's zoom is set while the window is hidden
  EXPECT_EQ(Main().Label2.Caption(), "100 %");
}

TEST_F(ProgramTest, ZoomIsClampedAndTinyPicturesMayShowAtZeroSize) {
  StartAndShow();
  TForm1& m = Main();
  ShowPicture(m, Plain(19, 19));
  // 4 is raised to the lower limit, and 5 is that limit itself.
  for (int z : {4, 5}) {
    m.SetZoom(z);
    EXPECT_EQ(m.Zoom(), 5);
  }
  // 19 * 5 div 100 is 0, so a tiny picture has no width on screen, and this is accepted rather
  // than rounded up to a pixel.
  EXPECT_EQ(m.Image1.Width(), 0);
  m.SetZoom(2000);
  EXPECT_EQ(m.Zoom(), 1000);
  EXPECT_EQ(m.Image2.Width(), 190);
  // Box and label both show the clamped zoom, not the 2000 asked for.
  EXPECT_EQ(m.SkinEdit1.Text(), "1000");
  EXPECT_EQ(m.Label2.Caption(), "1000 %");
}

TEST_F(ProgramTest, DuringARunTheZoomChangesItsLabelButNotThePictures) {
  StartAndShow();
  TForm1& m = Main();
  ShowPicture(m, Plain(80, 60));
  // Stands in for a run, so the wheel meets the flag without a renderer at work.
  program->Run.Busy = true;
  bool handled = false;
  m.FormMouseWheel(120, 0, handled);
  EXPECT_EQ(m.Label2.Caption(), "105 %");
  EXPECT_EQ(m.Image1.Width(), 80);
  program->Run.Busy = false;
  m.FormMouseWheel(-120, 0, handled);
  m.FormMouseWheel(-120, 0, handled);
  // The step made during the run counts: two notches down from 105 give 95, where a dropped step
  // would have given 90. The pictures catch up at the next change, 80 * 95 div 100 = 76.
  EXPECT_EQ(m.Zoom(), 95);
  EXPECT_EQ(m.Image1.Width(), 76);
  EXPECT_FALSE(handled);
}

TEST_F(ProgramTest, WheelWithTheBrushOnSetsTheBrushSizeAndLeavesTheZoom) {
  StartAndShow();
  TForm1& m = Main();
  int size = 7;
  // The window reads and sets the size through these two hooks, so the local variable plays the
  // brush's part.
  m.Brush.Size = [&] { return size; };
  m.Brush.SetSize = [&](int s) { size = s; };
  m.ManualBrushActive = true;
  bool handled = false;
  m.FormMouseWheel(120, 0, handled);
  // A notch forward shrinks the brush by 2, the reverse of its effect on the zoom, where forward
  // enlarges. 5 is the smallest size, so the second notch changes nothing.
  EXPECT_EQ(size, 5);
  m.FormMouseWheel(120, 0, handled);
  EXPECT_EQ(size, 5);
  size = 197;
  m.FormMouseWheel(-120, 0, handled);
  EXPECT_EQ(size, 199);
  EXPECT_EQ(m.Zoom(), 100);
}

TEST_F(ProgramTest, ZoomBoxTakesNumbersFrom5To1000AndEscCloses) {
  StartAndShow();
  TForm1& m = Main();
  ShowPicture(m, Plain(40, 30));
  struct Typed {
    std::string text;
    int zoom;
    bool boxOpen;
  };
  // The cases run in order and share one window: the four refused entries expect 250 because the
  // first set it, and they leave the box open for another try. 99999999999 is beyond a 32-bit
  // integer and must be refused like 1001, while leading zeros are accepted.
  const Typed cases[] = {{"250", 250, false}, {"4", 250, true},           {"1001", 250, true},
                         {"", 250, true},     {"99999999999", 250, true}, {"0030", 30, false}};
  for (const Typed& t : cases) {
    m.Label2Click();
    EXPECT_TRUE(m.SkinEdit1.Visible());
    m.SkinEdit1.SetText(t.text);
    char enter = '\r';
    m.SkinEdit1KeyPress(enter);
    // The handler clears the key it was given, whether or not it took the number, so the edit box
    // itself has no Enter left to act on.
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(m.Zoom(), t.zoom) << t.text;
    EXPECT_EQ(m.SkinEdit1.Visible(), t.boxOpen) << t.text;
  }
  char esc = 27;
  m.SkinEdit1KeyPress(esc);
  EXPECT_FALSE(m.SkinEdit1.Visible());
  m.Label2Click();
  // The pointer entering the source pane closes the box just as a finished entry does.
  m.PaintBox1MouseEnter();
  EXPECT_FALSE(m.SkinEdit1.Visible());
}

TEST_F(ProgramTest, TypingInTheZoomBoxReplacesTheZoomItShows) {
  StartAndShow();
  TForm1& m = Main();
  ShowPicture(m, Plain(40, 30));
  m.Label2Click();
  ASSERT_EQ(m.SkinEdit1.Text(), "100");
  // The keys go through the control itself, so its selection matters: the first digit has to
  // replace the 100. Merely added to it, the digits would make a number beyond 1000, and the entry
  // would be refused.
  for (char key : {'2', '5', '\r'}) m.SkinEdit1.KeyPress(key);
  EXPECT_EQ(m.Zoom(), 25);
  EXPECT_FALSE(m.SkinEdit1.Visible());
}

TEST_F(ProgramTest, APanGlidesOnAtEightyFivePercentPerTickUntilItStops) {
  StartAndShow();
  TForm1& m = Main();
  ShowPicture(m, Plain(400, 300));
  m.SetZoom(400);
  m.CenterImages();
  const int left1 = m.Image1.Left(), top1 = m.Image1.Top(), left2 = m.Image2.Left();
  // Room for the whole movement, so that no edge stops it early: the drag and the glide cover 10 +
  // 93 = 103 pixels across and 8 + 71 = 79 down.
  ASSERT_LT(left1, -200);
  ASSERT_LT(top1, -100);
  m.Image1.MouseDown(mbLeft, ssLeft, 50, 50);
  EXPECT_TRUE(m.Panning);
  m.Image1.MouseMove(ssLeft, 60, 58);
  EXPECT_EQ(m.Image1.Left(), left1 + 10);
  EXPECT_EQ(m.Image2.Left(), left2 + 10) << "both panes pan together";
  m.Image1.MouseUp(mbLeft, 0, 60, 58);
  EXPECT_FALSE(m.Panning);
  EXPECT_EQ(m.AccelTimer.Interval(), 100);
  // Speed 2 x (10, 8) = (20, 16), falling by 15 % a tick, truncated.
  const int stepsX[] = {20, 17, 14, 11, 9, 7, 5, 4, 3, 2, 1};
  const int stepsY[] = {16, 13, 11, 9, 7, 5, 4, 3, 2, 1, 0};
  int x = left1 + 10, y = top1 + 8;
  for (int tick = 0; tick < 11; ++tick) {
    // As long as the timer's interval, so one pass sees one tick.
    desk.App.RunFor(100);
    x += stepsX[tick];
    y += stepsY[tick];
    EXPECT_EQ(m.Image1.Left(), x) << "tick " << tick;
    EXPECT_EQ(m.Image1.Top(), y) << "tick " << tick;
  }
  EXPECT_EQ(m.AccelTimer.Interval(), 0) << "stopped once both speeds fell to 1 or less";
  desk.App.RunFor(500);
  EXPECT_EQ(m.Image1.Left(), x);
}

TEST_F(ProgramTest, AFlickGlidesOnlyWhenBothSpeedsPassThePanesThreshold) {
  StartAndShow();
  TForm1& m = Main();
  ShowPicture(m, Plain(400, 300));
  m.SetZoom(400);
  struct Flick {
    bool resultPane;
    int dx, dy;
    bool glides;
  };
  // A flick's speed is twice its last move, and its sign does not matter: (6, -6) gives 12 on both
  // axes and glides. With (30, 0) one speed is 60 but the other 0, which is not enough on either
  // pane.
  const Flick flicks[] = {
      {false, 30, 0, false},                        // purely horizontal
      {true, 30, 0, false},  {false, 5, 5, false},  // 10 each: the source pane needs more than 10
      {true, 4, 4, true},                           // 8 each: the result pane needs more than 7
      {false, 6, -6, true},
  };
  for (const Flick& f : flicks) {
    // Clears what the previous flick left: a running timer would read as a glide below, and a
    // shifted picture would start from another place.
    m.AccelTimer.SetInterval(0);
    m.CenterImages();
    TImage& pane = f.resultPane ? m.Image2 : m.Image1;
    pane.MouseDown(mbLeft, ssLeft, 100, 100);
    pane.MouseMove(ssLeft, 100 + f.dx, 100 + f.dy);
    pane.MouseUp(mbLeft, 0, 100 + f.dx, 100 + f.dy);
    EXPECT_EQ(m.AccelTimer.Interval() == 100, f.glides) << f.dx << "," << f.dy << " result " << f.resultPane;
  }
}

TEST_F(ProgramTest, SplitBarDragAndDoubleClickMoveAndRecentreIt) {
  StartAndShow();
  TForm1& m = Main();
  m.SetClientWidth(972);
  m.FormResize();
  const int barLeft = m.ResizeImage.Left();
  desk.App.Screen().LeftButtonDown = true;
  m.ResizeImage.MouseMove(ssLeft, -30, 100);
  desk.App.Screen().LeftButtonDown = false;
  m.ResizeImage.MouseUp(mbLeft, 0, -30, 100);
  // The pointer's x is relative to the bar, so it stands at 482 - 30 = 452, and the offset is its
  // distance left of the centre: 486 - 452 = 34. The bar is then laid out 4 left of the pointer,
  // at 448.
  EXPECT_EQ(m.SplitOffset, 486 - barLeft + 30);
  EXPECT_EQ(m.ResizeImage.Left(), 448);
  m.ResizeImage.DblClick();
  // A value no layout would keep, left by the double-click as a marker for the release that
  // follows it. That release centres the bar; worked out from its position, x = 3, the offset
  // would be 486 - 485 = 1.
  EXPECT_EQ(m.SplitOffset, 10000);
  m.ResizeImage.MouseUp(mbLeft, 0, 3, 100);
  EXPECT_EQ(m.SplitOffset, 0);
  EXPECT_EQ(m.ResizeImage.Left(), 482);
}

TEST_F(ProgramTest, ArrowKeysThrowTheSplitBarAndGuideLinesLeaveWithTheNextPaint) {
  StartAndShow();
  TForm1& m = Main();
  m.SetClientWidth(972);
  m.FormResize();
  const auto keyUp = [&](TKey key) { m.KeyUp(key, 0); };
  keyUp(VK_RIGHT);
  // The same limit that the layout applies, 476 either way, so the pane on that side keeps a few
  // pixels and the bar can still be grasped.
  EXPECT_EQ(m.SplitOffset, 10 - 486);
  keyUp(VK_LEFT);
  EXPECT_EQ(m.SplitOffset, 486 - 10);
  EXPECT_EQ(m.ScrollBox1.Width(), 3);
  keyUp(VK_UP);
  EXPECT_EQ(m.SplitOffset, 0);
  // Moves the bar off centre first, or the check on the down key would pass without the key doing
  // anything.
  keyUp(VK_RIGHT);
  keyUp(VK_DOWN);
  EXPECT_EQ(m.SplitOffset, 0);
  // A guide line drawn outside a paint is gone after the next one.
  m.PaintBox2.Repaint();
  // A copy, because the guide line is drawn on the surface itself and there would be nothing left
  // to compare with.
  const TBitmap clean = m.PaintBox2.Surface();
  desk.App.Screen().LeftButtonDown = true;
  m.ResizeImage.MouseMove(ssLeft, 20, 5);
  desk.App.Screen().LeftButtonDown = false;
  EXPECT_FALSE(m.PaintBox2.Surface().SamePixels(clean));
  m.PaintBox2.Repaint();
  EXPECT_TRUE(m.PaintBox2.Surface().SamePixels(clean));
}

TEST_F(ProgramTest, PanesPaintTheStyleBackgroundAndAShadowOutsideThePicture) {
  StartAndShow();
  TForm1& m = Main();
  // One colour byte, the middle of three, is enough to judge brightness here.
  const auto grey = [&](int x, int y) { return m.PaintBox2.Surface().ScanLine(y)[x * 3 + 1]; };
  for (int height : {300, 150, 34}) {
    ShowPicture(m, Plain(120, height, clWhite));
    m.PaintBox2.Repaint();
    const int l = m.Image2.Left(), t = m.Image2.Top();
    // r and b are the first column and row beyond the picture, where the shadow is darkest. The
    // point 12 further out must be more than 8 levels brighter, so a flat background fails.
    const int r = l + m.Image2.Width(), b = t + m.Image2.Height();
    // Darker just under and right of the picture than further away.
    EXPECT_LT(grey((l + r) / 2, b) + 8, grey((l + r) / 2, b + 12)) << height;
    EXPECT_LT(grey(r, (t + b) / 2) + 8, grey(r + 12, (t + b) / 2)) << height;
  }
  // Passing only the right edge, the picture still casts its bottom shadow.
  ShowPicture(m, Plain(400, 100, clWhite));
  const int w = m.PaintBox2.Width();
  // 50 columns of the picture are in view and the other 350 lie past the pane's edge. Row 110 is
  // the first below it, and x = w - 10 is under the visible part.
  m.Image2.SetBounds(w - 50, 10, 400, 100);
  m.PaintBox2.Repaint();
  EXPECT_LT(grey(w - 10, 110) + 8, grey(w - 10, 122));
  // The light style paints its own background.
  m.PaintBox2.Repaint();
  // A point near the corner, clear of the picture and its shadow, so it shows the bare background
  // of the style in use.
  const int dark = grey(5, 5);
  m.Slate1.Execute();
  m.PaintBox2.Repaint();
  EXPECT_GT(grey(5, 5), dark + 100);
}
