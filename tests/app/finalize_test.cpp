// The finishing pass: a stopped run wound down, a finished one cropped,
// framed and captioned, in that order, for every frame type.
#include "tests/app/app_fixture.h"

#include "imaging/frames.h"
#include "imaging/progress.h"
#include "panel/dialogs.h"
#include "panel/frames_dialog.h"

namespace {

constexpr TColor Fill = RGB(20, 40, 60);
constexpr TColor Line = RGB(250, 10, 10);

struct FinalizeTest : ProgramTest {
  TForm5& Frames() { return program->Form5(); }

  // A run of "Frame, texture and text only" on `picture` with the frame
  // settings given; the result is the picture itself before the pass.
  void SetFrame(bool add, int type, int margin) {
    Panel().CheckBox1.SetChecked(add);
    Panel().FrameFillColour = Fill;
    Panel().FrameLineColour = Line;
    Main().FrameType = type;
    Frames().UpDown1.SetPosition(margin);
  }
  void Draw() {
    Choose(14);
    User([&] { Panel().SpeedButton1Click(); });
    desk.App.RunFor(400);
    ASSERT_EQ(Main().Timer1.Interval(), 0) << "the run did not start";
  }
  const TBitmap& Result() { return Main().Image2.Picture(); }
};

TBitmap Photo(int w, int h) { return PhotoPart(w, h, 180, 90); }

}  // namespace

TEST_F(FinalizeTest, AFinishedRunIsCroppedFramedAndCaptionedInThatOrder) {
  const TBitmap photo = Photo(31, 21);
  StartOn(photo);
  SetFrame(true, SimpleFrame, 10);
  Panel().CheckBox4.SetChecked(true);
  Frames().ComboBox1.SetItemIndex(TriptychFrame);  // stale until the dialog's activation

  std::vector<std::string> steps;
  const TNotifyEvent activate = Frames().OnActivate;
  Frames().OnActivate = [&] {
    steps.push_back("frames dialog " + std::to_string(Result().Width()));
    activate();
  };
  TForm9& text = program->Form9();
  text.OnClose = [&](TCloseAction&) {
    steps.push_back("caption " + std::to_string(Result().Width()) + (program->Run.Busy ? " busy" : "") +
                    (Main().ReshowPanelPending ? " reshow" : "") + (desk.App.TopMostsNormalized() ? " lowered" : ""));
  };
  Draw();
  // The dialog was brought up to date unseen before the crop; the caption
  // came on the framed picture with the top-most windows still lowered.
  EXPECT_EQ(steps, (std::vector<std::string>{"frames dialog 31", "caption 41 reshow lowered"}));
  EXPECT_EQ(Frames().ComboBox1.ItemIndex(), SimpleFrame);
  EXPECT_FALSE(Frames().Visible());
  EXPECT_EQ(Frames().AlphaBlendValue(), 255);
  EXPECT_FALSE(desk.App.TopMostsNormalized());
  EXPECT_EQ(Main().ResultWidth, 41);
  EXPECT_EQ(Main().ResultHeight, 31);
}

TEST_F(FinalizeTest, AStoppedRunKeepsItsPartialResultWithoutFrameOrCaption) {
  const TBitmap photo = Photo(31, 21);
  StartOn(photo);
  SetFrame(true, LinedFrame, 10);
  Panel().CheckBox4.SetChecked(true);
  bool captioned = false, refreshed = false;
  program->Form9().OnClose = [&](TCloseAction&) { captioned = true; };
  const TNotifyEvent activate = Frames().OnActivate;
  Frames().OnActivate = [&] {
    refreshed = true;
    activate();
  };
  // A partial result larger than the source, as the turned sketches leave.
  const TBitmap partial = Photo(40, 30);
  TForm1& main = Main();
  main.Image2.SetPicture(partial);
  program->Run.Busy = true;
  main.ResultWidth = 40;
  ShowProgress(Ctx(), 0, 100, 1, 1);
  Ctx().SetStopRequested(true);
  main.Finalize();
  EXPECT_TRUE(refreshed);
  EXPECT_TRUE(Result().SamePixels(partial)) << "uncropped and unframed";
  EXPECT_EQ(main.ResultWidth, 31);
  EXPECT_EQ(main.ResultHeight, 21);
  EXPECT_FALSE(captioned);
  EXPECT_FALSE(program->Run.Busy);
  EXPECT_FALSE(main.ProgressBar1.Visible());
  EXPECT_TRUE(main.ActionMainMenuBar1.Visible());
  EXPECT_FALSE(main.ReshowPanelPending);
  EXPECT_FALSE(desk.App.TopMostsNormalized());
}

