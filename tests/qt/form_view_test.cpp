// A shown form's window must survive every sync of its model. Qt adds title
// and button hints of its own to a window's flags, and setting flags again
// re-parents the window, which hides it: the main window used to vanish
// while the effect panel was on screen.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/qt_hint_window.h"
#include "platform/qt/qt_services.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/qt_views.h"
#include "platform/ui/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/fakes.h"
#include "platform/ui/forms.h"
#include "platform/ui/testing.h"
#include "platform/ui/text_room.h"
#include "tests/qt/widgets_application.h"

namespace {

struct HideCounter : QObject {
  int hides = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++hides;
    return false;
  }
};

// Counts the restacking requests (raise) a window receives. An endless
// exchange of activations is cut short by keeping further activation news
// from the window, so that it fails the test instead of hanging it.
struct RaiseCounter : QObject {
  int raises = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ZOrderChange) ++raises;
    return event->type() == QEvent::ActivationChange && raises > 20;
  }
};

// The application on the virtual clock, its forms drawn by Qt's views.
struct QtDesk {
  VirtualClock Clock;
  VirtualPump Pump{Clock};
  FakeServices Fakes;
  TApplication App{Clock, &Pump, Fakes.All()};
  QtViewFactory Views{App};
  QtDesk() { App.SetViews(&Views); }
};

// Qt's idea of the active window, set as the window system would set it.
void SetActiveWindow(QWidget* window) {
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(window);
  QT_WARNING_POP
}

// A window of the given client size with no border, at the desktop's corner.
void Borderless(TForm& form, int width, int height) {
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, width, height);
}

// A hint window shows this text.
bool HintShown(const QString& text) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* label = qobject_cast<QLabel*>(w); label && label->isVisible() && label->text() == text) return true;
  return false;
}

}  // namespace

TEST(FormView, SyncsOfAShownFormNeverHideItsWindow) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";

  QtDesk desk;
  QtViewFactory& views = desk.Views;

  struct Case {
    const char* what;
    TFormStyle style;
  };
  for (const Case& c : {Case{"a normal form", fsNormal}, Case{"a form kept on top", fsStayOnTop}}) {
    TForm form(c.what);
    form.SetFormStyle(c.style);
    form.Show();
    QWidget* window = views.WidgetOf(&form);
    ASSERT_NE(window, nullptr) << c.what;
    ASSERT_TRUE(window->isVisible()) << c.what;
    HideCounter counter;
    window->installEventFilter(&counter);
    for (int i = 0; i < 5; ++i) form.SetCaption("caption " + std::to_string(i));
    EXPECT_EQ(counter.hides, 0) << c.what;
    EXPECT_TRUE(window->isVisible()) << c.what;

    // Dropping the stay-on-top wish (as a run and every dialog do for
    // every form) changes the window in place: a re-created window is
    // activated anew by the window manager.
    QWindow* native = window->windowHandle();
    desk.App.NormalizeTopMosts();
    EXPECT_TRUE(window->isVisible()) << c.what;
    EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << c.what;
    desk.App.RestoreTopMosts();
    EXPECT_TRUE(window->isVisible()) << c.what;
    EXPECT_EQ(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), c.style == fsStayOnTop) << c.what;
    EXPECT_EQ(window->windowHandle(), native) << c.what;
    EXPECT_EQ(counter.hides, 0) << c.what;
    window->removeEventFilter(&counter);
    form.Hide();
  }
}

TEST(FormView, AWindowMaximisedOrRestoredByTheWindowSystemTellsItsModel) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  QtViewFactory& views = desk.Views;
  TForm form("window");
  form.SetBounds(100, 80, 500, 400);
  form.Show();
  QWidget* window = views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  // As the window manager does it, outside the model.
  window->showMaximized();
  QApplication::processEvents();
  EXPECT_EQ(form.WindowState(), wsMaximized);
  window->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(form.WindowState(), wsNormal);
  form.Hide();
}

// A window whose border does not size is held to its form's size and has
// no maximise button; a dialog's border has no minimise button either.
// The effect panel and the text dialog could be dragged larger and
// maximised from their title bars, showing a screen of empty grey with
// the controls in a corner and the hidden focus buttons in sight.
TEST(FormView, AWindowWithoutASizingBorderKeepsItsFormsSize) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  QtViewFactory& views = desk.Views;
  const struct {
    const char* what;
    TBorderStyle border;
    bool sized, minimise;
  } cases[] = {
      {"a sizing border", bsSizeable, true, true},
      {"a single border", bsSingle, false, true},
      {"a dialog border", bsDialog, false, false},
      {"a tool border", bsToolWindow, false, false},
  };
  for (const auto& c : cases) {
    TForm form(c.what);
    form.SetBorderStyle(c.border);
    form.SetBounds(100, 80, 500, 400);
    form.MinWidth = 300;
    form.MinHeight = 200;
    form.Show();
    QApplication::processEvents();
    QWidget* window = views.WidgetOf(&form);
    ASSERT_NE(window, nullptr) << c.what;
    const QSize client(form.ClientWidth(), form.ClientHeight());
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint), c.sized) << c.what;
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), c.minimise) << c.what;
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint)) << c.what;
    if (c.sized) {
      EXPECT_EQ(window->minimumSize(), QSize(300 - form.FrameWidth(), 200 - form.FrameHeight())) << c.what;
      EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << c.what;
    } else {
      EXPECT_EQ(window->minimumSize(), client) << c.what;
      EXPECT_EQ(window->maximumSize(), client) << c.what;
      // The form sizes itself, larger and smaller, as the panel's preview
      // does.
      for (const int width : {560, 420}) {
        form.SetClientWidth(width);
        QApplication::processEvents();
        EXPECT_EQ(window->size(), QSize(width, client.height())) << c.what << " " << width;
        EXPECT_EQ(window->maximumSize(), window->size()) << c.what << " " << width;
      }
    }
    // As the window manager does it, outside the model.
    const QSize before = window->size();
    window->showMaximized();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(form.WindowState(), c.sized ? wsMaximized : wsNormal) << c.what;
    if (!c.sized) {
      EXPECT_FALSE(window->isMaximized()) << c.what;
      EXPECT_EQ(window->size(), before) << c.what;
      EXPECT_EQ(QSize(form.ClientWidth(), form.ClientHeight()), before) << c.what;
    }
    window->showNormal();
    QApplication::processEvents();
    form.Hide();
  }
}

// Two windows taking the focus from each other for ever froze the program
// under a window manager: each activation the window system reported was
// answered with another raise and activation request.
TEST(FormView, AnActivationByTheWindowSystemIsNotAnsweredWithAnother) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  QtViewFactory& views = desk.Views;
  TForm main("main"), tool("tool");
  tool.SetFormStyle(fsStayOnTop);
  RaiseCounter mainRaises, toolRaises;
  main.Show();
  views.WidgetOf(&main)->installEventFilter(&mainRaises);
  tool.Show();
  views.WidgetOf(&tool)->installEventFilter(&toolRaises);
  // Each was raised once when shown; the window system's answers to those
  // requests must not bring more.
  QApplication::processEvents();
  EXPECT_LE(mainRaises.raises, 1);
  EXPECT_LE(toolRaises.raises, 1);
  mainRaises.raises = toolRaises.raises = 0;

  for (int round = 0; round < 3; ++round) {
    for (TForm* form : {&main, &tool}) {
      QWidget* window = views.WidgetOf(form);
      window->windowHandle()->requestActivate();  // as the window manager does
      QApplication::processEvents();
      ASSERT_TRUE(window->isActiveWindow()) << form->Name;
      EXPECT_TRUE(form->Active()) << form->Name;
    }
  }
  EXPECT_EQ(mainRaises.raises, 0);
  EXPECT_EQ(toolRaises.raises, 0);

  // The model activating a form still brings it forward, once.
  main.Activate();
  QApplication::processEvents();
  EXPECT_EQ(mainRaises.raises, 1);
  main.Activate();
  main.SetCaption("again");
  QApplication::processEvents();
  EXPECT_EQ(mainRaises.raises, 1);

  views.WidgetOf(&main)->removeEventFilter(&mainRaises);
  views.WidgetOf(&tool)->removeEventFilter(&toolRaises);
  tool.Hide();
  main.Hide();
}

