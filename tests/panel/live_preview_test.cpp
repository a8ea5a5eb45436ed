// The effect panel's live preview: every effect rendered into the pane from
// the window at the pan offset, the window's size and clamps, panning and
// zooming with their timer intervals, the display below 100 %, and the
// guards that refuse a preview.
#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/artwork.h"
#include "imaging/filters.h"
#include "imaging/local_contrast.h"
#include "imaging/resample.h"
#include "platform/core/random.h"
#include "tests/app/app_fixture.h"
#include "tests/support/scratch.h"

namespace {

// A part of a photograph larger than the window at 100 %, so the window
// pans on both axes.
TBitmap PreviewPhoto() {
  TBitmap photo = LoadPhoto("coffee.png");
  TBitmap part(300, 260);
  part.Canvas().CopyRect(Rect(0, 0, 300, 260), photo.Canvas(), Bounds(150, 80, 300, 260));
  return part;
}

// The side x side window at (x, y), white beyond the picture.
TBitmap Window(const TBitmap& picture, int x, int y, int side) {
  return MakeBitmap(side, side, [&](int i, int j) {
    const int px = x + i, py = y + j;
    return px < picture.Width() && py < picture.Height() ? PixelAt(picture, px, py) : clWhite;
  });
}

struct PreviewTest : ProgramTest {
  TBitmap photo = PreviewPhoto();

  void SetUp() override {
    StartOn(photo);
    User([&] { Panel().Show(); });
    desk.App.RunFor(600);  // the showing's own preview
  }
  // Arms the timer as a change does and lets it fire.
  void RunPreview() {
    desk.App.RunUntilIdle();
    Panel().Timer1.SetInterval(100);
    desk.App.RunFor(100);
  }
  TBitmap& Pane() { return Panel().Image2.Picture(); }
  // Whether the pane's inside (within the two outlines) equals `expected`'s.
  bool InsideMatches(const TBitmap& expected, int margin = 2) {
    for (int y = margin; y < 200 - margin; ++y)
      for (int x = margin; x < 200 - margin; ++x)
        if (PixelAt(Pane(), x, y) != PixelAt(expected, x, y)) {
          ADD_FAILURE() << "first difference at (" << x << ", " << y << ")";
          return false;
        }
    return true;
  }
  // The effect's preview chain on its own, on a plain context set as the
  // panel stands.
  TBitmap ChainAlone(int effect, const TBitmap& crop) {
    const EffectDescriptor& e = EffectByNumber(effect);
    BasicRenderContext ref;
    ChooseEffect(ref, e);
    for (int s = 0; s < 5; ++s) ref.sliders[s] = Panel().Slider(s).Position();
    ref.panelVisible = true;
    ref.busy = e.PreviewExtras.SetsBusy;
    ref.softenEdges = Panel().CheckBox2.Checked();
    ref.paperTexture = Panel().CheckBox3.Checked();
    ref.textureStrengthIndex = Panel().ComboBox2.ItemIndex();
    SelectPaperTexture(ref.Artworks(), Panel().UpDown1.Position());
    ref.source = Main().SourcePicture();
    ref.result = Main().ResultPicture();
    ref.SetAverageColour(Ctx().AverageRed(), Ctx().AverageGreen(), Ctx().AverageBlue());
    TBitmap c(crop);
    TBitmap p = e.PreviewExtras.StartsFromResult
                    ? Window(Main().ResultPicture(), Panel().PreviewPanX, Panel().PreviewPanY, crop.Width())
                    : TBitmap(crop.Width(), crop.Height());
    RandSeed = 11;
    e.Preview(ref, c, p);
    return p;
  }
};

}  // namespace

TEST_F(PreviewTest, EveryEffectRendersTheWindowAtThePanOffsetIntoThePane) {
  TForm4& panel = Panel();
  User([&] {
    panel.CheckBox2.SetChecked(true);
    panel.CheckBox3.SetChecked(true);
  });
  // The merge blends into a result of the source's size.
  TBitmap other(300, 260);
  other.Canvas().CopyRect(Rect(0, 0, 300, 260), LoadPhoto("chelsea.png").Canvas(), Bounds(100, 50, 300, 260));
  Main().Image2.SetPicture(other);
  for (int effect = 0; effect < EffectCount(); ++effect) {
    SCOPED_TRACE("effect " + std::to_string(effect));
    User([&] { Choose(effect); });
    panel.PreviewPanX = 70;
    panel.PreviewPanY = 45;
    RandSeed = 11;
    RunPreview();
    EXPECT_EQ(panel.RenderingEffect, 0);
    EXPECT_FALSE(Flags().Busy);
    EXPECT_EQ(panel.CurrentEffect, effect);
    const TBitmap crop = Window(photo, 70, 45, 200);
    TBitmap expected = ChainAlone(effect, crop);
    // Effect 0 is shown softened, which reaches one pixel further in.
    int margin = 2;
    if (effect == 0) {
      SoftenBitmap(expected);
      margin = 3;
    }
    EXPECT_TRUE(InsideMatches(expected, margin));
    EXPECT_EQ(PixelAt(Pane(), 0, 0), clBlack);
    EXPECT_EQ(PixelAt(Pane(), 198, 100), clBlack);
    EXPECT_EQ(PixelAt(Pane(), 100, 199), clBlack);
  }
}

