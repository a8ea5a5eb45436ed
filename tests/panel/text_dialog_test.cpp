// The text dialog: the presets, the caption drawn and taken off again, OK,
// the position boxes, the drag on the result pane, and the caption lifted
// before a command replaces the result.
#include "panel/text_dialog.h"

#include "imaging/resample.h"
#include "imaging/tone.h"
#include "tests/app/app_fixture.h"

namespace {

struct TextDialogTest : ProgramTest {
  TForm9& Text() { return program->Form9(); }
  TBitmap& Result() { return Main().Image2.Picture(); }
  TCanvas& ResultCanvas() { return Result().Canvas(); }
  // The caption's measures, as the dialog takes them.
  int TW() { return CaptionExtent(ResultCanvas(), Text().Edit1.Text()).cx; }
  int TH() { return CaptionExtent(ResultCanvas(), Text().Edit1.Text()).cy; }
  void Open() {
    User([&] { Main().AjouterTexte1.Execute(); });
  }
  // A plain result the size of a framed picture: a 1000 x 800 source in a
  // frame of 150 on every side.
  void FramedResult() {
    TBitmap framed(1300, 1100);
    framed.Fill(0x406080);
    Main().Image2.SetPicture(std::move(framed));
    Main().SourceWidth = 1000;
    Main().SourceHeight = 800;
    Main().ResultWidth = 1300;
    Main().ResultHeight = 1100;
    Panel().CheckBox1.SetChecked(true);
  }
  int X() { return Text().ScrollBar1.Position(); }
  int Y() { return Text().ScrollBar2.Position(); }
};

// A result picture of two halves, so that the caption is seen on both.
TBitmap TwoTone(int w, int h) {
  TBitmap b(w, h);
  b.Fill(0x30A050);
  b.Canvas().Brush.Color = 0xC0C0F0;
  b.Canvas().FillRect(Rect(0, h / 2, w, h));
  return b;
}

}  // namespace

TEST(WriteAntiAlias, SmoothsTheTextAndTouchesOnlyItsBox) {
  TBitmap picture(120, 40);
  picture.Fill(clWhite);
  TCanvas& canvas = picture.Canvas();
  canvas.Font.Size = 14;
  canvas.Font.Color = clBlack;
  const TBitmap before = picture;
  WriteAntiAlias(canvas, 10, 5, "Hi ");
  const TSize extent = CaptionExtent(canvas, "Hi ");
  const int w = extent.cx + 10, h = extent.cy;
  bool dark = false, grey = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const TColor c = PixelAt(picture, x, y);
      if (x < 10 || y < 5 || x >= 10 + w || y >= 5 + h) {
        ASSERT_EQ(c, PixelAt(before, x, y)) << x << "," << y;
        continue;
      }
      const int r = GetRValue(c);
      dark |= r < 40;
      grey |= r > 60 && r < 200;
    }
  EXPECT_TRUE(dark) << "the letters";
  EXPECT_TRUE(grey) << "their smoothed edges";
}

TEST(CaptionExtent, MeasuresTheCaptionAsItIsWrittenAtEveryLength) {
  // Captions ending in the same word: when the measure is the width
  // written, the ink of each ends as far before the measure's end as the
  // shortest one's does, whatever comes before. Laid out at one size and
  // written at twice it, letters round their advances differently and the
  // two drift apart with the length.
  for (const int style : {0, int{fsBold}}) {
    const std::string text = "Summer";
    constexpr int kUnset = INT_MIN;
    int gapOfShortest = kUnset;
    for (const int words : {0, 3, 10, 40, 120}) {
      std::string caption;
      for (int i = 0; i < words; ++i) caption += "Summer 1969, ";
      caption += text;
      TBitmap picture(1, 1);
      TFont font;
      font.Name = "Tahoma";
      font.Size = 12;
      font.Style = style;
      font.Color = clBlack;
      picture.Canvas().Font = font;
      const TSize extent = CaptionExtent(picture.Canvas(), caption);
      picture.SetSize(extent.cx + 40, extent.cy + 10);
      picture.Fill(clWhite);
      constexpr int x = 10;
      WriteAntiAlias(picture.Canvas(), x, 5, caption);
      int inkEnd = 0;
      for (int py = 0; py < picture.Height(); ++py)
        for (int px = 0; px < picture.Width(); ++px)
          if (GetRValue(PixelAt(picture, px, py)) < 250) inkEnd = std::max(inkEnd, px + 1);
      // The letters start a pixel before the box.
      const int gap = x - 1 + extent.cx - inkEnd;
      if (gapOfShortest == kUnset) gapOfShortest = gap;
      EXPECT_NEAR(gap, gapOfShortest, 1) << caption.size() << " characters, style " << style;
    }
  }
}