// The effect panel collapses into a borderless thumbnail and gets its
// border back on restore; the frame must come back where it was, and the
// borderless window sit exactly at its model position.
TEST(FormView, AWindowThatLosesAndRegainsItsBorderStaysWhereItsModelSays) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  QtViewFactory& views = desk.Views;
  TForm form("panel");
  form.SetFormStyle(fsStayOnTop);
  form.SetBounds(700, 300, 525, 562);
  form.Show();
  QApplication::processEvents();
  QWidget* window = views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->frameGeometry().topLeft(), QPoint(700, 300));
  // The frame goes and comes in place: a re-created window is activated
  // anew by the window manager.
  QWindow* native = window->windowHandle();

  for (int round = 0; round < 2; ++round) {
    form.SetBorderStyle(bsNone);
    form.SetBounds(11, 112, 80, 80);
    QApplication::processEvents();
    EXPECT_EQ(window->geometry(), QRect(11, 112, 80, 80)) << round;
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::FramelessWindowHint)) << round;
    EXPECT_EQ(window->windowHandle(), native) << round;

    form.SetBorderStyle(bsSingle);
    form.SetBounds(700, 300, 525, 562);
    QApplication::processEvents();
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(700, 300)) << round;
    EXPECT_EQ(window->size(), QSize(form.ClientWidth(), form.ClientHeight())) << round;
    EXPECT_EQ(form.Left(), 700) << round;
    EXPECT_EQ(form.Top(), 300) << round;
  }
  form.Hide();
}

// The effect panel opens its list when its effect box is clicked; an edit
// box never reported a click, so the list opened only from its arrow.
TEST(FormView, AClickInAnEditBoxReachesItsModel) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("form");
  TEdit edit(&form, "edit");
  edit.SetBounds(10, 10, 120, 20);
  int clicks = 0;
  edit.OnClick = [&] { ++clicks; };
  form.Show();
  QWidget* box = desk.Views.WidgetOf(&edit);
  ASSERT_NE(box, nullptr);
  const QPointF inside(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, inside, box->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, inside, box->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(box, &press);
  QApplication::sendEvent(box, &release);
  EXPECT_EQ(clicks, 1);
  form.Hide();
}

// A double-click on a label or a picture is one click and a double-click,
// as the platform's graphic controls give it: the second press counted as
// a click of its own, so a double-click on "Soften edges" ticked the box
// and unticked it again, and one on the home-page link opened two pages.
// Buttons and check boxes still take each press of the pair as a click.
TEST(FormView, ADoubleClickOnALabelOrAPictureClicksOnce) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("form");
  TLabel label(&form, "label");
  label.SetBounds(10, 10, 120, 20);
  label.SetCaption("Soften edges");
  TImage image(&form, "image");
  image.SetBounds(10, 40, 40, 40);
  TButton button(&form, "button");
  button.SetBounds(10, 90, 80, 25);
  TCheckBox box(&form, "box");
  box.SetBounds(10, 120, 80, 20);
  form.Show();
  QApplication::processEvents();
  const struct {
    const char* what;
    TControl& control;
    int clicks;
  } cases[] = {{"a label", label, 1}, {"a picture", image, 1}, {"a button", button, 2}, {"a check box", box, 2}};
  for (const auto& c : cases) {
    int clicks = 0, doubles = 0, downs = 0, ups = 0;
    c.control.OnClick = [&] { ++clicks; };
    c.control.OnDblClick = [&] { ++doubles; };
    c.control.OnMouseDown = [&](TMouseButton, TShiftState, int, int) { ++downs; };
    c.control.OnMouseUp = [&](TMouseButton, TShiftState, int, int) { ++ups; };
    QWidget* widget = desk.Views.WidgetOf(&c.control);
    ASSERT_NE(widget, nullptr) << c.what;
    const QPointF inside(5, 5);
    const QPointF global = widget->mapToGlobal(inside);
    QMouseEvent press(QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent again(QEvent::MouseButtonDblClick, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    for (QMouseEvent* e : {&press, &release, &again, &release}) QApplication::sendEvent(widget, e);
    EXPECT_EQ(clicks, c.clicks) << c.what;
    EXPECT_EQ(doubles, 1) << c.what;
    EXPECT_EQ(downs, 2) << c.what;
    EXPECT_EQ(ups, 2) << c.what;
    // A click after the double-click is one again.
    clicks = 0;
    for (QMouseEvent* e : {&press, &release}) QApplication::sendEvent(widget, e);
    EXPECT_EQ(clicks, 1) << c.what;
  }
  form.Hide();
}

// The split bar's guide line is drawn on a pane's paint box outside its
// paint, under the picture that covers the pane: it must still show, over
// the picture, until the box paints again.
TEST(FormView, DrawingOnAPaintBoxOutsideItsPaintShowsOverTheControlsInFront) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("pane");
  Borderless(form, 60, 40);
  TPaintBox box(&form, "box");
  box.SetBounds(0, 0, 60, 40);
  box.OnPaint = [&] { box.Canvas().FillRect(Rect(0, 0, 60, 40)); };
  box.Canvas().Brush.Color = clWhite;
  TImage picture(&form, "picture");
  picture.SetBounds(10, 5, 40, 30);
  TBitmap red(40, 30);
  red.Fill(clRed);
  picture.SetPicture(red);
  form.Show();
  QWidget* window = desk.Views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  const auto shown = [&](int x, int y) {
    QApplication::processEvents();
    return QColor(window->grab().toImage().pixel(x, y));
  };
  box.Repaint();
  ASSERT_EQ(shown(30, 20), QColor(Qt::red));

  TCanvas& c = box.Canvas();
  c.Pen.Color = clBlack;
  c.MoveTo(30, 0);
  c.LineTo(30, 40);
  EXPECT_EQ(shown(30, 20), QColor(Qt::black)) << "the line over the picture";
  EXPECT_EQ(shown(30, 2), QColor(Qt::black)) << "the line on the box";
  EXPECT_EQ(shown(20, 20), QColor(Qt::red)) << "the picture beside it";

  box.Repaint();
  EXPECT_EQ(shown(30, 20), QColor(Qt::red)) << "the next paint drops the line";
  EXPECT_EQ(shown(30, 2), QColor(Qt::white));
  form.Hide();
}

