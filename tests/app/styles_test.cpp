// The visual styles: the three commands, their pictures and check marks,
// and the Insert key's cycle.
#include "app/styles.h"
#include "imaging/window_artwork.h"

#include "tests/app/app_fixture.h"

namespace {

// Checks that each visual style brings its own arrow, reflections, check mark, bar colour and
// toolbar pictures, and that the Insert key steps through the styles. ShownPictures gathers the
// visibility of all these arrows and reflections into a Shown, in style order, so a test can
// demand that one style's pictures are visible and the others hidden. The commands run inside User
// after the window has been shown, while the initial look is checked right after Start, before the
// first idle moment. The last test needs no window and asks the style table directly.
struct Shown {
  bool arrows[3];
  bool reflections[6];
};

// The order here is what gives the indexes their meaning: arrow 0 is Image5, arrow 1 is Image3 and
// arrow 2 is Image9, and each has two reflections in a row.
Shown ShownPictures(TForm1& main, TForm4& panel) {
  return {{panel.Image5.Visible(), panel.Image3.Visible(), panel.Image9.Visible()},
          {main.Reflection1.Visible(), main.reflection2.Visible(), main.Reflection3.Visible(),
           main.Reflection4.Visible(), main.Reflection5.Visible(), main.Reflection6.Visible()}};
}

}  // namespace

TEST_F(ProgramTest, EachStyleCommandShowsItsOwnPicturesAndCheckMark) {
  StartAndShow();
  const struct {
    // Pointers to members let one loop run all three commands on the same main window, so each
    // style is also tested as a change from the one before.
    TAction TForm1::*command;
    int number;
    const char* name;
    int picture;  // index of its arrow; its reflections are 2i and 2i + 1
  } cases[] = {{&TForm1::Carbon1, 1, "Charcoal Dark Slate", 0},
               {&TForm1::Slate1, 2, "Emerald Light Slate", 1},
               {&TForm1::Obsidian1, 3, "Obsidian", 2}};
  for (const auto& c : cases) {
    // The panel is shown first, otherwise finding it hidden afterwards would say nothing about the
    // command.
    Panel().Show();
    User([&] { (Main().*c.command).Execute(); });
    EXPECT_EQ(Main().SkinNumber, c.number);
    EXPECT_EQ(desk.Fakes.Styles.Applied.back(), c.name);
    EXPECT_FALSE(Panel().Visible()) << c.name << ": the panel stays hidden until shown again";
    const Shown shown = ShownPictures(Main(), Panel());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown.arrows[i], i == c.picture) << c.name << " arrow " << i;
    // Integer division pairs the reflections: for picture 1 only indexes 2 and 3 give 1, so just
    // those two may be visible.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shown.reflections[i], i / 2 == c.picture) << c.name << " reflection " << i;
    EXPECT_EQ(Main().Carbon1.Checked, c.number == 1);
    EXPECT_EQ(Main().Slate1.Checked, c.number == 2);
    EXPECT_EQ(Main().Obsidian1.Checked, c.number == 3);
    // The split bar between the panes takes the style's colour at once.
    TBitmap& bar = Main().ResizeImage.Picture();
    ASSERT_FALSE(bar.Empty());
    // The middle of the bar is read, after making sure that the picture is not empty.
    EXPECT_EQ(bar.Canvas().Pixel(bar.Width() / 2, bar.Height() / 2), Main().StyleWindowColour()) << c.name;
    // The toolbar's icons and highlight suit its colour: dark glyphs on the
    // light style's pale toolbar, pale ones on the dark styles'.
    const bool light = c.number == 2;
    const TBitmap icons = LoadWindowArt(light ? WindowArt::ToolbarIconsLight : WindowArt::ToolbarIcons);
    // Cells are counted from 0, so icon10 takes cell 9. The off state of icon5 comes from cell 17
    // of the same strip.
    EXPECT_TRUE(Main().icon10.Picture().SamePixels(ToolbarIconCell(icons, 9))) << c.name;
    EXPECT_TRUE(Main().icon5off.Picture().SamePixels(ToolbarIconCell(icons, 17))) << c.name;
    EXPECT_TRUE(Main().highlight.Picture().SamePixels(
        LoadWindowArt(light ? WindowArt::ToolbarHighlightLight : WindowArt::ToolbarHighlight)))
        << c.name;
    // These two windows must still stay on top after the change of style.
    EXPECT_EQ(program->FindForm("6")->FormStyle(), fsStayOnTop);
    EXPECT_EQ(program->FindForm("14")->FormStyle(), fsStayOnTop);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProgramTest, TheWindowsStartWithTheFirstStylesPicturesAndItsPicturesAreLoaded) {
  // Without the first idle moment the windows still show the first style's pictures; a completed
  // start-up ends on Obsidian instead.
  Start();
  const Shown shown = ShownPictures(Main(), Panel());
  EXPECT_TRUE(shown.arrows[0] && !shown.arrows[1] && !shown.arrows[2]);
  EXPECT_TRUE(shown.reflections[0] && shown.reflections[1] && !shown.reflections[2] && !shown.reflections[5]);
  EXPECT_EQ(Panel().Image9.Left(), 431);
  EXPECT_EQ(Panel().Image9.Picture().Width(), 17);
  EXPECT_EQ(Panel().Image9.Picture().Height(), 19);
  EXPECT_EQ(Main().Reflection5.Picture().Width(), 530);
  EXPECT_EQ(Main().Reflection6.Picture().Height(), 34);
  // The effect list already wears the first style's colours.
  EXPECT_EQ(Panel().ListBox1.Color(), RGB(35, 35, 35));
  EXPECT_EQ(ListPaletteOf(Main().AppliedStyleName()).Text, clSilver);
  // The pictures differ from style to style.
  EXPECT_FALSE(Panel().Image5.Picture().SamePixels(Panel().Image3.Picture()));
  EXPECT_FALSE(Main().Reflection1.Picture().SamePixels(Main().Reflection5.Picture()));
}