TEST_F(TextDialogTest, ACaptionOfAnyLengthIsMeasuredAndDrawnOnlyOnThePicture) {
  // Captions far wider than the picture, up to one whose measure times 150
  // leaves the int range: the bars' reach, the presets, and the caption
  // drawn and taken off stay whole, and only the picture's pixels are kept.
  StartOn(TwoTone(300, 120));
  const TBitmap before = Result();
  Open();
  TForm9& t = Text();
  const struct {
    int size;
    size_t length;
    char letter;
    int preset;  // bottom right shows the caption's end, centre its middle
  } cases[] = {{12, 2000, 'W', 9}, {12, 900000, 'W', 9}, {1000, 2000, 'H', 5}, {1000, 900000, 'H', 5}};
  for (const auto& c : cases) {
    t.FontDialog1.Font.Size = c.size;
    t.Edit1.SetText(std::string(c.length, c.letter));
    t.ComboBox1.Select(c.preset);
    const int tw = TW();
    const std::string what = std::to_string(c.length) + " at " + std::to_string(c.size);
    ASSERT_GT(tw, 300) << what;
    EXPECT_EQ(t.ScrollBar1.Min(), static_cast<int>(int64_t{tw} * -150 / 100)) << what;
    EXPECT_EQ(X(), c.preset == 9 ? 300 - 3 - tw : (300 - tw) / 2) << what;
    EXPECT_LE(t.TextBacking.Width(), 300) << what;
    EXPECT_LE(t.TextBacking.Height(), 120) << what;
    EXPECT_FALSE(Result().SamePixels(before)) << what << ": the caption shows";
  }
  t.Button3.Click();
  EXPECT_TRUE(Result().SamePixels(before));
}

TEST_F(TextDialogTest, PresetsPlaceTheCaptionInsideTheFrame) {
  StartOn(SmallPhoto());
  FramedResult();
  Open();
  TForm9& t = Text();
  struct Case {
    int preset;
    int style;
    // Expected positions, from the text's measures.
    std::function<int(TextDialogTest&)> x, y;
  };
  const int W = 1300, H = 1100;
  auto italicWidth = [](TextDialogTest& f) { return CaptionExtent(f.ResultCanvas(), f.Text().Edit1.Text() + " ").cx; };
  const Case cases[] = {
      {1, 0, [](auto&) { return 153; }, [](auto&) { return 153; }},
      {2, 0, [&](auto& f) { return (W - f.TW()) / 2; }, [](auto&) { return 153; }},
      {3, 0, [&](auto& f) { return W - 153 - f.TW(); }, [](auto&) { return 153; }},
      {5, 0, [&](auto& f) { return (W - f.TW()) / 2; }, [&](auto& f) { return (H - f.TH()) / 2; }},
      {7, 0, [](auto&) { return 153; }, [&](auto& f) { return H - 150 + 3 - f.TH(); }},
      {9, 0, [&](auto& f) { return W - 153 - f.TW(); }, [&](auto& f) { return H - 150 + 3 - f.TH(); }},
      // Exactly italic: the right-hand presets measure one more space.
      {9, fsItalic, [&](auto& f) { return W - 153 - italicWidth(f); }, [&](auto& f) { return H - 150 + 3 - f.TH(); }},
      {6, fsItalic, [&](auto& f) { return W - 153 - italicWidth(f); }, [&](auto& f) { return (H - f.TH()) / 2; }},
      {6, fsBold | fsItalic, [&](auto& f) { return W - 153 - f.TW(); }, [&](auto& f) { return (H - f.TH()) / 2; }},
  };
  for (const Case& c : cases) {
    t.FontDialog1.Font.Style = c.style;
    t.ComboBox1.Select(c.preset);
    t.CheckBox1.SetChecked(!t.CheckBox1.Checked());  // a redraw with the new style
    EXPECT_EQ(X(), c.x(*this)) << "preset " << c.preset << " style " << c.style;
    EXPECT_EQ(Y(), c.y(*this)) << "preset " << c.preset << " style " << c.style;
    EXPECT_EQ(t.Edit2.Text(), std::to_string(X()));
    EXPECT_EQ(t.TextPreset, c.preset);
  }
  // Top left: the caption's box starts one pixel left of and five above it.
  t.FontDialog1.Font.Style = 0;
  t.ComboBox1.Select(1);
  EXPECT_EQ(t.TextLeft, 152);
  EXPECT_EQ(t.TextTop, 148);
}