// A picture pane samples what it shows of its picture at its own scale:
// each pane pixel shows the nearest picture pixel.
TEST(FormView, APictureShowsItsNearestPixelsAtThePanesScale) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("pane");
  Borderless(form, 100, 80);
  form.SetColor(clWhite);
  // Eight colours, four across and two down.
  const TColor colours[2][4] = {{clRed, clLime, clBlue, clYellow},
                                {RGB(255, 0, 255), RGB(0, 255, 255), clBlack, clGray}};
  TBitmap picture(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) picture.Canvas().SetPixel(x, y, colours[y][x]);
  struct Probe {
    int x, y;    // on the form
    int px, py;  // the picture pixel it shows; -1: none
  };
  const struct {
    const char* name;
    bool stretch, center;
    TRect bounds;
    std::vector<Probe> probes;
  } cases[] = {
      {"as it is", false, false, Bounds(10, 10, 40, 30), {{11, 10, 1, 0}, {13, 11, 3, 1}, {15, 15, -1, -1}}},
      {"stretched", true, false, Bounds(0, 0, 40, 20), {{5, 5, 0, 0}, {35, 15, 3, 1}, {15, 5, 1, 0}, {29, 10, 2, 1}}},
      {"shrunk", true, false, Bounds(0, 0, 2, 1), {{0, 0, 1, 1}, {1, 0, 3, 1}}},
      {"centred", false, true, Bounds(0, 0, 20, 10), {{10, 5, 2, 1}, {8, 4, 0, 0}, {2, 2, -1, -1}}},
  };
  for (const auto& c : cases) {
    TImage pane(&form, "picture");
    pane.SetStretch(c.stretch);
    pane.SetCenter(c.center);
    pane.SetBounds(c.bounds.Left, c.bounds.Top, c.bounds.Width(), c.bounds.Height());
    pane.SetPicture(picture);
    form.Show();
    QApplication::processEvents();
    QWidget* window = desk.Views.WidgetOf(&form);
    ASSERT_NE(window, nullptr);
    const QImage shot = window->grab().toImage();
    for (const Probe& p : c.probes) {
      const TColor expected = p.px < 0 ? clWhite : colours[p.py][p.px];
      EXPECT_EQ(QColor(shot.pixel(p.x, p.y)), QColor(GetRValue(expected), GetGValue(expected), GetBValue(expected)))
          << c.name << " at " << p.x << "," << p.y;
    }
    form.Hide();
  }
}

struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A run refreshes its result after every few strokes: the pane paints at
// the pace its own paints allow, and the last refresh is never lost.
TEST(FormView, APictureRefreshedOverAndOverPaintsAtItsPaceAndEndsOnTheLastOne) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("result");
  Borderless(form, 640, 480);
  TImage pane(&form, "picture");
  pane.SetStretch(true);
  pane.SetBounds(0, 0, 640, 480);
  TBitmap picture(1600, 1200);
  picture.Fill(clBlue);
  pane.SetPicture(picture);
  form.Show();
  QApplication::processEvents();
  QWidget* widget = desk.Views.WidgetOf(&pane);
  ASSERT_NE(widget, nullptr);
  PaintCounter counter;
  widget->installEventFilter(&counter);
  constexpr int refreshes = 200;
  for (int i = 0; i < refreshes - 1; ++i) {
    pane.PictureChanged();
    pane.Refresh();
    QApplication::processEvents();
  }
  EXPECT_LT(counter.paints, refreshes / 4);
  // Counted before the last refresh: a paint held back earlier may come in
  // the same pass of the loop as it, and then shows it.
  const int beforeLast = counter.paints;
  pane.Picture().Fill(clRed);
  pane.PictureChanged();
  pane.Refresh();
  QElapsedTimer waited;
  waited.start();
  // A loaded machine makes each paint dear and so the pause after it long.
  while (counter.paints == beforeLast && waited.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_GT(counter.paints, beforeLast) << "the refreshes held back end in one paint";
  EXPECT_EQ(QColor(widget->grab().toImage().pixel(320, 240)), QColor(Qt::red));
  widget->removeEventFilter(&counter);
  form.Hide();
}

// The effect panel's thumbnail is a picture of the panel as it shows.
TEST(FormView, ASnapshotShowsTheFormAsItIsDrawn) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("panel");
  form.SetBounds(0, 0, 90, 70);
  TImage picture(&form, "picture");
  picture.SetBounds(20, 10, 30, 20);
  TBitmap red(30, 20);
  red.Fill(clRed);
  picture.SetPicture(red);
  TBitmap shot;
  EXPECT_FALSE(desk.Views.Snapshot(form, shot)) << "nothing to take before the form shows";
  form.Show();
  QApplication::processEvents();
  ASSERT_TRUE(desk.Views.Snapshot(form, shot));
  EXPECT_EQ(shot.Width(), form.ClientWidth());
  EXPECT_EQ(shot.Height(), form.ClientHeight());
  EXPECT_EQ(shot.Canvas().Pixel(35, 20), clRed);
  EXPECT_NE(shot.Canvas().Pixel(5, 5), clRed);
  form.Hide();
}

// The frames dialog is shown and closed again during every run; its
// window's activation may be reported once it is hidden again.
TEST(FormView, AHiddenFormIsNotMadeActiveByALateActivation) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm main("main"), dialog("dialog");
  main.Show();
  dialog.Show();
  QWidget* dialogWindow = desk.Views.WidgetOf(&dialog);
  dialog.Hide();
  QApplication::processEvents();
  main.Activate();
  QApplication::processEvents();
  ASSERT_TRUE(main.Active());
  // As the window system's late news does it.
  SetActiveWindow(dialogWindow);
  QApplication::processEvents();
  ASSERT_TRUE(dialogWindow->isActiveWindow());
  EXPECT_FALSE(dialog.Active());
  EXPECT_TRUE(main.Active());
  main.Hide();
}

// A form that puts the focus somewhere as it shows (the effect panel on its
// Draw button, the text dialog in its caption box) has it there once the
// window system activates the window. Qt gives an activated window's focus
// back to the widget that had it last, and that widget then became the
// form's active control: the panel came back with its "..." or brush
// button focused, and a space opened that dialog again.
TEST(FormView, AFormShownAgainHasTheFocusWhereItsShowingPutIt) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("panel");
  form.SetBounds(100, 100, 300, 200);
  TButton draw(&form, "draw"), other(&form, "other");
  draw.SetBounds(10, 10, 80, 25);
  other.SetBounds(10, 50, 80, 25);
  TEdit edit(&form, "edit");
  edit.SetBounds(10, 90, 80, 25);
  TWinControl* shownFocus = &draw;
  form.OnShow = [&] { shownFocus->SetFocus(); };
  form.Show();
  QWidget* window = desk.Views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  SetActiveWindow(window);
  QApplication::processEvents();

  const struct {
    const char* what;
    TWinControl* lastUsed;
    TWinControl* shownFocus;
  } cases[] = {
      {"a button clicked before the form hid", &other, &draw},
      {"the box clicked before", &edit, &draw},
      {"a button clicked, the box focused on showing", &other, &edit},
  };
  for (const auto& c : cases) {
    desk.Views.WidgetOf(c.lastUsed)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(form.ActiveControl(), c.lastUsed) << c.what;
    form.Hide();
    SetActiveWindow(nullptr);
    QApplication::processEvents();
    shownFocus = c.shownFocus;
    form.Show();
    SetActiveWindow(window);  // as the window manager does
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), desk.Views.WidgetOf(c.shownFocus)) << c.what;
    EXPECT_EQ(form.ActiveControl(), c.shownFocus) << c.what;
  }
  // The user's own choice of focus still holds when the window comes back.
  desk.Views.WidgetOf(&other)->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  SetActiveWindow(nullptr);
  QApplication::processEvents();
  SetActiveWindow(window);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), desk.Views.WidgetOf(&other));
  EXPECT_EQ(form.ActiveControl(), &other);
  form.Hide();
}

