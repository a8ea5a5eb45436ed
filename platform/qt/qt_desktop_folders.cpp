#include "platform/qt/qt_desktop_folders.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_services.h"

QString DocumentsLocation() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// A fresh account often has no documents folder yet: it is made on demand,
// so that the wallpaper picture has somewhere to go.
std::string QtDesktop::DocumentsFolder() {
  const QString folder = DocumentsLocation();
  if (!folder.isEmpty()) QDir().mkpath(folder);
  return S(folder);
}

std::string QtDesktop::ConfigFolder() {
  return S(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/artimorphica");
}