TEST_F(PreviewTest, DraggingPansAtThePreviewsScaleWithinThePicture) {
  TForm4& panel = Panel();
  // The photograph is 300 x 260; the slider position is 125 minus the zoom.
  const struct {
    int position;
    int panX, panY;
    TPoint from, to;
    int endX, endY, side;
  } cases[] = {
      {25, 0, 0, {100, 100}, {50, 70}, 50, 30, 200},    // the picture follows the pointer
      {25, 50, 30, {100, 100}, {0, 0}, 100, 60, 200},   // no further than the far edges
      {25, 50, 30, {0, 0}, {100, 100}, 0, 0, 200},      // nor beyond the near ones
      {26, 0, 0, {100, 100}, {90, 90}, 10, 10, 202},    // 99 %: 20000 div 99
      {50, 20, 20, {100, 100}, {93, 107}, 29, 0, 266},  // 75 %: -7 x 100 div 75 cut toward zero; 266 > 260
      {50, 0, 0, {100, 100}, {0, 0}, 34, 0, 266},
      {75, 0, 0, {100, 100}, {0, 0}, 0, 0, 400},  // a picture narrower than the window stays at 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position) + " to (" + std::to_string(c.to.X) + ", " +
                 std::to_string(c.to.Y) + ")");
    panel.TrackBar6.SetPosition(c.position);
    panel.PreviewPanX = c.panX;
    panel.PreviewPanY = c.panY;
    panel.Image2MouseDown(c.from.X, c.from.Y);
    EXPECT_TRUE(Ctx().StopRequested());
    EXPECT_FALSE(panel.Timer1.Enabled());
    panel.Image2MouseMove(c.to.X, c.to.Y);
    EXPECT_EQ(panel.PreviewPanX, c.endX);
    EXPECT_EQ(panel.PreviewPanY, c.endY);
    EXPECT_EQ(panel.PreviewWindowWidth, c.side);
    panel.Image2MouseUp();
    EXPECT_TRUE(panel.Timer1.Enabled());
    // The raw window shows at once, stretched into the pane.
    TBitmap raw(200, 200);
    raw.Canvas().StretchDraw(Rect(1, 1, 199, 199), Window(photo, c.endX, c.endY, c.side));
    EXPECT_TRUE(InsideMatches(raw));
    desk.App.RunUntilIdle();
  }
}

TEST_F(PreviewTest, PanAndZoomPostponeThePreviewUpToTheirCaps) {
  TForm4& panel = Panel();
  desk.App.RunUntilIdle();
  ASSERT_EQ(panel.Timer1.Interval(), 0);
  // A click without a move stops the rendering and leaves the interval.
  panel.Image2MouseDown(100, 100);
  panel.Image2MouseUp();
  EXPECT_TRUE(Ctx().StopRequested());
  EXPECT_TRUE(panel.Timer1.Enabled());
  EXPECT_EQ(panel.Timer1.Interval(), 0);
  // Each move adds 100 up to 500; the release brings a longer wait to 700.
  panel.Image2MouseDown(100, 100);
  const int expected[] = {100, 200, 300, 400, 500, 500};
  for (int i = 0; i < 6; ++i) {
    panel.Image2MouseMove(100 - i, 100);
    EXPECT_EQ(panel.Timer1.Interval(), expected[i]) << "move " << i;
  }
  panel.Timer1.SetInterval(1500);
  panel.Image2MouseUp();
  EXPECT_EQ(panel.Timer1.Interval(), 700);
  // A zoom step: one pan step (+100, at most 500), then +100, at most 700.
  panel.Timer1.SetInterval(0);
  panel.PreviewPanX = 50;
  panel.PreviewPanY = 30;
  const int hints = desk.App.HintsActivated();
  panel.TrackBar6.SetPosition(50);
  EXPECT_EQ(panel.PreviewZoom, 75);
  EXPECT_EQ(panel.TrackBar6.Hint(), "75%");
  EXPECT_EQ(desk.App.HintsActivated(), hints + 1);
  EXPECT_EQ(panel.Timer1.Interval(), 200);
  // The window keeps its centre: (200 - 266) div 2 = -33, then the clamp.
  EXPECT_EQ(panel.PreviewPanX, 17);
  EXPECT_EQ(panel.PreviewPanY, 0);
  EXPECT_FALSE(panel.PreviewPanning);
  panel.Timer1.SetInterval(650);
  panel.TrackBar6.SetPosition(25);
  EXPECT_EQ(panel.Timer1.Interval(), 600);
  EXPECT_EQ(panel.PreviewZoom, 100);
  EXPECT_EQ(panel.PreviewPanX, 50);
}