namespace {

// Columns of an item's row that differ from the row's own background,
// from `from` on: the first and the last, or -1, -1.
struct Ink {
  int first = -1, last = -1;
};

Ink InkOf(const QImage& shot, const QRect& row, int from = 0) {
  const QColor ground = shot.pixelColor(row.left() + 1, row.top());
  Ink ink;
  for (int x = std::max(row.left(), from); x <= row.right(); ++x)
    for (int y = row.top(); y <= row.bottom(); ++y) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) + std::abs(c.blue() - ground.blue()) <
          90)
        continue;
      if (ink.first < 0) ink.first = x;
      ink.last = x;
      break;
    }
  return ink;
}

// A window with one menu: an item with its key, then three radio items
// with the same caption, the middle one ticked.
struct MenuWindow {
  TForm form{"window"};
  TActionMainMenuBar bar{&form, "bar"};
  explicit MenuWindow(TBiDiMode mode) {
    form.SetBounds(100, 80, 400, 300);
    form.SetBiDiMode(mode);
    TMenuItem& file = bar.Items.Add("File1", "File");
    file.Add("Open1", "Open").SetShortCut(ShortCut('O', ssCtrl));
    for (const char* name : {"A1", "B1", "C1"}) file.Add(name, "Slate");
    file.Item(2).SetChecked(true);
    bar.ItemsChanged();
    form.Show();
  }
  ~MenuWindow() { form.Hide(); }
  // The menu as it opens on screen.
  QMenu* Open(QtViewFactory& views, QImage& shot) {
    auto* qbar = qobject_cast<QMenuBar*>(views.WidgetOf(&bar));
    if (!qbar || qbar->actions().isEmpty()) return nullptr;
    QMenu* menu = qbar->actions().first()->menu();
    menu->popup(QPoint(150, 150));
    QApplication::processEvents();
    shot = menu->grab().toImage();
    return menu;
  }
};

}  // namespace

// Each style draws menus through its own style sheet; in a right-to-left
// window an item's text stands at the right, mirrored, clear of its key,
// and a ticked radio item's text lines up with the others.
TEST(MenuView, MenusOfBothDirectionsAlignTheirTextsInEveryStyle) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  QtStyles styles(AM_RESOURCE_DIR "/styles");
  for (const char* style : {"Charcoal Dark Slate", "Emerald Light Slate", "Obsidian"}) {
    ASSERT_TRUE(styles.SetStyle(style)) << style;
    MenuWindow ltr(bdLeftToRight), rtl(bdRightToLeft);
    QImage left, right;
    QMenu* l = ltr.Open(desk.Views, left);
    QMenu* r = rtl.Open(desk.Views, right);
    ASSERT_TRUE(l && r) << style;
    ASSERT_EQ(left.width(), right.width()) << style;
    const int w = left.width();
    // The words are drawn alike in both directions, only their places mirror.
    const QRect row = l->actionGeometry(l->actions().at(0));
    const Ink ltrOpen = InkOf(left, row), rtlOpen = InkOf(right, r->actionGeometry(r->actions().at(0)));
    ASSERT_GE(ltrOpen.first, 0) << style;
    EXPECT_NEAR(rtlOpen.last, w - 1 - ltrOpen.first, 2) << style;
    EXPECT_NEAR(rtlOpen.first, w - 1 - ltrOpen.last, 2) << style;

    // Past the tick mark, the three captions begin in the same column.
    std::vector<int> starts;
    for (int i = 1; i <= 3; ++i) starts.push_back(InkOf(left, l->actionGeometry(l->actions().at(i)), 22).first);
    EXPECT_EQ(starts[0], starts[1]) << style;
    EXPECT_EQ(starts[2], starts[1]) << style;
    l->hide();
    r->hide();
  }
  qApp->setStyleSheet({});
}

// The questions ask for an empty title bar; Qt puts the application's name
// in an empty title, so the box must not be left with one.
TEST(MessageBoxView, AQuestionWithoutATitleShowsNoneAndOneWithATitleKeepsIt) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDialogs dialogs;
  for (const std::string caption : {"", "Artimorphica"}) {
    QString shown;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shown = box->windowTitle();
      box->reject();
    });
    EXPECT_EQ(dialogs.MessageBox("Go on?", caption, MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL) << caption;
    if (caption.empty()) {
      EXPECT_FALSE(shown.isEmpty());
      EXPECT_TRUE(shown.trimmed().isEmpty()) << shown.toStdString();
    } else {
      EXPECT_EQ(shown.toStdString(), caption);
    }
  }
}

// A short notice ("File not found") made a box narrower than its title,
// which the window manager then cut short.
TEST(MessageBoxView, ABoxIsWideEnoughForItsTitle) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDialogs dialogs;
  const struct {
    const char* text;
    const char* title;
  } cases[] = {
      {"File not found", "Artimorphica"},
      {"Go on?", "Изменение размера исходного изображения"},
      {"A file with this name already exists. Do you wish to overwrite it?", "Artimorphica"},
  };
  for (const auto& c : cases) {
    int width = 0;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      width = box->width();
      static_cast<QDialog*>(box)->accept();
    });
    dialogs.MessageBox(c.text, c.title, MB_OK);
    EXPECT_GE(width, WidthForTitle(c.title)) << c.text;
  }
}

// A push button shows its caption in its own font, the font of the
// controls beside it: on one line with the style's padding when it fits,
// else with a tight padding, else on two lines; only a caption that fits
// none of these takes a smaller font. The font the view starts from was
// the line height, so fitting captions grew and long ones ("Abbrechen")
// shrank below their neighbours.
TEST(ButtonView, ACaptionKeepsItsButtonsFontWhileItFitsAtAll) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("buttons");
  Borderless(form, 400, 100);
  TButton button(&form, "Button1");
  TLabel label(&form, "Label1");
  label.SetBounds(0, 60, 200, 16);
  label.SetCaption("Abbrechen");
  form.Show();
  const auto* shown = qobject_cast<QPushButton*>(desk.Views.WidgetOf(&button));
  const auto* beside = qobject_cast<QLabel*>(desk.Views.WidgetOf(&label));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(beside, nullptr);
  const int own = QFontInfo(beside->font()).pixelSize();
  const struct {
    const char* caption;
    int width, height;
    bool sameFont, oneLine;
  } cases[] = {
      {"OK", 50, 25, true, true},
      {"Abbrechen", 80, 25, true, true},
      {"Kanselleer", 80, 25, true, true},
      {"...", 30, 21, true, true},
      {"Dateien hinzufügen", 100, 40, true, false},
      {"Dateien hinzufügen", 60, 25, false, false},
      // Back to a short caption after a long one: the same font again.
      {"OK", 80, 25, true, true},
  };
  for (const auto& c : cases) {
    button.SetBounds(0, 0, c.width, c.height);
    button.SetCaption(c.caption);
    EXPECT_EQ(QFontInfo(shown->font()).pixelSize() == own, c.sameFont)
        << c.caption << " in " << c.width << ": " << QFontInfo(shown->font()).pixelSize() << " beside " << own;
    EXPECT_EQ(!shown->text().contains('\n'), c.oneLine) << c.caption << " in " << c.width;
  }
  form.Hide();
}