TEST_F(TextDialogTest, WithoutAFrameThePresetsUseThePictureEdges) {
  StartOn(TwoTone(300, 200));
  Open();
  Text().ComboBox1.Select(9);
  EXPECT_EQ(X(), 300 - 3 - TW());
  EXPECT_EQ(Y(), 200 + 3 - TH());
  Text().ComboBox1.Select(1);
  EXPECT_EQ(X(), 3);
  EXPECT_EQ(Y(), 3);
}

TEST_F(TextDialogTest, CaptionsReadRightToLeftKeepThePresetsMargins) {
  // The caption's letters start and end where the presets measure them, a
  // right-to-left one as much as any: its space for an overhang lies on the
  // right too, not between the edge and its first letters.
  const struct {
    const char* text;
    int preset;
    bool fromLeft;  // the preset's edge: left, else right
  } cases[] = {
      {"Hello", 7, true},
      {"Hello", 9, false},
      {"\u0645\u0631\u062D\u0628\u0627", 7, true},
      {"\u0645\u0631\u062D\u0628\u0627", 9, false},
      {"\u05E9\u05DC\u05D5\u05DD 2024", 9, false},
  };
  constexpr TColor kBackdrop = 0x406080;
  TBitmap plain(300, 200);
  plain.Fill(kBackdrop);
  StartOn(plain);
  Open();
  TForm9& t = Text();
  t.CheckBox1.SetChecked(false);
  t.FontDialog1.Font.Size = 28;
  for (const auto& k : cases) {
    t.Edit1.SetText(k.text);
    t.ComboBox1.Select(k.preset);
    int left = 300, right = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        if (PixelAt(Result(), x, y) != kBackdrop) left = std::min(left, x), right = std::max(right, x + 1);
    ASSERT_LT(left, right) << k.text;
    if (k.fromLeft) {
      EXPECT_GE(left, 3 - 1) << k.text;
      EXPECT_LE(left, 3 + 3) << k.text;
    } else {
      // The letters end two pixels before the box the preset ends 3 pixels
      // in (they start one before the box, which starts one before X),
      // less their own side bearing; a space between them and the edge
      // would take eight.
      EXPECT_LE(right, 300 - 3 + 1) << k.text;
      EXPECT_GE(right, 300 - 3 - 6) << k.text;
    }
  }
}

TEST_F(TextDialogTest, CancelLeavesTheResultExactlyAsItWas) {
  StartOn(TwoTone(240, 120));
  const TBitmap before = Result();
  Open();
  TForm9& t = Text();
  ASSERT_TRUE(t.Visible());
  ASSERT_TRUE(t.TextDrawn);
  EXPECT_FALSE(Result().SamePixels(before)) << "the caption shows while the dialog is open";
  // Every kind of change, the caption partly beyond the edges too.
  t.Edit1.SetText("Another caption");
  desk.Fakes.Dialogs.ColorAnswers.push_back(0x20E0F0);
  t.BitBtn2.Click();
  t.CheckBox1.SetChecked(false);
  t.ScrollBar1.SetPosition(-20);
  t.ScrollBar2.SetPosition(110);
  t.CheckBox1.SetChecked(true);
  t.ComboBox1.Select(5);
  EXPECT_FALSE(Result().SamePixels(before));
  t.Button3.Click();
  EXPECT_FALSE(t.Visible());
  EXPECT_FALSE(t.TextDrawn);
  EXPECT_TRUE(Result().SamePixels(before));
}

TEST_F(TextDialogTest, OkDrawsTheCaptionForGoodWithOneHistoryEntry) {
  StartOn(TwoTone(240, 120));
  const TBitmap before = Result();
  const size_t entries = Main().ResultShots.size();
  Open();
  const TBitmap shown = Result();
  User([&] { Text().Button1.Click(); });
  EXPECT_FALSE(Text().Visible());
  EXPECT_TRUE(Result().SamePixels(shown)) << "the caption as it was previewed";
  EXPECT_FALSE(Result().SamePixels(before));
  EXPECT_EQ(Main().ResultShots.size(), entries + 1);
  // Opened again, the dialog draws a new caption over the one drawn for
  // good; cancelled, it leaves that one in place, even when the picture's
  // size (and so the bars' range) changed meanwhile.
  Main().ResultWidth = 100;
  Open();
  Text().Button3.Click();
  EXPECT_TRUE(Result().SamePixels(shown));
}

