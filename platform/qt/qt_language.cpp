#include "platform/qt/qt_services.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/qt/qt_convert.h"

std::string QtDesktop::LocaleName() { return S(QLocale::system().name()); }

QtDesktop::QtDesktop() = default;
QtDesktop::~QtDesktop() {
  if (translator_ && QCoreApplication::instance()) QCoreApplication::removeTranslator(translator_.get());
}

void QtDesktop::SetDialogLanguage(const std::vector<std::string>& codes) {
  // Qt's Arabic would turn every window right to left; the program's
  // windows keep their own reading order (the main window's follows the
  // language by itself).
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
  translator_.reset();
  dialogLanguage_.clear();
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const std::string& code : codes) {
    // The exact file only: QTranslator would otherwise shorten the name
    // ("qtbase_pt_PT" to "qtbase_pt", then "qtbase") and take another
    // language's or none.
    const QString file = folder + "/qtbase_" + Q(code) + ".qm";
    if (!QFileInfo::exists(file)) continue;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file) || translator->isEmpty()) continue;
    QCoreApplication::installTranslator(translator.get());
    translator_ = std::move(translator);
    dialogLanguage_ = code;
    return;
  }
}