TEST_F(FinalizeTest, WithoutAFrameTheResultIsOnlyCroppedToTheSourceSizeAtItsCentre) {
  const TBitmap photo = Photo(31, 21);
  StartOn(photo);
  SetFrame(false, RealisticFrame, 150);
  const TBitmap bigger = Photo(40, 30);
  Main().Image2.SetPicture(bigger);
  program->Run.Busy = true;
  Main().Finalize();
  ASSERT_EQ(Result().Width(), 31);
  ASSERT_EQ(Result().Height(), 21);
  // 40 div 2 - 31 div 2 = 5, 30 div 2 - 21 div 2 = 5: the block is not
  // stretched though both sides are odd.
  EXPECT_EQ(PixelAt(Result(), 0, 0), PixelAt(bigger, 5, 5));
  EXPECT_EQ(PixelAt(Result(), 30, 20), PixelAt(bigger, 35, 25));
}

TEST_F(FinalizeTest, MarginFramesPadTheEdgesCoverTheOuterRingsAndLineTheBorder) {
  struct Case {
    int type, w, h, margin;
  };
  const Case cases[] = {
      {SimpleFrame, 31, 21, 10}, {SimpleFrame, 7, 5, 3}, {SimpleFrame, 9, 6, 0}, {LinedFrame, 31, 21, 20},
      {LinedFrame, 8, 7, 4},     {LinedFrame, 7, 5, 5},  {LinedFrame, 6, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.w << " x " << c.h << ", margin " << c.margin);
    const TBitmap photo = Photo(c.w, c.h);
    StartOn(photo);
    SetFrame(true, c.type, c.margin);
    Draw();
    const int h = c.margin / 2;
    ASSERT_EQ(Result().Width(), c.w + c.margin);
    ASSERT_EQ(Result().Height(), c.h + c.margin);
    EXPECT_EQ(Main().ResultWidth, c.w + c.margin);
    if (c.margin == 0) {
      EXPECT_TRUE(Result().SamePixels(photo)) << "no border, no cover, no line";
      continue;
    }
    const int g = (c.margin - 5) / 2;
    const bool lined = c.type == LinedFrame && g >= 0;
    const int right = Result().Width() - 1, bottom = Result().Height() - 1;
    auto expected = [&](int x, int y) {
      if (lined && ((x == g || x == right - g) && y >= g && y <= bottom - g)) return Line;
      if (lined && ((y == g || y == bottom - g) && x >= g && x <= right - g)) return Line;
      // The border and the two covered rings, counted from the canvas's
      // edge less h on the far sides (one ring of the picture there when
      // the margin is odd).
      const int px = x - h, py = y - h;
      if (px < 2 || py < 2 || x >= right - h - 1 || y >= bottom - h - 1) return Fill;
      return PixelAt(photo, px, py);
    };
    for (int y = 0; y < Result().Height(); ++y)
      for (int x = 0; x < Result().Width(); ++x) ASSERT_EQ(PixelAt(Result(), x, y), expected(x, y)) << x << "," << y;
  }
}