// The caption box has the focus with its text selected whenever the dialog
// opens, so what the user types replaces the caption ("Hello" typed into
// the caret before "Artimorphica" gave "HelloArtimorphica").
TEST_F(TextDialogTest, TypingWhenTheDialogOpensReplacesTheCaption) {
  StartOn(TwoTone(240, 120));
  TForm9& t = Text();
  const struct {
    const char* how;
    std::function<void()> open;
  } ways[] = {
      {"the main window's command", [&] { Open(); }},
      {"the panel's button", [&] { User([&] { Panel().Button3.Click(); }); }},
      {"the command again after a cancel",
       [&] {
         Open();
         t.Edit2.SetFocus();
         t.Button3.Click();
         Open();
       }},
  };
  for (const auto& way : ways) {
    way.open();
    ASSERT_TRUE(t.Visible()) << way.how;
    EXPECT_TRUE(t.Edit1.Focused()) << way.how;
    for (char key : std::string("Hello")) t.Edit1.KeyPress(key);
    EXPECT_EQ(t.Edit1.Text(), "Hello") << way.how;
    t.Edit1.SetText("Artimorphica");
    t.Button3.Click();
  }
}

TEST_F(TextDialogTest, PositionBoxesTakeOnlyNumbersInTheBarsRange) {
  StartOn(TwoTone(240, 120));
  Open();
  TForm9& t = Text();
  t.Edit2.SetFocus();
  EXPECT_EQ(t.ComboBox1.ItemIndex(), 0) << "the focus in a box chooses the user's position";
  struct Case {
    const char* typed;
    int x;
    const char* shown;
  };
  const Case cases[] = {{"40", 40, "40"}, {"240", 240, "240"},         {"241", 240, "240"}, {"12a", 240, "240"},
                        {"", 240, ""},    {"99999999999", 240, "240"}, {"7", 7, "7"}};
  for (const Case& c : cases) {
    t.Edit2.SetText(c.typed);
    EXPECT_EQ(X(), c.x) << '"' << c.typed << '"';
    EXPECT_EQ(t.Edit2.Text(), c.shown) << '"' << c.typed << '"';
  }
}

TEST_F(TextDialogTest, TheCaptionDraggedOnTheResultPaneMovesAndLeavesNoTrace) {
  StartOn(TwoTone(300, 160));
  const TBitmap before = Result();
  Main().SetZoom(100);
  Open();
  TForm9& t = Text();
  t.ComboBox1.Select(1);
  ASSERT_EQ(X(), 3);
  // Pressed on the caption, dragged so that its box centres on (200, 100).
  TForm1& main = Main();
  main.Image2MouseDown(mbLeft, ssLeft, t.TextLeft + 2, t.TextTop + 2);
  EXPECT_TRUE(main.DraggingCaption);
  EXPECT_EQ(t.ComboBox1.ItemIndex(), 0);
  EXPECT_EQ(t.TextPreset, 0);
  main.Image2MouseMove(ssLeft, 200, 100);
  main.Image2MouseUp(mbLeft, 0, 200, 100);
  EXPECT_EQ(X(), 200 - TW() / 2);
  EXPECT_EQ(Y(), 100 - TH() / 2);
  EXPECT_EQ(t.Edit2.Text(), std::to_string(X()));
  EXPECT_EQ(t.TextUserX, X());
  // The old place is as it was; the new one holds the caption.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(PixelAt(Result(), x, y), PixelAt(before, x, y)) << x << "," << y;
  EXPECT_FALSE(Result().SamePixels(before));
  // A press beside the caption pans instead.
  main.Image2MouseDown(mbLeft, ssLeft, 5, 150);
  EXPECT_FALSE(main.DraggingCaption);
  main.Image2MouseUp(mbLeft, 0, 5, 150);
  t.Close();
  EXPECT_TRUE(Result().SamePixels(before));
}

