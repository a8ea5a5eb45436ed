// Qt's own dialog texts follow the interface language: the program's
// language picks Qt's translation, which replaces the one before it.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/languages.h"
#include "platform/qt/qt_services.h"
#include "tests/qt/widgets_application.h"

namespace {

bool QtHasTranslation(const std::string& code) {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" +
                           QString::fromStdString(code) + ".qm");
}

// A fresh box, as every dialog builds its buttons when it opens.
std::string CancelText() {
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text().toStdString();
}

std::string FileDialogLabel(const char* name) {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const auto* label = dialog.findChild<QLabel*>(name);
  return label ? label->text().toStdString() : "(no " + std::string(name) + ")";
}

}  // namespace

TEST(DialogLanguage, GermanDialogsReadGermanAndEnglishAgainReadsEnglish) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  QtDesktop desktop;
  EXPECT_EQ(CancelText(), "Cancel");
  if (!QtHasTranslation("de")) GTEST_SKIP() << "Qt's German translation is not installed";
  desktop.SetDialogLanguage(DialogLanguageCodes("German"));
  EXPECT_EQ(desktop.DialogLanguage(), "de");
  EXPECT_EQ(CancelText(), "Abbrechen");
  EXPECT_EQ(FileDialogLabel("lookInLabel"), "Suchen in:");
  EXPECT_EQ(FileDialogLabel("fileNameLabel"), "Datei&name:");
  desktop.SetDialogLanguage(DialogLanguageCodes("English"));
  EXPECT_EQ(desktop.DialogLanguage(), "");
  EXPECT_EQ(CancelText(), "Cancel");
  EXPECT_EQ(FileDialogLabel("lookInLabel"), "Look in:");
}

TEST(DialogLanguage, EachChangeReplacesTheTranslationBeforeIt) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  if (!QtHasTranslation("de") || !QtHasTranslation("ru")) GTEST_SKIP() << "Qt's translations are not installed";
  QtDesktop desktop;
  desktop.SetDialogLanguage({"de"});
  desktop.SetDialogLanguage({"ru"});
  EXPECT_EQ(CancelText(), "Отмена");
  // A language Qt has no file for leaves English, not the German before.
  desktop.SetDialogLanguage({"de"});
  desktop.SetDialogLanguage({"xx"});
  EXPECT_EQ(desktop.DialogLanguage(), "");
  EXPECT_EQ(CancelText(), "Cancel");
}

// The program's languages against the files Qt names them by: a wrong code
// ("zh" for "zh_CN", "kr" for "ko") finds no file and leaves English.
TEST(DialogLanguage, TheProgramsLanguagesFindQtsFiles) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  if (!QtHasTranslation("de")) GTEST_SKIP() << "Qt's translations are not installed";
  const struct {
    const char* language;
    const char* loaded;
  } cases[] = {
      {"German", "de"},
      {"Chinese", "zh_CN"},
      {"Hangul", "ko"},
      {"Japanese", "ja"},
      {"Arab", "ar"},
      {"Czech", "cs"},
      {"Portuguese", "pt_BR"},
      {"Spanish", "es"},
      {"Latvian", "lv"},
      // Qt has none of these: English stays.
      {"Greek", ""},
      {"Afrikaans", ""},
      {"English", ""},
      {"Klingon", ""},
  };
  QtDesktop desktop;
  for (const auto& c : cases) {
    desktop.SetDialogLanguage(DialogLanguageCodes(c.language));
    EXPECT_EQ(desktop.DialogLanguage(), c.loaded) << c.language;
  }
  desktop.SetDialogLanguage({});
}
// Qt's Arabic would turn every window right to left; only the main window
// turns, by itself, in Arabic.
TEST(DialogLanguage, ArabicTextsLeaveTheWindowsReadingOrderAlone) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  if (!QtHasTranslation("ar")) GTEST_SKIP() << "Qt's Arabic translation is not installed";
  QtDesktop desktop;
  desktop.SetDialogLanguage(DialogLanguageCodes("Arab"));
  QCoreApplication::processEvents();
  EXPECT_NE(CancelText(), "Cancel");
  QWidget window;
  EXPECT_EQ(window.layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  desktop.SetDialogLanguage({});
}