// A caption in a colour of its own (the batch's dark red "Process") must
// still read on each style's button face: the dark styles' faces are about
// as dark as the red.
TEST(ButtonView, ACaptionOfItsOwnColourReadsOnEveryStylesButton) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  QtStyles styles(AM_RESOURCE_DIR "/styles");
  TForm form("buttons");
  Borderless(form, 200, 60);
  TButton button(&form, "Button5");
  button.SetBounds(10, 10, 100, 30);
  TFont font = button.Font();
  font.Color = 0x000080;
  button.SetFont(font);
  button.SetCaption("Process");
  for (const char* style : {"Charcoal Dark Slate", "Emerald Light Slate", "Obsidian"}) {
    ASSERT_TRUE(styles.SetStyle(style)) << style;
    form.Show();
    QApplication::processEvents();
    auto* shown = qobject_cast<QPushButton*>(desk.Views.WidgetOf(&button));
    ASSERT_NE(shown, nullptr) << style;
    const QImage face = shown->grab().toImage();
    // The face is the colour at the button's middle left, clear of the
    // caption; the caption's ink is the pixel that stands out most from it.
    const QColor ground = face.pixelColor(6, face.height() / 2);
    int contrast = 0;
    for (int y = 0; y < face.height(); ++y)
      for (int x = 8; x < face.width() - 8; ++x)
        contrast = std::max(contrast, std::abs(face.pixelColor(x, y).lightness() - ground.lightness()));
    EXPECT_GE(contrast, 70) << style;
    form.Hide();
  }
  qApp->setStyleSheet({});
}

// The file dialog's tool buttons (back, up, new folder, list and detail
// view) hold only their icons; every style must leave the icons room.
TEST(FileDialogView, TheToolButtonsShowTheirIconsInEveryStyle) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDialogs dialogs;
  QtStyles styles(AM_RESOURCE_DIR "/styles");
  for (const char* style : {"Charcoal Dark Slate", "Emerald Light Slate", "Obsidian"}) {
    ASSERT_TRUE(styles.SetStyle(style)) << style;
    int buttons = 0;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      for (const char* name : {"toParentButton", "newFolderButton", "listModeButton", "detailModeButton"}) {
        auto* button = dialog->findChild<QToolButton*>(name);
        if (!button) continue;
        ++buttons;
        const QImage with = button->grab().toImage();
        const QIcon icon = button->icon();
        button->setIcon(QIcon());
        const QImage without = button->grab().toImage();
        button->setIcon(icon);
        EXPECT_NE(with, without) << style << " " << name;
      }
      dialog->reject();
    });
    FileDialogOptions options;
    options.InitialDir = AM_RESOURCE_DIR;
    options.Filter = "Pictures|*.png";
    EXPECT_FALSE(dialogs.OpenFile(options)) << style;
    EXPECT_EQ(buttons, 4) << style;
  }
  qApp->setStyleSheet({});
}

// A window hidden and shown at once (each style change does it) could be
// given the focus before Qt had it on screen: Qt then believed no window
// active and every key of the window went unheard, even after a click.
TEST(FormView, AKeyReachesTheFormOfItsWindowWhenQtLostTheActivation) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("main");
  form.KeyPreview = true;
  std::vector<TKey> keys;
  form.OnKeyDown = [&](TKey& key, TShiftState) { keys.push_back(key); };
  form.Show();
  QWidget* window = desk.Views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  QApplication::processEvents();
  const struct {
    const char* what;
    std::function<void()> send;
  } cases[] = {
      {"a key",
       [&] {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
         QApplication::sendEvent(window, &press);
       }},
      {"a click, then a key",
       [&] {
         const QPointF inside(5, 5);
         QMouseEvent click(QEvent::MouseButtonPress, inside, window->mapToGlobal(inside), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(window, &click);
         EXPECT_EQ(QApplication::activeWindow(), window) << "the click told Qt where the focus is";
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
         QApplication::sendEvent(window, &press);
       }},
  };
  for (const auto& c : cases) {
    keys.clear();
    SetActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr) << c.what;
    c.send();
    EXPECT_EQ(keys, std::vector<TKey>{VK_INSERT}) << c.what;
    EXPECT_EQ(QApplication::activeWindow(), window) << c.what;
    EXPECT_TRUE(form.Active()) << c.what;
  }
  form.Hide();
}

// Labels that show names keep their "&"; an edit box given a long text by
// the program shows its start (the effect name box showed "and text only").
TEST(FormView, TextsShowAsTheProgramGivesThem) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("form");
  TLabel label(&form, "label");
  TEdit edit(&form, "edit");
  edit.SetBounds(10, 40, 60, 20);
  form.Show();
  const struct {
    const char* caption;
    bool accel;
    const char* shown;
  } cases[] = {{"Pen & Ink sketch 1", false, "Pen & Ink sketch 1"},
               {"Pencil sketch 2 (b&w)", false, "Pencil sketch 2 (b&w)"},
               {"&File", true, "File"},
               {"Black && white", true, "Black & white"}};
  auto* shown = qobject_cast<QLabel*>(desk.Views.WidgetOf(&label));
  ASSERT_NE(shown, nullptr);
  for (const auto& c : cases) {
    label.ShowAccelChar = c.accel;
    label.SetCaption(c.caption);
    EXPECT_EQ(shown->text().toStdString(), c.shown);
  }
  auto* box = qobject_cast<QLineEdit*>(desk.Views.WidgetOf(&edit));
  ASSERT_NE(box, nullptr);
  edit.SetText("Frame, texture and text only                    ");
  EXPECT_EQ(box->cursorPosition(), 0);
  form.Hide();
}

TEST(FormView, AButtonsCaptionKeepsToOneLineWhereASmallerOneFits) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("form");
  TButton button(&form, "button");
  TFont font = button.Font();
  font.Name = "Arial";
  font.Height = -11;
  button.SetFont(font);
  // The panel's two brush buttons, 83 x 26; a caption too long for one line
  // even at the sizes that fit two breaks between its words.
  const struct {
    const char* caption;
    bool oneLine;
    bool modelSize;  // at the model's own 11 pixels
  } cases[] = {{"Load custom brush", true, false}, {"Reset brush", true, true}, {"Eigenen Pinsel laden", false, false}};
  button.SetBounds(10, 10, 83, 26);
  form.Show();
  auto* shown = qobject_cast<QPushButton*>(desk.Views.WidgetOf(&button));
  ASSERT_NE(shown, nullptr);
  for (const auto& c : cases) {
    button.SetCaption(c.caption);
    const QString text = shown->text();
    EXPECT_EQ(!text.contains('\n'), c.oneLine) << c.caption << ": \"" << text.toStdString() << '"';
    EXPECT_EQ(shown->font().pixelSize() == 11, c.modelSize) << c.caption << " at " << shown->font().pixelSize();
    // Each line with a padding of two pixels and the border inside the button.
    for (const QString& line : text.split('\n'))
      EXPECT_LE(QFontMetrics(shown->font()).horizontalAdvance(line) + 2 * (2 + 1), 83) << c.caption;
  }
  form.Hide();
}