TEST_F(TextDialogTest, TheChosenFontReachesTheCaptionAndIsRemembered) {
  StartOn(TwoTone(240, 120));
  Open();
  TForm9& t = Text();
  TFont chosen = t.FontDialog1.Font;
  chosen.Name = "DejaVu Serif";
  chosen.Size = 20;
  chosen.Style = fsBold;
  desk.Fakes.Dialogs.FontAnswers.push_back(chosen);
  t.BitBtn1.Click();
  EXPECT_EQ(ResultCanvas().Font.Name, "DejaVu Serif");
  EXPECT_EQ(ResultCanvas().Font.Size, 20);
  EXPECT_EQ(ResultCanvas().Font.Style, fsBold);
  EXPECT_EQ(t.TextSize, 20);
  // The picker starts from the font it holds; cancelled, nothing changes.
  t.BitBtn1.Click();
  ASSERT_EQ(desk.Fakes.Dialogs.FontDialogs.size(), 2u);
  EXPECT_EQ(desk.Fakes.Dialogs.FontDialogs[1].Name, "DejaVu Serif");
  EXPECT_EQ(ResultCanvas().Font.Name, "DejaVu Serif");
  // The main window's keys were lent to the text box and come back.
  EXPECT_EQ(Main().RotLeft1.ShortCut, 0);
  t.Close();
  EXPECT_EQ(Main().RotLeft1.ShortCut, 'L');
  EXPECT_EQ(Main().Collerpressepapier1.ShortCut, ShortCut('V', ssCtrl));
}

// Commands that replace the result while the dialog is open take the
// caption off first, so neither the caption nor a stale backing reaches the
// new picture.
struct CaptionLiftTest : TextDialogTest {
  // Runs `command` with the caption shown over a result of its own and
  // returns the source and result it had, uncaptioned.
  std::pair<TBitmap, TBitmap> RunWithCaption(const std::function<void(TForm1&)>& command) {
    const TBitmap photo = TwoTone(200, 100);
    StartOn(photo);
    TBitmap result = photo;
    InvertBitmap(result);
    result.Canvas().Brush.Color = 0x2040F0;
    result.Canvas().FillRect(Rect(0, 0, 60, 40));
    Main().Image2.SetPicture(result);
    std::pair<TBitmap, TBitmap> before{Main().Image1.Picture(), Main().Image2.Picture()};
    Open();
    EXPECT_FALSE(Result().SamePixels(before.second)) << "the caption shows";
    User([&] { command(Main()); });
    return before;
  }
};

TEST_F(CaptionLiftTest, Invert) {
  auto [source, result] = RunWithCaption([](TForm1& m) { m.Invert1Execute(); });
  EXPECT_FALSE(Text().Visible());
  InvertBitmap(result);
  EXPECT_TRUE(Result().SamePixels(result));
  // Closing the dialog later writes nothing more.
  Text().Close();
  EXPECT_TRUE(Result().SamePixels(result));
}

TEST_F(CaptionLiftTest, Swap) {
  auto [source, result] = RunWithCaption([](TForm1& m) { m.Swap1Click(); });
  EXPECT_FALSE(Text().Visible());
  EXPECT_TRUE(Result().SamePixels(source));
  EXPECT_TRUE(Main().Image1.Picture().SamePixels(result)) << "the result went to the source pane without caption";
}

TEST_F(TextDialogTest, ResizedPicturesBringTheDialogBackAtTheTopLeft) {
  StartOn(TwoTone(200, 100));
  Open();
  TForm9& t = Text();
  t.ComboBox1.Select(0);
  t.ScrollBar1.SetPosition(150);
  t.ScrollBar2.SetPosition(80);
  User([&] { Main().resizesource(100, 50); });
  EXPECT_TRUE(t.Visible());
  EXPECT_EQ(X(), 0);
  EXPECT_EQ(Y(), 0);
  EXPECT_EQ(t.ScrollBar1.Max(), 100);
  EXPECT_EQ(t.ScrollBar2.Max(), 50);
  // The caption came off before the resampling: cancelled now, the
  // result is the resampled picture alone.
  TBitmap original = TwoTone(200, 100), resampled(100, 50);
  ResampleBilinear16(original, resampled);
  t.Button3.Click();
  EXPECT_TRUE(Result().SamePixels(resampled));
}

TEST_F(CaptionLiftTest, ARunFromThePanel) {
  auto [source, result] = RunWithCaption([](TForm1&) {});
  Choose(14);
  User([&] { Panel().SpeedButton1Click(); });
  desk.App.RunFor(400);
  ASSERT_EQ(Main().Timer1.Interval(), 0) << "the run did not start";
  EXPECT_FALSE(Text().Visible());
  // Effect 14 without its options gives the source back, untouched by the
  // caption that lay on the old result.
  EXPECT_TRUE(Result().SamePixels(source));
  Text().Close();
  EXPECT_TRUE(Result().SamePixels(source));
}
