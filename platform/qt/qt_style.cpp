/*
 * Switches the whole application's look by name. SetStyle turns the name into a file stem, loads
 * the sheet and palette text under it, and parses the palette over Fusion's standard one. Only
 * when both files are read and parsed do the palette, tooltips and sheet change, and AfterChange
 * runs last.
 */
#include "platform/qt/qt_style.h"

#include <QApplication>
#include <QFile>
#include <QMetaEnum>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

#include <cctype>

namespace {

bool ReadText(const QString& path, QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  text = QString::fromUtf8(file.readAll());
  return true;
}

}  // namespace

std::string StyleFileStem(const std::string& name) {
  std::string stem;
  // The cast to unsigned char matters: tolower is undefined for negative char values, as UTF-8
  // bytes can be.
  for (char c : name) stem += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem;
}

bool ReadPaletteText(const std::string& text, QPalette& palette) {
  const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
  for (QString line : QString::fromStdString(text).split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) return false;
    QString role = line.left(eq).trimmed();
    const QColor colour(line.mid(eq + 1).trimmed());
    // A plain role sets all groups, so its "Disabled." line must come later in the text or be
    // overwritten.
    QPalette::ColorGroup group = QPalette::All;
    if (role.startsWith("Disabled.")) {
      group = QPalette::Disabled;
      // Drops the nine characters of "Disabled.", so "Disabled.Text" looks up "Text".
      role = role.mid(9);
    }
    bool ok = false;
    const int value = roles.keyToValue(role.toLatin1().constData(), &ok);
    if (!ok || !colour.isValid()) return false;
    palette.setColor(group, static_cast<QPalette::ColorRole>(value), colour);
  }
  return true;
}

QtStyles::QtStyles(std::string folder) : folder_(std::move(folder)) {}

bool QtStyles::SetStyle(const std::string& name) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  const QString stem = QString::fromStdString(folder_ + "/" + StyleFileStem(name));
  QString sheet, paletteText;
  if (!ReadText(stem + ".qss", sheet) || !ReadText(stem + ".palette", paletteText)) return false;
  if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
    // The application owns the style it is given and deletes the one before.
    QStyle* fusion = QStyleFactory::create("Fusion");
    if (!fusion) return false;
    QApplication::setStyle(fusion);
  }
  // Starting afresh keeps roles the file omits from carrying over from the previous style.
  QPalette palette = QApplication::style()->standardPalette();
  if (!ReadPaletteText(paletteText.toStdString(), palette)) return false;
  QApplication::setPalette(palette);
  QToolTip::setPalette(palette);
  app->setStyleSheet(sheet);
  if (AfterChange) AfterChange();
  return true;
}
