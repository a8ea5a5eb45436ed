// The program's texts as Qt shows them, in every language and style.
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <memory>

#include "app/about_box.h"
#include "app/languages.h"
#include "app/repository.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/qt_views.h"
#include "tests/app/app_fixture.h"
#include "tests/qt/widgets_application.h"

namespace {

// The whole program drawn by Qt's views, on the virtual clock.
struct QtProgram {
  VirtualClock Clock;
  VirtualPump Pump{Clock};
  FakeServices Fakes;
  QtStyles Styles{std::string(AM_RESOURCE_DIR) + "/styles"};
  Services All() {
    Services s = Fakes.All();
    s.Styles = &Styles;
    return s;
  }
  TApplication App{Clock, &Pump, All()};
  QtViewFactory Views{App};
  QtProgram() {
    App.SetViews(&Views);
    Styles.AfterChange = [this] { Views.Restyle(); };
  }
  // The program up to its first idle moment.
  std::unique_ptr<Program> Started() {
    auto program = std::make_unique<Program>(App, std::vector<std::string>{});
    program->Start();
    App.RunUntilIdle();
    return program;
  }
};

const char* const kStyles[] = {"Charcoal Dark Slate", "Emerald Light Slate", "Obsidian"};

}  // namespace

// A button's caption shows in the font of the window it stands in, as the
// labels and boxes beside it do: "Abbrechen" and "Kanselleer" came out a
// size smaller than the OK beside them, and every fitting caption a size
// larger than the window's texts.
TEST(ShownTexts, EveryLanguagesButtonsShowTheirWindowsFontInEveryStyle) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtProgram qt;
  std::unique_ptr<Program> started = qt.Started();
  Program& program = *started;
  for (const char* style : kStyles) {
    ASSERT_TRUE(qt.Styles.SetStyle(style));
    for (const std::string& name : TRepository::LanguageNames()) {
      ASSERT_TRUE(SetLanguage(program, name));
      for (TForm* form : qt.App.Screen().Forms()) {
        form->EnsureView();
        std::function<void(TWinControl&)> walk = [&](TWinControl& parent) {
          for (TControl* c : parent.Controls()) {
            if (auto* inner = dynamic_cast<TWinControl*>(c)) walk(*inner);
            auto* button = qobject_cast<QPushButton*>(qt.Views.WidgetOf(c));
            QWidget* window = qt.Views.WidgetOf(form);
            if (!button || !window || !c->Visible() || button->text().isEmpty()) continue;
            if (c->Font().Size != form->Font().Size || c->Font().Height != form->Font().Height) continue;
            button->ensurePolished();
            EXPECT_EQ(QFontInfo(button->font()).pixelSize(), QFontInfo(window->font()).pixelSize())
                << style << " " << name << " " << form->Name << "." << c->Name << ": " << button->text().toStdString();
          }
        };
        walk(*form);
      }
    }
  }
  ASSERT_TRUE(qt.Styles.SetStyle("Charcoal Dark Slate"));
}

// The legal notice's last line ("You use Artimorphica at your own risk.")
// was below the box's end until scrolled: each notice shows whole.
TEST(ShownTexts, TheLegalNoticeShowsToItsLastLineWithoutScrolling) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtProgram qt;
  for (const char* style : kStyles) {
    ASSERT_TRUE(qt.Styles.SetStyle(style));
    for (const char* language : {"English", "French"}) {
      TCopyright notice(language);
      notice.Show();
      QApplication::processEvents();
      TMemo& shown = std::string(language) == "French" ? notice.Memo1 : notice.Memo2;
      auto* box = qobject_cast<QPlainTextEdit*>(qt.Views.WidgetOf(&shown));
      ASSERT_NE(box, nullptr) << style << " " << language;
      ASSERT_TRUE(box->isVisible()) << style << " " << language;
      EXPECT_EQ(box->verticalScrollBar()->maximum(), 0) << style << " " << language;
      EXPECT_LE(shown.Top() + shown.Height(), notice.ClientHeight()) << style << " " << language;
      notice.Hide();
    }
  }
  ASSERT_TRUE(qt.Styles.SetStyle("Charcoal Dark Slate"));
}

// The about box's banner is a white ground behind the turning picture: the
// dark styles painted it, and the box's ground beside it, dark, which
// showed as dark strips beside the picture.
TEST(ShownTexts, TheAboutBannerIsWhiteFromSideToSideInEveryStyle) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtProgram qt;
  std::unique_ptr<Program> started = qt.Started();
  Program& program = *started;
  TForm3& about = *program.Form3Ptr();
  for (const char* style : kStyles) {
    ASSERT_TRUE(qt.Styles.SetStyle(style));
    for (const char* language : {"English", "Finnish"}) {
      ASSERT_TRUE(SetLanguage(program, language));
      about.EnsureView();
      QWidget* banner = qt.Views.WidgetOf(&about.Panel1);
      ASSERT_NE(banner, nullptr);
      EXPECT_EQ(banner->palette().color(QPalette::Window), QColor(Qt::white)) << style << " " << language;
      EXPECT_EQ(banner->geometry().left(), 0) << style << " " << language;
      EXPECT_EQ(banner->geometry().width(), about.ClientWidth()) << style << " " << language;
    }
  }
  ASSERT_TRUE(qt.Styles.SetStyle("Charcoal Dark Slate"));
}
