/*
 * Finds the program's icon files and gives Qt the application name, desktop entry name and window
 * icon. SetDesktopIdentity calls ProgramIconFiles for the icons it falls back on when the theme
 * has none under the id.
 */
#include "platform/qt/qt_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <algorithm>
#include <utility>

#include "platform/qt/qt_convert.h"

std::vector<std::string> ProgramIconFiles(const std::string& resourceDir, const std::string& id) {
  std::vector<std::pair<int, QString>> found;
  const QDir resources(Q(resourceDir));
  const QDir hicolor(resources.absoluteFilePath("../icons/hicolor"));
  for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString file = hicolor.absoluteFilePath(size + "/apps/" + Q(id) + ".png");
    bool number = false;
    const int n = size.section('x', 0, 0).toInt(&number);
    // Only square size folders count: 48x48 passes, while scalable and 48x48@2 are skipped.
    if (number && size == QString("%1x%1").arg(n) && QFileInfo(file).isFile())
      found.emplace_back(n, QDir::cleanPath(file));
  }
  if (found.empty()) {
    const QDir artwork(resources.absoluteFilePath("artwork"));
    for (const QString& name : artwork.entryList({"icon-*.png"}, QDir::Files)) {
      bool number = false;
      // Drops the 5 characters of "icon-" and the 4 of ".png": icon-48.png has 11, which leaves
      // the 2 of 48.
      const int n = name.mid(5, name.size() - 9).toInt(&number);
      if (number) found.emplace_back(n, artwork.absoluteFilePath(name));
    }
  }
  // Pairs sort by number first, so 48 comes before 128, unlike in text order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> files;
  for (const auto& f : found) files.push_back(S(f.second));
  return files;
}

void SetDesktopIdentity(const std::string& name, const std::string& id, const std::string& resourceDir) {
  // The X window class is the application's name; Wayland's application id
  // is the desktop entry's.
  QCoreApplication::setApplicationName(Q(name));
  QGuiApplication::setDesktopFileName(Q(id));
  QIcon files;
  for (const std::string& file : ProgramIconFiles(resourceDir, id)) files.addFile(Q(file));
  QGuiApplication::setWindowIcon(QIcon::fromTheme(Q(id), files));
}