TEST_F(ProgramTest, InsertCyclesCharcoalObsidianSlate) {
  StartAndShow();
  // Start-up leaves Obsidian active, so the cycle is first put at Charcoal to have a known
  // beginning.
  User([&] { Main().Carbon1Click(); });
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    User([&] { Main().KeyDown(VK_INSERT, {}); });
    seen.push_back(Main().SkinNumber);
  }
  // From 1 the key goes to 3, then 2, then back to 1, so the third press also proves that the
  // cycle closes.
  EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(desk.Fakes.Styles.Applied.back(), "Charcoal Dark Slate");
}

TEST_F(ProgramTest, AStyleThatCannotBeSetIsReportedAndTheRestStillChanges) {
  StartAndShow();
  // Makes the fake style service refuse this one name, while the others can still be applied.
  desk.Fakes.Styles.Missing = {"Emerald Light Slate"};
  User([&] { Main().Slate1Click(); });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Style 'Emerald Light Slate' not found"}));
  // The number, the check mark and the arrow follow the chosen command even though the style
  // itself could not be applied.
  EXPECT_EQ(Main().SkinNumber, 2);
  EXPECT_TRUE(Main().Slate1.Checked);
  EXPECT_TRUE(Panel().Image3.Visible());
}

TEST(StyleByNumber, OutOfRangeGivesTheDefaultStyle) {
  EXPECT_STREQ(StyleByNumber(1).Name, "Charcoal Dark Slate");
  EXPECT_STREQ(StyleByNumber(2).Name, "Emerald Light Slate");
  // 3 is Obsidian's own number; 0, 4 and -1 lie outside 1 to 3 on either side and fall back to it.
  for (int n : {3, 0, 4, -1}) EXPECT_STREQ(StyleByNumber(n).Name, "Obsidian") << n;
}
