// The control models' semantics that the forms rely on.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/services.h"
#include "platform/ui/testing.h"

namespace {

// desk is declared before form, so the desktop exists when the form is built and is still there
// when the form is destroyed.
struct Controls : ::testing::Test {
  TestDesktop desk;
  TForm form{"Form"};
};

}  // namespace

TEST_F(Controls, ChangeEventsByCode) {
  int trackChanges = 0, comboChanges = 0, listClicks = 0, editChanges = 0, boxClicks = 0, scrollChanges = 0;
  TTrackBar track(&form, "TrackBar1");
  TComboBox combo(&form, "ComboBox1");
  TListBox list(&form, "ListBox1");
  TEdit edit(&form, "Edit1");
  TCheckBox box(&form, "CheckBox1");
  TScrollBar scroll(&form, "ScrollBar1");
  track.OnChange = [&] { ++trackChanges; };
  combo.OnChange = [&] { ++comboChanges; };
  list.OnClick = [&] { ++listClicks; };
  edit.OnChange = [&] { ++editChanges; };
  box.OnClick = [&] { ++boxClicks; };
  scroll.OnChange = [&] { ++scrollChanges; };
  combo.SetItems({"64", "128", "256"});
  list.SetItems({"a", "b"});

  // The track bar, edit and check box report a change made by code, but a second, equal call adds
  // nothing. The combo box and the list box stay silent when code picks their item.
  track.SetPosition(5);
  track.SetPosition(5);
  combo.SetItemIndex(2);
  list.SetItemIndex(1);
  edit.SetText("x");
  edit.SetText("x");
  box.SetChecked(true);
  box.SetChecked(true);
  scroll.SetPosition(40);

  EXPECT_EQ(trackChanges, 1);
  EXPECT_EQ(comboChanges, 0);
  EXPECT_EQ(listClicks, 0);
  EXPECT_EQ(editChanges, 1);
  EXPECT_EQ(boxClicks, 1);
  EXPECT_EQ(scrollChanges, 1);

  // The user's choices fire them.
  combo.Select(0);
  list.Select(0);
  // Code has already checked the box, so this click unchecks it and brings its count to 2.
  box.Click();
  EXPECT_EQ(comboChanges, 1);
  EXPECT_EQ(listClicks, 1);
  EXPECT_EQ(boxClicks, 2);
  EXPECT_FALSE(box.Checked());
}

TEST_F(Controls, TrackBarClampsAndANarrowedRangeMovesThePosition) {
  TTrackBar track(&form, "TrackBar2");
  track.SetRange(0, 255);
  std::vector<int> seen;
  track.OnChange = [&] { seen.push_back(track.Position()); };
  // 300 is clamped to 255, the first value seen. Narrowing the range to 1..10 moves 255 to 10 and
  // fires OnChange, and -4 stops at 1. The wider range 0..360 still holds 1, so it adds no event.
  track.SetPosition(300);
  EXPECT_EQ(track.Position(), 255);
  track.SetRange(1, 10);
  EXPECT_EQ(track.Position(), 10);
  track.SetPosition(-4);
  EXPECT_EQ(track.Position(), 1);
  track.SetRange(0, 360);
  EXPECT_EQ(track.Position(), 1);
  EXPECT_EQ(seen, (std::vector<int>{255, 10, 1}));
}