// Without a compositor a window meant to be unseen (the wait window, the
// panel and dialogs made transparent for a moment) showed opaque over what
// lay under it.
TEST(FormView, AWindowMeantToBeUnseenIsNotShownWhereTranslucencyIsMissing) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("nearly invisible");
  form.SetAlphaBlend(true);
  const struct {
    bool translucency;
    int alpha;
    bool shown;
  } cases[] = {{true, 1, true}, {false, 1, false}, {false, 0, false}, {false, 180, true}, {false, 255, true}};
  for (const auto& c : cases) {
    desk.App.Screen().TranslucentWindows = c.translucency;
    form.SetAlphaBlendValue(c.alpha);
    form.Show();
    QApplication::processEvents();
    QWidget* window = desk.Views.WidgetOf(&form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->isVisible(), c.shown) << c.translucency << " " << c.alpha;
    form.Hide();
  }
}

namespace {

// Shows `form` with `panel` across its top, which has `hint`.
void ShowWithHint(TForm& form, TPanel& panel, const char* hint) {
  panel.SetBounds(0, 0, 100, 40);
  panel.SetHint(hint);
  panel.SetShowHint(true);
  form.Show();
  QApplication::processEvents();
}

// Runs `look` on the dialog that `show` opens, once it is up, and closes it.
void WhileShown(const std::function<void(QDialog&)>& look, const std::function<void()>& show) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    seen = true;
    look(*dialog);
    dialog->reject();
  });
  show();
  EXPECT_TRUE(seen) << "no dialog came up";
}

// Each of the boxes and dialogs the program can show, by name.
struct ShownBox {
  const char* what;
  std::function<void()> show;
};
std::vector<ShownBox> EveryBox(QtDialogs& dialogs, const FileDialogOptions& options) {
  return {
      {"input box", [&] { dialogs.InputQuery("", "x = ", "640"); }},
      {"message box", [&] { dialogs.MessageBox("Go on?", "", MB_OKCANCEL); }},
      {"open dialog", [&] { dialogs.OpenFile(options); }},
      {"save dialog", [&] { dialogs.SaveFile(options); }},
      {"files dialog", [&] { dialogs.OpenFiles(options); }},
      {"folder dialog", [&] { dialogs.SelectFolder("Select a directory"); }},
      {"colour dialog", [&] { dialogs.ChooseColor(clRed); }},
      {"font dialog", [&] { dialogs.ChooseFont(TFont()); }},
  };
}

}  // namespace

// The script window's input boxes opened under the effect panel and the
// script window, so the program waited on a box nobody could see.
TEST(DialogServices, EveryBoxComesUpWithTheTopMostWindowsLowered) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm panel("panel");
  panel.SetFormStyle(fsStayOnTop);
  panel.Show();
  QWidget* window = desk.Views.WidgetOf(&panel);
  ASSERT_NE(window, nullptr);
  QtDialogs dialogs;
  FileDialogOptions options;
  options.InitialDir = AM_RESOURCE_DIR;
  options.Filter = "Pictures|*.png";
  for (const auto& c : EveryBox(dialogs, options)) {
    WhileShown(
        [&](QDialog&) {
          EXPECT_TRUE(desk.App.TopMostsNormalized()) << c.what;
          EXPECT_FALSE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << c.what;
        },
        c.show);
    EXPECT_FALSE(desk.App.TopMostsNormalized()) << c.what << ": lifted again";
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << c.what;
  }
  panel.Hide();
}

// The panel's Open dialog belonged to no window, and closed it left the
// keys with the main window behind the panel: Enter there started nothing.
TEST(DialogServices, EveryBoxBelongsToTheWindowInFront) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm panel("panel");
  panel.Show();
  QWidget* window = desk.Views.WidgetOf(&panel);
  ASSERT_NE(window, nullptr);
  SetActiveWindow(window);
  QtDialogs dialogs;
  FileDialogOptions options;
  options.InitialDir = AM_RESOURCE_DIR;
  options.Filter = "Pictures|*.png";
  for (const auto& c : EveryBox(dialogs, options)) {
    SetActiveWindow(window);
    WhileShown(
        [&](QDialog& dialog) {
          EXPECT_EQ(dialog.parentWidget(), window) << c.what;
          // The window manager gives a dialog the keys, and when it closes
          // may give them to another window than its owner.
          SetActiveWindow(&dialog);
        },
        [&] {
          c.show();
          QApplication::processEvents();
          EXPECT_EQ(QApplication::activeWindow(), window) << c.what << ": the keys back with the window in front";
        });
  }
  SetActiveWindow(nullptr);
  panel.Hide();
}

// Just after a dialog closes the window manager may not yet have told Qt
// which window is in front. A hint still showing (the toolbar's, of the icon
// that opened the dialog) was then taken for the last window shown: the
// error box that followed belonged to it and came up at the screen's corner.
TEST(DialogServices, ABoxShownWhileNoWindowIsInFrontBelongsToAWindowNotToAHint) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("form");
  TPanel panel(&form, "panel");
  ShowWithHint(form, panel, "Save the drawing as...");
  QWidget* window = desk.Views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  desk.App.HintHidePause = 60000;
  // Qt lists its windows in no order: more tips than the hint make it all
  // but sure that one of them comes after the form.
  std::vector<std::unique_ptr<QLabel>> tips;
  for (int i = 0; i < 64; ++i) {
    tips.push_back(std::make_unique<QLabel>("tip", nullptr, Qt::ToolTip));
    tips.back()->show();
  }
  QtDialogs dialogs;
  FileDialogOptions options;
  options.InitialDir = AM_RESOURCE_DIR;
  options.Filter = "Pictures|*.png";
  for (const auto& c : EveryBox(dialogs, options)) {
    desk.Views.ActivateHint(panel, TPoint{20, 20});
    ASSERT_TRUE(HintShown("Save the drawing as...")) << c.what;
    SetActiveWindow(nullptr);
    WhileShown([&](QDialog& dialog) { EXPECT_EQ(dialog.parentWidget(), window) << c.what; }, c.show);
  }
  HideHintText();
  form.Hide();
}

// Enter in the stop question went to the main window behind it, which took
// it, and the box stayed; Esc there asked the question again.
TEST(DialogServices, KeysInABoxGoToTheBoxNotToTheFormThatOwnsIt) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("main");
  form.KeyPreview = true;
  std::vector<TKey> keys;
  // As the effect panel does: Enter and Esc are its own.
  form.OnKeyDown = [&](TKey& key, TShiftState) {
    keys.push_back(key);
    key = 0;
  };
  form.Show();
  QWidget* window = desk.Views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  QApplication::processEvents();
  QtDialogs dialogs;
  const struct {
    const char* what;
    Qt::Key key;
    int answer;
  } cases[] = {{"Enter", Qt::Key_Return, IDOK}, {"Esc", Qt::Key_Escape, IDCANCEL}};
  for (const auto& c : cases) {
    keys.clear();
    bool stayed = false;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr) << c.what;
      EXPECT_EQ(box->parentWidget(), window) << c.what << ": owned by the form";
      // Where the window system puts a key: the focused control, or the box.
      QWidget* focused = QApplication::focusWidget();
      QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(focused && focused->window() == box ? focused : box, &press);
      QTimer::singleShot(0, [&] {
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          stayed = true;
          open->reject();
        }
      });
    });
    const int answer = dialogs.MessageBox("Stop?", "", MB_OKCANCEL);
    QApplication::processEvents();  // the look whether it stayed, if the box went first
    EXPECT_FALSE(stayed) << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_TRUE(keys.empty()) << c.what << ": the form behind heard it";
  }
  form.Hide();
}