TEST_F(PreviewTest, BelowOneHundredPercentTheWindowIsScaledIntoThePaneAndSharpened) {
  TForm4& panel = Panel();
  User([&] { Choose(NoFilterEffect); });
  for (const int position : {26, 75, 100}) {
    SCOPED_TRACE("position " + std::to_string(position));
    panel.TrackBar6.SetPosition(position);
    panel.PreviewPanX = panel.PreviewPanY = 0;
    RunPreview();
    const int side = 20000 / (125 - position);
    ASSERT_EQ(panel.PreviewBitmap.Width(), side);
    TBitmap expected(200, 200);
    ResampleBilinear15(Window(photo, 0, 0, side), expected);
    SharpenBitmap(expected);
    EXPECT_TRUE(InsideMatches(expected));
  }
}

TEST_F(PreviewTest, TheMergeOfPicturesOfOtherWidthsPreviewsTheOptionsAlone) {
  TForm4& panel = Panel();
  User([&] { Choose(13); });
  Main().Image2.SetPicture(TBitmap(50, 260));
  RunPreview();
  EXPECT_EQ(panel.CurrentEffect, NoFilterEffect);
  EXPECT_EQ(panel.RenderingEffect, 0);
  EXPECT_FALSE(panel.CaptionLabel(0).Visible());
  EXPECT_TRUE(InsideMatches(Window(photo, panel.PreviewPanX, panel.PreviewPanY, 200)));
}