TEST_F(FinalizeTest, PictureFramesTriptychAndBrushstrokesOnSmallAndOddSizes) {
  struct Case {
    int type, w, h, margin;
  };
  const Case cases[] = {
      {RealisticFrame, 31, 21, 10}, {RealisticFrame, 7, 9, 0},   {RealisticFrame, 2, 1, 0},
      {ColouredFrame, 13, 9, 4},    {ColouredFrame, 5, 8, 1},    {TriptychFrame, 31, 21, 10},
      {TriptychFrame, 7, 5, 0},     {TriptychFrame, 2, 2, 0},    {BrushstrokeFrame, 31, 21, 24},
      {BrushstrokeFrame, 7, 5, 0},  {BrushstrokeFrame, 9, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.w << " x " << c.h << ", margin " << c.margin);
    const TBitmap photo = Photo(c.w, c.h);
    StartOn(photo);
    SetFrame(true, c.type, c.margin);
    Frames().UpDown2.SetPosition(7);
    Frames().UpDown3.SetPosition(3);
    Frames().UpDown5.SetPosition(4);
    Frames().TrackBar1.SetPosition(-40);
    Draw();
    const int pw = c.w + c.margin, ph = c.h + c.margin;
    TBitmap expected;
    switch (c.type) {
      case RealisticFrame:
      case ColouredFrame: {
        // The same picture framed by the routine alone, for its size.
        TBitmap padded(pw, ph);
        const FrameTint tint = Frames().Tint();
        SetIntoFrame(padded, program->Artwork().Get(c.type == RealisticFrame ? Artwork::Frame7 : Artwork::Frame8),
                     c.type == ColouredFrame ? &tint : nullptr);
        expected = padded;
        break;
      }
      case TriptychFrame: expected = TBitmap(std::max(1, c.w + 8 + c.margin - 1), c.h + c.margin); break;
      default: expected = TBitmap(pw, ph);
    }
    EXPECT_EQ(Result().Width(), expected.Width());
    EXPECT_EQ(Result().Height(), expected.Height());
    EXPECT_EQ(Main().ResultWidth, Result().Width());
    EXPECT_EQ(Main().ResultHeight, Result().Height());
    EXPECT_FALSE(program->Run.Finalizing);
    EXPECT_FALSE(Main().Image6.Visible());
    EXPECT_FALSE(Main().Image7.Visible());
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(FinalizeTest, BrushstrokesPaintTheBordersAndLeaveTheMiddle) {
  const TBitmap photo = Photo(60, 50);
  StartOn(photo);
  SetFrame(true, BrushstrokeFrame, 20);
  bool coveredWhilePainting = false;
  desk.Pump.OnDispatch = [&] {
    if (program->Run.Finalizing && Main().Image7.Visible() && Main().Image6.Visible()) coveredWhilePainting = true;
    return false;
  };
  Draw();
  EXPECT_TRUE(coveredWhilePainting);
  ASSERT_EQ(Result().Width(), 80);
  // Band 20: strokes to 11 from each edge, faded by 30; the middle stays.
  for (int y = 32; y < 48; ++y)
    for (int x = 32; x < 48; ++x) ASSERT_EQ(PixelAt(Result(), x, y), PixelAt(photo, x - 10, y - 10)) << x << "," << y;
  // Where the top band fades into the picture, strokes in the picture's
  // colours take the place of the plain fill colour.
  int painted = 0;
  for (int y = 12; y < 20; ++y)
    for (int x = 12; x < 68; ++x) {
      const int d = y - 10;
      const TColor p = PixelAt(photo, x - 10, y - 10);
      auto mix = [&](int a, int b) { return (5 * d * a + (100 - 5 * d) * b) / 100; };
      const TColor plain = RGB(mix(GetRValue(p), GetRValue(Fill)), mix(GetGValue(p), GetGValue(Fill)),
                               mix(GetBValue(p), GetBValue(Fill)));
      painted += PixelAt(Result(), x, y) != plain;
    }
  EXPECT_GT(painted, 100) << "of 448";
}

TEST_F(FinalizeTest, PictureFramesDarkenThePicturesTopAndLeftEdges) {
  const TBitmap photo = MakeBitmap(40, 30, [](int, int) { return RGB(200, 200, 200); });
  StartOn(photo);
  SetFrame(true, RealisticFrame, 0);
  Frames().UpDown2.SetPosition(1);
  Draw();
  // Shaded before and after the crop: 80 and 80 again at the top edge,
  // then set into the frame at its opening.
  TBitmap expected = photo;
  ShadeInnerEdges(expected);
  ShadeInnerEdges(expected);
  SetIntoFrame(expected, program->Artwork().Get(Artwork::Frame1));
  EXPECT_TRUE(Result().SamePixels(expected));
}