TEST_F(Controls, UpDownWritesItsEditAndClampsWithoutClicking) {
  TEdit edit(&form, "Edit");
  TUpDown updown(&form, "UpDown1");
  updown.SetRange(0, 9);
  updown.SetAssociate(&edit);
  int clicks = 0;
  updown.OnClick = [&](TUDBtnType) { ++clicks; };
  // 12 is clamped to 9 before it is written to the edit, so the two agree. Setting the position
  // from code is not a click.
  updown.SetPosition(12);
  EXPECT_EQ(updown.Position(), 9);
  EXPECT_EQ(edit.Text(), "9");
  EXPECT_EQ(clicks, 0);
  // A press of btPrev steps down by one, from 9 to 8, and does count as a click.
  updown.ClickButton(btPrev);
  EXPECT_EQ(updown.Position(), 8);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, ASelectedTextIsReplacedByWhatIsTypedNext) {
  TEdit edit(&form, "Edit");
  // before runs between the selection and the key press, so a row can disturb the selection first.
  struct Case {
    const char* what;
    std::function<void()> before;
    char key;
    std::string want;
  };
  const Case cases[] = {
      {"a character replaces it", [] {}, '7', "7"},
      {"a backspace empties it", [] {}, '\b', ""},
      {"a new text ends the selection", [&] { edit.SetText("12"); }, '7', "127"},
  };
  for (const Case& c : cases) {
    edit.SetText("100");
    edit.SelectAll();
    // In the third row the text becomes "12" after SelectAll. The selection must go with the old
    // text, so '7' is appended and gives "127", not "7".
    c.before();
    edit.KeyPress(c.key);
    EXPECT_EQ(edit.Text(), c.want) << c.what;
    EXPECT_FALSE(edit.AllSelected()) << c.what;
    // A second key proves that the selection is gone: "7" becomes "71" instead of being replaced
    // by "1".
    edit.KeyPress('1');
    EXPECT_EQ(edit.Text(), c.want + "1") << c.what << ": the next key appends";
  }
}

TEST_F(Controls, RadioButtonsClearTheirSiblings) {
  TRadioButton a(&form, "A"), b(&form, "B");
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  a.SetChecked(true);
  // Checking b from code fires its OnClick once and unchecks a, since both have the same parent.
  b.SetChecked(true);
  EXPECT_FALSE(a.Checked());
  EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, ImageAutoSizeFollowsThePictureAndKeepsItsSizeWhenTurnedOff) {
  TImage image(&form, "Image1");
  image.SetBounds(0, 0, 57, 64);
  image.SetPicture(TBitmap(30, 20));
  // AutoSize is off so far, so a picture 30 wide leaves the image at 57.
  EXPECT_EQ(image.Width(), 57);
  image.SetAutoSize(true);
  EXPECT_EQ(image.Width(), 30);
  EXPECT_EQ(image.Height(), 20);
  // The bitmap is resized through the reference, with no call on the image itself, yet Width has
  // to report 40.
  image.Picture().SetSize(40, 25);  // drawn on directly
  EXPECT_EQ(image.Width(), 40);
  // While AutoSize is on the picture decides the size, so a width set by hand has no effect.
  image.SetWidth(100);
  EXPECT_EQ(image.Width(), 40);
  // Turning AutoSize off keeps the current 40 rather than going back to 57. From here on SetWidth
  // works again.
  image.SetAutoSize(false);
  EXPECT_EQ(image.Width(), 40);
  image.SetWidth(100);
  EXPECT_EQ(image.Width(), 100);
}

TEST_F(Controls, ProgressBarKeepsItsPositionInRange) {
  TProgressBar bar(&form, "ProgressBar1");
  bar.SetMax(100);
  bar.SetPosition(140);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(-3);
  EXPECT_EQ(bar.Position(), 0);
}

TEST_F(Controls, AlignedChildrenShareTheClientArea) {
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  TPanel top(&form, "Top"), bottom(&form, "Bottom"), client(&form, "Client");
  // right belongs to bottom, not to the form, so it follows the form's width through bottom's.
  TLabel right(&bottom, "Right");
  top.SetHeight(30);
  bottom.SetHeight(20);
  top.SetAlign(alTop);
  bottom.SetAlign(alBottom);
  client.SetAlign(alClient);
  right.SetAlign(alRight);
  // The client panel gets what the others leave: 200 - 30 - 20 = 150 rows, starting at row 30.
  EXPECT_EQ(top.BoundsRect(), Bounds(0, 0, 300, 30));
  EXPECT_EQ(bottom.BoundsRect(), Bounds(0, 180, 300, 20));
  EXPECT_EQ(client.BoundsRect(), Bounds(0, 30, 300, 150));
  EXPECT_EQ(right.Left() + right.Width(), 300);
  // A hidden control gives up its space, so the client panel moves to row 0 and grows to 200 - 20
  // = 180.
  top.Hide();
  EXPECT_EQ(client.BoundsRect(), Bounds(0, 0, 300, 180));
  form.SetClientWidth(400);
  EXPECT_EQ(client.Width(), 400);
  EXPECT_EQ(right.Left() + right.Width(), 400);
}