TEST_F(PreviewTest, NoPreviewWhileAGuardHoldsAndTheArmingIsSpent) {
  TForm4& panel = Panel();
  const struct {
    const char* guard;
    std::function<void()> set, clear;
  } cases[] = {
      {"left button down", [&] { desk.App.Screen().LeftButtonDown = true; },
       [&] { desk.App.Screen().LeftButtonDown = false; }},
      {"busy", [&] { Flags().Busy = true; }, [&] { Flags().Busy = false; }},
      {"stop requested", [&] { Flags().StopRequested = true; }, [&] { Flags().StopRequested = false; }},
      {"panel hidden", [&] { panel.Hide(); }, [&] { panel.Show(); }},
      {"another preview", [&] { panel.RenderingEffect = 5; }, [&] { panel.RenderingEffect = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guard);
    desk.App.RunUntilIdle();
    Pane().Fill(clRed);
    panel.Timer1.SetInterval(300);
    c.set();
    panel.Timer1Timer();
    EXPECT_EQ(panel.Timer1.Interval(), 0);
    EXPECT_EQ(PixelAt(Pane(), 100, 100), clRed) << "a preview ran";
    c.clear();
  }
}

TEST_F(PreviewTest, TheTimerFiringInsideARunningPreviewWaitsForItAndThenAsksForAFreshOne) {
  // Effect 0 leaves RenderingEffect 0, so only the panel's own flag keeps a
  // second preview from starting inside the first and replacing its bitmap.
  TForm4& panel = Panel();
  User([&] { Choose(0); });
  int widthSeen = -1;
  desk.App.Post([&] {
    panel.Timer1Timer();
    widthSeen = panel.PreviewBitmap.Width();
  });
  panel.Timer1Timer();
  EXPECT_EQ(widthSeen, 1) << "the inner call went ahead";
  EXPECT_EQ(panel.PreviewBitmap.Width(), 200);
  EXPECT_EQ(panel.Timer1.Interval(), 100);
}

TEST_F(PreviewTest, ANewPictureBringsTheWindowBackToOneHundredPercentAtItsCentre) {
  TForm4& panel = Panel();
  EXPECT_EQ(panel.PreviewPanX, 50);
  EXPECT_EQ(panel.PreviewPanY, 30);
  panel.TrackBar6.SetPosition(75);
  panel.PreviewPanX = panel.PreviewPanY = 0;
  const struct { int w, h, panX, panY; } cases[] = {{1000, 800, 400, 300}, {200, 150, 0, 0}};
  for (const auto& c : cases) {
    const std::string path = ScratchFolder() + "/new_" + std::to_string(c.w) + ".png";
    SavePNG(MakeBitmap(c.w, c.h, [](int x, int y) { return RGB(x % 256, y % 256, 90); }), path);
    User([&] { Main().ImageFileDrop({path}); });
    EXPECT_EQ(panel.TrackBar6.Position(), 25);
    EXPECT_EQ(panel.PreviewZoom, 100);
    EXPECT_EQ(panel.PreviewPanX, c.panX) << c.w << " x " << c.h;
    EXPECT_EQ(panel.PreviewPanY, c.panY) << c.w << " x " << c.h;
  }
}

TEST_F(PreviewTest, ACropToASmallerSourceBringsTheWindowBackOntoThePicture) {
  TForm4& panel = Panel();
  const auto colour = [](int x, int y) { return RGB(x % 256, y % 256, 90); };  // never white
  const std::string path = ScratchFolder() + "/crop.png";
  SavePNG(MakeBitmap(1000, 800, colour), path);
  for (const bool hiddenDuringCrop : {false, true}) {
    SCOPED_TRACE(hiddenDuringCrop ? "panel hidden during the crop" : "panel shown");
    User([&] { Main().ImageFileDrop({path}); });
    User([&] { Choose(NoFilterEffect); });
    ASSERT_EQ(panel.PreviewPanX, 400);
    ASSERT_EQ(panel.PreviewPanY, 300);
    if (hiddenDuringCrop) User([&] { panel.Close(); });
    Main().SetZoom(100);
    User([&] { Main().CropStart(); });
    desk.Fakes.Dialogs.Answers = {IDOK};
    // Picture pixels 10..309 x 10..209: 300 x 200.
    Main().Image1.MouseDown(mbLeft, ssLeft, 10, 10);
    Main().Image1.MouseMove(ssLeft, 309, 209);
    Main().Image1.MouseUp(mbLeft, 0, 309, 209);
    ASSERT_EQ(Main().SourcePicture().Width(), 300);
    ASSERT_EQ(Main().SourcePicture().Height(), 200);
    if (hiddenDuringCrop) User([&] { panel.Show(); });
    desk.App.RunFor(600);
    EXPECT_EQ(panel.PreviewPanX, 50) << "centred on the new source";
    EXPECT_EQ(panel.PreviewPanY, 0);
    const TBitmap expected = Window(Main().SourcePicture(), 50, 0, 200);
    EXPECT_EQ(PixelAt(expected, 100, 100), colour(160, 110)) << "the window lies on the picture";
    EXPECT_TRUE(InsideMatches(expected));
  }
}

TEST_F(PreviewTest, AWindowLeftOutsideAShrunkenSourceIsBroughtBackInsideBeforeItIsCut) {
  // A window past the picture's edge (where a command that shrank the
  // source may leave it) is cut from the picture's last columns and rows.
  TForm4& panel = Panel();
  User([&] { Choose(NoFilterEffect); });
  const struct {
    int zoom, panX, panY, wantX, wantY;
  } cases[] = {{100, 250, 240, 100, 60}, {50, 250, 240, 0, 0}, {80, 250, 240, 50, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.zoom));
    panel.PreviewZoom = c.zoom;
    panel.TrackBar6.SetPosition(125 - c.zoom);
    panel.PreviewPanX = c.panX;
    panel.PreviewPanY = c.panY;
    RunPreview();
    EXPECT_EQ(panel.PreviewPanX, c.wantX);
    EXPECT_EQ(panel.PreviewPanY, c.wantY);
  }
}

TEST_F(PreviewTest, PictureCommandsReArmThePreviewAndKeepItsZoom) {
  // Invert and automatic contrast change the colours alone: the window
  // stays where it is. Undo and redo may bring back another picture: the
  // window is centred on it, at the same zoom.
  TForm4& panel = Panel();
  const struct {
    const char* command;
    void (TForm1::*run)();
    int panX, panY, interval;
  } cases[] = {
      {"invert", &TForm1::Invert1Execute, 60, 30, 500},
      {"automatic contrast", &TForm1::Automaticcontrast1Click, 60, 30, 100},
      {"undo", &TForm1::Annuler1Click, 50, 30, 500},
      {"redo", &TForm1::Rtablir1Click, 50, 30, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    desk.App.RunFor(1000);
    User([&] { panel.TrackBar6.SetPosition(35); });  // 90 %
    desk.App.RunFor(1000);
    panel.PreviewPanX = 60;
    panel.PreviewPanY = 30;
    User([&] { (Main().*c.run)(); });
    EXPECT_EQ(panel.PreviewZoom, 90);
    EXPECT_EQ(panel.TrackBar6.Position(), 35);
    EXPECT_EQ(panel.PreviewPanX, c.panX);
    EXPECT_EQ(panel.PreviewPanY, c.panY);
    EXPECT_EQ(panel.Timer1.Interval(), c.interval);
  }
}
