#include "platform/qt/qt_services.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "platform/qt/qt_convert.h"

namespace {

// Runs a tool found on the PATH with its arguments as a list: nothing
// passes through a shell. True when it ran and succeeded.
bool RunTool(const QString& name, const QStringList& arguments, QString* output = nullptr) {
  const QString tool = QStandardPaths::findExecutable(name);
  if (tool.isEmpty()) return false;
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(1000);
    return false;
  }
  if (output) *output = QString::fromUtf8(process.readAllStandardOutput());
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A text as a JavaScript string literal.
QString ScriptString(const QString& text) {
  QString quoted = "\"";
  for (const QChar c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    if (c.unicode() < 0x20) {
      quoted += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

// GNOME and Cinnamon keep the picture in their settings schema.
bool SetGnomeWallpaper(const QString& schema, const QString& uri, bool dark) {
  bool ok = RunTool("gsettings", {"set", schema, "picture-uri", uri});
  if (ok && dark) RunTool("gsettings", {"set", schema, "picture-uri-dark", uri});
  if (ok) RunTool("gsettings", {"set", schema, "picture-options", "stretched"});
  return ok;
}

// KDE Plasma through its scripting interface, every desktop at once.
bool SetPlasmaWallpaper(const QString& uri) {
  const QString script =
      "var all = desktops(); for (var i = 0; i < all.length; i++) { var d = all[i]; "
      "d.wallpaperPlugin = \"org.kde.image\"; d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", "
      "\"General\"]; d.writeConfig(\"Image\", " +
      ScriptString(uri) + "); d.writeConfig(\"FillMode\", 0); }";
  for (const char* tool : {"qdbus6", "qdbus", "qdbus-qt5"})
    if (RunTool(tool, {"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", script}))
      return true;
  return false;
}

// XFCE keeps one picture per monitor and workspace: all are set.
bool SetXfceWallpaper(const QString& file) {
  QString list;
  if (!RunTool("xfconf-query", {"-c", "xfce4-desktop", "-l"}, &list)) return false;
  bool any = false;
  for (const QString& property : list.split('\n', Qt::SkipEmptyParts)) {
    if (property.endsWith("/last-image")) {
      any |= RunTool("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", file});
    } else if (property.endsWith("/image-style")) {
      RunTool("xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", "3"});  // stretched
    }
  }
  return any;
}

}  // namespace

bool QtDesktop::SetWallpaper(const std::string& path) {
  const QString file = QDir(Q(path)).absolutePath();
  const QString uri = QUrl::fromLocalFile(file).toString();
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
  // The running desktop first, then any other that answers.
  if (desktop.contains("kde") && SetPlasmaWallpaper(uri)) return true;
  if (desktop.contains("xfce") && SetXfceWallpaper(file)) return true;
  if (desktop.contains("cinnamon") && SetGnomeWallpaper("org.cinnamon.desktop.background", uri, false)) return true;
  if ((desktop.contains("gnome") || desktop.contains("unity") || desktop.contains("budgie")) &&
      SetGnomeWallpaper("org.gnome.desktop.background", uri, true))
    return true;
  return false;
}