// A key the form does not take goes on up through the focused control's
// parents. Esc in the main window shows the stop question; once it was
// answered, and before the window system gave the window back its
// activation, the same Esc reached the window again and asked anew.
TEST(DialogServices, AFormHearsAKeyOnceWhenItsHandlerShowedABox) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("main");
  form.KeyPreview = true;
  TEdit edit(&form, "edit");
  edit.SetBounds(10, 10, 120, 20);
  QtDialogs dialogs;
  int asked = 0;
  form.OnKeyDown = [&](TKey& key, TShiftState) {
    if (key != VK_ESCAPE) return;
    ++asked;
    QTimer::singleShot(0, [] {
      if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
    });
    dialogs.MessageBox("Stop?", "", MB_OKCANCEL);
    SetActiveWindow(nullptr);
  };
  form.Show();
  QWidget* window = desk.Views.WidgetOf(&form);
  QWidget* field = desk.Views.WidgetOf(&edit);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(field, nullptr);
  SetActiveWindow(window);
  field->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), field);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(field, &press);
  EXPECT_EQ(asked, 1);
  form.Hide();
}

// Saving over a file asked twice: the dialog's "replace it?" and then the
// program's own question.
TEST(DialogServices, TheSaveDialogAsksAboutAnExistingFileOnlyWhenTold) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDialogs dialogs;
  for (const bool prompt : {true, false}) {
    FileDialogOptions options;
    options.InitialDir = AM_RESOURCE_DIR;
    options.Filter = "Pictures|*.png";
    options.OverwritePrompt = prompt;
    WhileShown(
        [&](QDialog& dialog) {
          auto* files = qobject_cast<QFileDialog*>(&dialog);
          ASSERT_NE(files, nullptr);
          EXPECT_EQ(files->testOption(QFileDialog::DontConfirmOverwrite), !prompt);
        },
        [&] { dialogs.SaveFile(options); });
  }
}

// The toolbar shows a highlight under the pointer as it shows an icon's
// hint, and Qt's tool tip hid at that first leave: the hints went within a
// second instead of staying for the hide pause.
TEST(FormView, AHintStaysForTheHidePauseThroughPointerLeaves) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("form");
  TPanel panel(&form, "panel");
  ShowWithHint(form, panel, "Open a picture");
  constexpr int pause = 300;
  desk.App.HintHidePause = pause;
  // Timed from before the hint's own timer starts, so the time seen when it
  // goes is never short of the time it stayed, however late a busy machine
  // lets this thread look.
  QElapsedTimer clock;
  clock.start();
  desk.Views.ActivateHint(panel, TPoint{20, 20});
  ASSERT_TRUE(HintShown("Open a picture"));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(desk.Views.WidgetOf(&panel), &leave);
  while (HintShown("Open a picture") && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // Qt lets a coarse timer, as the hint's is, fire a little early; a leave
  // that hid the hint would have hidden it at once.
  EXPECT_GE(clock.elapsed(), pause / 2) << "a leave elsewhere does not hide it";
  EXPECT_FALSE(HintShown("Open a picture")) << "gone after the pause";
  form.Hide();
}

// Qt asks for a tool tip of the widget the pointer moved onto last: the
// toolbar's icon, though the highlight whose hint its entering showed lies
// over it now. The hint stays while the pointer is on the highlight.
TEST(FormView, AToolTipUnderTheHintedControlLeavesItsHint) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("form");
  Borderless(form, 200, 60);
  TImage icon(&form, "icon"), other(&form, "other"), highlight(&form, "highlight");
  icon.SetBounds(13, 5, 32, 32);
  other.SetBounds(120, 5, 32, 32);
  highlight.SetBounds(5, 0, 48, 48);
  highlight.SetHint("Open a picture");
  highlight.SetShowHint(true);
  form.Show();
  QApplication::processEvents();
  const auto toolTipOn = [&](TControl& control) {
    QWidget* widget = desk.Views.WidgetOf(&control);
    QHelpEvent help(QEvent::ToolTip, QPoint(16, 16), widget->mapToGlobal(QPoint(16, 16)));
    QApplication::sendEvent(widget, &help);
  };
  desk.Views.ActivateHint(highlight, TPoint{30, 20});
  ASSERT_TRUE(HintShown("Open a picture"));
  toolTipOn(icon);
  EXPECT_TRUE(HintShown("Open a picture")) << "the pointer is on the highlight";
  toolTipOn(other);
  EXPECT_FALSE(HintShown("Open a picture")) << "the pointer rests on a control without a hint";
  form.Hide();
}

// Enter presses the button that has the focus, as Space does: the credits'
// OK showed its focus frame and only a click closed the window. Enter in
// a text box presses no button, and a form that takes Enter itself (the
// panel's Draw, the script window's Run) keeps it.
TEST(ButtonView, EnterPressesTheFocusedButton) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("form");
  TButton ok(&form, "ok"), cancel(&form, "cancel");
  TEdit edit(&form, "edit");
  ok.SetBounds(10, 10, 80, 25);
  cancel.SetBounds(100, 10, 80, 25);
  edit.SetBounds(10, 50, 120, 20);
  std::vector<std::string> clicks;
  ok.OnClick = [&] { clicks.push_back("ok"); };
  cancel.OnClick = [&] { clicks.push_back("cancel"); };
  bool formTakesEnter = false;
  form.KeyPreview = true;
  form.OnKeyDown = [&](TKey& key, TShiftState) {
    if (formTakesEnter && key == VK_RETURN) key = 0;
  };
  form.Show();
  QWidget* window = desk.Views.WidgetOf(&form);
  ASSERT_NE(window, nullptr);
  SetActiveWindow(window);
  const struct {
    const char* what;
    TWinControl* focused;
    Qt::Key key;
    bool formTakes;
    std::vector<std::string> clicked;
  } cases[] = {
      {"Return on OK", &ok, Qt::Key_Return, false, {"ok"}},
      {"Enter on Cancel", &cancel, Qt::Key_Enter, false, {"cancel"}},
      {"Return in the text box", &edit, Qt::Key_Return, false, {}},
      {"Return the form takes", &ok, Qt::Key_Return, true, {}},
  };
  for (const auto& c : cases) {
    clicks.clear();
    formTakesEnter = c.formTakes;
    QWidget* target = desk.Views.WidgetOf(c.focused);
    ASSERT_NE(target, nullptr) << c.what;
    target->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), target) << c.what;
    QKeyEvent press(QEvent::KeyPress, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, "\r");
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier, "\r");
    QApplication::sendEvent(target, &release);
    EXPECT_EQ(clicks, c.clicked) << c.what;
  }
  form.Hide();
}