TEST_F(Controls, RightAlignedLabelKeepsItsRightEdge) {
  TLabel label(&form, "Label3");
  label.SetAlignment(taRightJustify);
  label.SetCaption("0%");
  // This puts the right edge at 200. The new caption may change the width, so Left has to move to
  // hold that edge.
  label.SetLeft(200 - label.Width());
  const int right = label.Left() + label.Width();
  label.SetCaption("100%");
  EXPECT_EQ(label.Left() + label.Width(), right);
  EXPECT_GT(label.Width(), 0);
}

TEST_F(Controls, InvalidatedPaintBoxesPaintWhenTheLoopRuns) {
  TPaintBox box(&form, "PaintBox1");
  box.SetBounds(0, 0, 8, 6);
  box.OnPaint = [&] { box.Canvas().Bitmap().Fill(clRed); };
  box.Invalidate();
  box.Invalidate();
  // Invalidate just marks the box. The two calls are merged into one paint, done when messages are
  // processed.
  EXPECT_EQ(box.PaintCount(), 0);
  desk.App.ProcessMessages();
  EXPECT_EQ(box.PaintCount(), 1);
  // This is the last pixel of the 8 x 6 surface, row 5 and column 7 at 3 bytes a pixel, so the
  // fill must have reached the far corner.
  const uint8_t* px = box.Surface().ScanLine(5) + 7 * 3;
  EXPECT_EQ(RGB(px[2], px[1], px[0]), clRed);
  // Repaint paints at once, without waiting for the loop.
  box.Repaint();
  EXPECT_EQ(box.PaintCount(), 2);
}

TEST_F(Controls, MenuItemsRunTheirActions) {
  TAction action("Cancel");
  action.Caption = "Interrupt process (ESC)";
  int runs = 0;
  action.OnExecute = [&] { ++runs; };
  TMainMenu menu("MainMenu2");
  TMenuItem& item = menu.Items.Add("Canceloperation1", "", &action);
  EXPECT_EQ(item.Caption(), "Interrupt process (ESC)");
  item.Click();
  // The item asks its action at each click, so disabling the action later is enough to stop it.
  action.Enabled = false;
  item.Click();
  EXPECT_EQ(runs, 1);
}

TEST_F(Controls, ADraggedTrackBarReportsItsReleaseEvenWhenThePositionStays) {
  TTrackBar track(&form, "TrackBar1");
  track.SetRange(0, 255);
  int changes = 0;
  track.OnChange = [&] { ++changes; };
  // Scrolled stands for the user's drag. The second call repeats 40 and still fires, unlike
  // SetPosition, which ignores an equal value.
  track.Scrolled(40);
  track.Scrolled(40);
  EXPECT_EQ(track.Position(), 40);
  EXPECT_EQ(changes, 2);
}

TEST(HttpAddressAllowed, OnlyWebAddressesWithAHost) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://example.com/a.jpg", true}, {"HTTPS://example.com/", true},
      {"ftp://example.com/a.jpg", false}, {"file:///etc/passwd", false},
      {"http:///etc/passwd", false},      {"https:", false},
      {"javascript:alert(1)", false},     {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HttpAddressAllowed(c.url), c.allowed) << c.url;
}

// The Open dialog is given the last file chosen, folder included, and the
// last folder: it must open in that folder, not in a path made of both.
TEST(FileDialogStartPath, AFileNameWithItsFolderIsNotJoinedToTheInitialFolder) {
  // A name that carries its folder is used as it is, and a bare name is joined to the folder.
  // "/tmp/pics/" and "a.bmp" still meet in a single slash.
  const struct {
    const char* dir;
    const char* name;
    const char* start;
  } cases[] = {
      {"/tmp/pics", "/tmp/pics/a.bmp", "/tmp/pics/a.bmp"}, {"/tmp/pics", "a.bmp", "/tmp/pics/a.bmp"},
      {"/tmp/pics/", "a.bmp", "/tmp/pics/a.bmp"},          {"/tmp/pics", "", "/tmp/pics"},
      {"", "samples/cat.png", "samples/cat.png"},          {"", "", ""},
  };
  for (const auto& c : cases) {
    FileDialogOptions options;
    options.InitialDir = c.dir;
    options.FileName = c.name;
    EXPECT_EQ(FileDialogStartPath(options), c.start) << c.dir << " + " << c.name;
  }
}