// Tab stops with no sign of the focus leave a keyboard user lost: Tab
// went through the print preview's spinner arrows with nothing showing
// where it was, and Space then stepped a value the user never saw chosen.
// Every widget Tab reaches must look different while it has the focus.
TEST(FormView, EveryTabStopShowsItsFocusInEveryStyle) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  QtStyles styles(AM_RESOURCE_DIR "/styles");
  TForm form("tabs");
  Borderless(form, 320, 200);
  TButton button(&form, "button");
  button.SetCaption("OK");
  button.SetBounds(10, 10, 80, 25);
  TEdit edit(&form, "edit");
  edit.SetBounds(100, 10, 80, 21);
  TCheckBox check(&form, "check");
  check.SetCaption("Frame");
  check.SetBounds(10, 45, 100, 20);
  TRadioButton radio(&form, "radio");
  radio.SetCaption("Centre");
  radio.SetBounds(120, 45, 100, 20);
  TTrackBar track(&form, "track");
  track.SetBounds(10, 75, 200, 30);
  TUpDown across(&form, "across");
  across.Orientation = udHorizontal;
  across.SetBounds(10, 115, 34, 21);
  TUpDown upright(&form, "upright");
  upright.SetBounds(60, 110, 17, 30);
  for (const char* style : {"Charcoal Dark Slate", "Emerald Light Slate", "Obsidian"}) {
    ASSERT_TRUE(styles.SetStyle(style)) << style;
    form.Show();
    QWidget* window = desk.Views.WidgetOf(&form);
    ASSERT_NE(window, nullptr) << style;
    SetActiveWindow(window);
    // As after a Tab: the styles mark the focus only once the keyboard
    // has moved it.
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    QApplication::processEvents();
    int stops = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isVisible() || !(w->focusPolicy() & Qt::TabFocus)) continue;
      ++stops;
      if (QWidget* other = QApplication::focusWidget(); other == w) w->clearFocus();
      QApplication::processEvents();
      const QImage plain = w->grab().toImage();
      w->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      ASSERT_TRUE(w->hasFocus()) << style << " " << w->metaObject()->className();
      const QImage focused = w->grab().toImage();
      w->clearFocus();
      EXPECT_NE(plain, focused) << style << ": a " << w->metaObject()->className() << " of "
                                << (w->parentWidget() ? w->parentWidget()->metaObject()->className() : "")
                                << " takes the focus unseen";
    }
    EXPECT_GE(stops, 6) << style;
    form.Hide();
  }
  qApp->setStyleSheet({});
}

// The effect panel sends the focus a slider gets on to its hidden Draw
// button; with the sliders as tab stops, Tab went from the effect box into
// the first slider, on to that button and back to the box, and never
// reached the options below the sliders.
TEST(TrackBarView, TabPassesATrackBarThatIsNoTabStop) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("tabs");
  Borderless(form, 300, 120);
  TButton before(&form, "before");
  before.SetBounds(10, 10, 80, 25);
  TTrackBar track(&form, "track");
  track.SetBounds(10, 40, 200, 30);
  TButton after(&form, "after");
  after.SetBounds(10, 80, 80, 25);
  const struct {
    bool tabStop;
    TWinControl* reached;
  } cases[] = {
      {true, &track},
      {false, &after},
  };
  for (const auto& c : cases) {
    track.TabStop = c.tabStop;
    form.Show();
    QWidget* window = desk.Views.WidgetOf(&form);
    ASSERT_NE(window, nullptr);
    SetActiveWindow(window);
    desk.Views.WidgetOf(&before)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), desk.Views.WidgetOf(c.reached)) << "tab stop " << c.tabStop;
    // A click still gives it the focus, for the form to pass on.
    EXPECT_TRUE(desk.Views.WidgetOf(&track)->focusPolicy() & Qt::ClickFocus) << "tab stop " << c.tabStop;
    form.Hide();
  }
}

// A change the user makes with the button up is one the effect panel acts
// on: it starts a preview. A click on the groove pages the value while the
// button is down and brings no slider release, so the value moved and the
// preview stayed as it was.
TEST(TrackBarView, AChangeByMouseEndsWithTheButtonUp) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  TForm form("groove");
  Borderless(form, 300, 60);
  TTrackBar track(&form, "track");
  track.SetBounds(10, 10, 200, 30);
  track.SetRange(0, 255);
  track.PageSize = 10;
  int upChanges = 0;
  track.OnChange = [&] {
    if (!desk.App.Screen().LeftButtonDown) ++upChanges;
  };
  form.Show();
  auto* slider = qobject_cast<QSlider*>(desk.Views.WidgetOf(&track));
  ASSERT_NE(slider, nullptr);
  QApplication::processEvents();
  const struct {
    const char* name;
    std::function<void()> press;
    int expected;
  } cases[] = {
      // The press on the groove: the button goes down, the value pages.
      {"groove",
       [&] {
         desk.App.Screen().LeftButtonDown = true;
         slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
       },
       60},
      // The handle dragged: its release reports the value once.
      {"handle",
       [&] {
         slider->setSliderDown(true);
         slider->setSliderPosition(80);
         slider->setSliderDown(false);
       },
       80},
  };
  for (const auto& c : cases) {
    track.SetPosition(50);
    QApplication::processEvents();
    upChanges = 0;
    c.press();
    const QPointF at(100, 15);
    QMouseEvent release(QEvent::MouseButtonRelease, at, slider->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(slider, &release);
    QApplication::processEvents();
    EXPECT_EQ(track.Position(), c.expected) << c.name;
    EXPECT_FALSE(desk.App.Screen().LeftButtonDown) << c.name;
    EXPECT_EQ(upChanges, 1) << c.name;
  }
  form.Hide();
}

// Alt puts the menu bar in charge of the keys; the window's own handler
// must not hear the arrows that walk the menus, or the main window threw
// its split bar aside at each step through the menus.
TEST(MenuView, KeysThatWalkTheMenuBarDoNotReachTheForm) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesk desk;
  MenuWindow window(bdLeftToRight);
  TEdit edit(&window.form, "edit");
  edit.SetBounds(10, 60, 120, 21);
  std::vector<TKey> heard;
  window.form.KeyPreview = true;
  window.form.OnKeyDown = [&](TKey& key, TShiftState) { heard.push_back(key); };
  QWidget* shown = desk.Views.WidgetOf(&window.form);
  ASSERT_NE(shown, nullptr);
  SetActiveWindow(shown);
  auto* qbar = qobject_cast<QMenuBar*>(desk.Views.WidgetOf(&window.bar));
  ASSERT_NE(qbar, nullptr);
  // How the focus comes where the arrow goes.
  enum Way { InTheBox, AltFromTheBox, OnTheIdleBar };
  const struct {
    const char* what;
    Way way;
    std::vector<TKey> heard;
  } cases[] = {
      {"an arrow in the text box", InTheBox, {VK_RIGHT}},
      {"an arrow walking the menu bar after Alt", AltFromTheBox, {}},
      // Qt leaves the focus on the bar after Esc when nothing else had it.
      {"an arrow on the menu bar left with Esc", OnTheIdleBar, {VK_RIGHT}},
  };
  const auto send = [](Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // Qt reports Alt held while its own key goes down.
    QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  };
  for (const auto& c : cases) {
    desk.Views.WidgetOf(&edit)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    if (c.way == AltFromTheBox) {
      send(Qt::Key_Alt);
      ASSERT_EQ(QApplication::focusWidget(), qbar) << c.what;
      ASSERT_NE(qbar->activeAction(), nullptr) << c.what;
    }
    if (c.way == OnTheIdleBar) qbar->setFocus(Qt::MenuBarFocusReason);
    QApplication::processEvents();
    heard.clear();
    send(Qt::Key_Right);
    EXPECT_EQ(heard, c.heard) << c.what;
    if (c.way == AltFromTheBox) send(Qt::Key_Escape);
  }
}
