#include "platform/qt/qt_services.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QFont>
#include <QFontDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QMimeData>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include "platform/qt/qt_convert.h"
#include "platform/ui/forms.h"

namespace {

// The window a dialog belongs to: the one in front, or with none of ours in
// front (at start-up, under the window that is still coming up) the last
// one shown. Owned, the dialog stays above it, and the window system gives
// that window the keys back when the dialog closes.
QWidget* DialogOwner() {
  QWidget* owner = QApplication::activeWindow();
  if (!owner)
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && !window->isMinimized()) owner = window;
  return owner;
}

// The platform fires timers while a system dialog runs its own loop; so do
// we, so that a dialog does not freeze the program's timers. The windows
// kept on top (the effect panel, the script window) are lowered while it
// shows: a box opened underneath them would block a program that looks
// idle.
struct WhileADialogShows {
  QTimer timer;
  bool lowered = false;
  // The window in front when the dialog came up takes the keys back when it
  // goes: a window manager gives them to a normal window, which for a tool
  // window such as the effect panel was the main window behind it.
  QPointer<QWidget> owner = DialogOwner();
  WhileADialogShows() {
    if (!HasApplication()) return;
    Application().NormalizeTopMosts();
    lowered = true;
    QObject::connect(&timer, &QTimer::timeout, [] {
      if (HasApplication()) Application().FireDueTimer();
    });
    timer.start(10);
  }
  ~WhileADialogShows() {
    if (lowered && HasApplication()) Application().RestoreTopMosts();
    if (owner && owner->isVisible() && QApplication::activeWindow() != owner) owner->activateWindow();
  }
  WhileADialogShows(const WhileADialogShows&) = delete;
  WhileADialogShows& operator=(const WhileADialogShows&) = delete;
};

// "Pictures|*.jpg;*.png|All|*.*" -> "Pictures (*.jpg *.png);;All (*.*)".
// `names` gets each filter's name as the dialog shows it, `extensions` the
// extension of its first pattern ("" for a wildcard).
QStringList QtFilters(const std::string& filter, QStringList* names = nullptr, QStringList* extensions = nullptr) {
  QStringList parts = Q(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns + ")";
    if (names) *names << parts[i];
    if (extensions) {
      const QString first = patterns.split(' ', Qt::SkipEmptyParts).value(0);
      const QString ext = first.startsWith("*.") ? first.mid(2) : QString();
      *extensions << (ext.contains('*') || ext.contains('?') ? QString() : ext);
    }
  }
  return filters;
}

// The chosen files (one, or several when `many`), none when cancelled.
std::vector<std::string> RunFileDialog(const FileDialogOptions& options, bool save, bool many, int& filterIndex) {
  WhileADialogShows timers;
  QStringList names, extensions;
  const QStringList filters = QtFilters(options.Filter, &names, &extensions);
  QString selected;
  if (options.FilterIndex >= 1 && options.FilterIndex <= filters.size()) selected = filters[options.FilterIndex - 1];
  const QString start = Q(FileDialogStartPath(options));
  // The program's filter names carry their patterns already.
  QFileDialog::Options shown = QFileDialog::HideNameFilterDetails;
  if (save && !options.OverwritePrompt) shown |= QFileDialog::DontConfirmOverwrite;
  QStringList chosen;
  if (save)
    chosen << QFileDialog::getSaveFileName(DialogOwner(), Q(options.Title), start, filters.join(";;"), &selected,
                                           shown);
  else if (many)
    chosen =
        QFileDialog::getOpenFileNames(DialogOwner(), Q(options.Title), start, filters.join(";;"), &selected, shown);
  else
    chosen << QFileDialog::getOpenFileName(DialogOwner(), Q(options.Title), start, filters.join(";;"), &selected,
                                           shown);
  chosen.removeAll(QString());
  // The dialog names the chosen filter as it shows it, without the details.
  int index = names.indexOf(selected);
  if (index < 0) index = filters.indexOf(selected);
  filterIndex = index >= 0 ? index + 1 : 1;
  // A name typed without an extension takes the chosen filter's, or else the
  // dialog's default one, as the platform's dialog does.
  if (save && !chosen.isEmpty() && QFileInfo(chosen[0]).suffix().isEmpty()) {
    QString ext = index >= 0 ? extensions.value(index) : QString();
    if (ext.isEmpty()) ext = Q(options.DefaultExt);
    if (!ext.isEmpty()) chosen[0] += ext.startsWith('.') ? ext : "." + ext;
  }
  std::vector<std::string> out;
  for (const QString& name : chosen) out.push_back(S(name));
  return out;
}

std::optional<FileDialogResult> RunOneFileDialog(const FileDialogOptions& options, bool save) {
  FileDialogResult result;
  const std::vector<std::string> names = RunFileDialog(options, save, false, result.FilterIndex);
  if (names.empty()) return std::nullopt;
  result.FileName = names.front();
  return result;
}

}  // namespace

int QtDialogs::MessageBox(const std::string& text, const std::string& caption, int flags) {
  WhileADialogShows timers;
  // With no window of ours to own it, the box is put on top of everything.
  QWidget* owner = DialogOwner();
  QMessageBox box(owner);
  if (!owner) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // Qt gives a window with an empty title the application's name; a blank
  // keeps the title bar empty, as the questions ask.
  box.setWindowTitle(caption.empty() ? QStringLiteral(" ") : Q(caption));
  box.setText(Q(text));
  switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  if (flags & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  switch (flags & 0xF) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  box.show();
  box.raise();
  box.activateWindow();
  const int answer = box.exec();
  switch (answer) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return (flags & 0xF) == MB_OK ? IDOK : IDCANCEL;
  }
}

std::optional<FileDialogResult> QtDialogs::OpenFile(const FileDialogOptions& options) {
  return RunOneFileDialog(options, false);
}

std::vector<std::string> QtDialogs::OpenFiles(const FileDialogOptions& options) {
  int filterIndex = 1;
  return RunFileDialog(options, false, true, filterIndex);
}

std::optional<FileDialogResult> QtDialogs::SaveFile(const FileDialogOptions& options) {
  return RunOneFileDialog(options, true);
}

std::optional<TColor> QtDialogs::ChooseColor(TColor initial) {
  WhileADialogShows timers;
  const QColor chosen =
      QColorDialog::getColor(QColor(GetRValue(initial), GetGValue(initial), GetBValue(initial)), DialogOwner());
  if (!chosen.isValid()) return std::nullopt;
  return RGB(chosen.red(), chosen.green(), chosen.blue());
}

std::optional<std::string> QtDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                                                 const std::string& value) {
  WhileADialogShows timers;
  bool ok = false;
  // As with message boxes, a blank keeps Qt from naming the window after
  // the application when the caller asks for no title.
  const QString title = caption.empty() ? QStringLiteral(" ") : Q(caption);
  const QString text = QInputDialog::getText(DialogOwner(), title, Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (!ok) return std::nullopt;
  return S(text);
}

std::optional<std::string> QtDialogs::SelectFolder(const std::string& title) {
  WhileADialogShows timers;
  QString folder = QFileDialog::getExistingDirectory(DialogOwner(), Q(title));
  if (folder.isEmpty()) return std::nullopt;
  while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  return S(folder);
}

std::optional<TFont> QtDialogs::ChooseFont(const TFont& initial) {
  WhileADialogShows timers;
  QFont start(Q(initial.Name));
  // A pixel height wins over the point size, as it does when drawing.
  const int points = initial.Height != 0 ? std::abs(initial.Height) * 72 / 96 : initial.Size;
  if (points > 0) start.setPointSize(points);
  start.setBold(initial.Style & fsBold);
  start.setItalic(initial.Style & fsItalic);
  start.setUnderline(initial.Style & fsUnderline);
  start.setStrikeOut(initial.Style & fsStrikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, DialogOwner());
  if (!ok) return std::nullopt;
  TFont font = initial;
  font.Name = S(chosen.family());
  font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : (chosen.pixelSize() * 72 + 48) / 96;
  font.Height = 0;
  font.Style = (chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) | (chosen.underline() ? fsUnderline : 0) |
               (chosen.strikeOut() ? fsStrikeOut : 0);
  return font;
}

bool QtClipboard::HasPicture() { return QGuiApplication::clipboard()->mimeData()->hasImage(); }

std::optional<TBitmap> QtClipboard::GetPicture() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return std::nullopt;
  return FromQImage(image);
}

void QtClipboard::SetPicture(const TBitmap& picture) { QGuiApplication::clipboard()->setImage(ToQImage(picture).copy()); }

void QtClipboard::SetText(const std::string& text) { QGuiApplication::clipboard()->setText(Q(text)); }

struct QtPrinter::State {
  QPrinter printer{QPrinter::HighResolution};
  // Printing into PDF files of our naming: each print takes a new one.
  bool ownPdfFile = false;
};

namespace {

// The desktop's documents folder as the user's folder settings
// (xdg-user-dirs) name it, ~/Documents without them; it may not exist yet.
QString DocumentsLocation() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// Where a desktop without a print service prints: a PDF file in the
// documents folder, under a name no file has yet, so nothing is replaced.
QString UnusedPdfFile() {
  const QString folder = DocumentsLocation();
  for (int n = 1;; ++n) {
    const QString name = folder + (n == 1 ? QString("/Artimorphica print.pdf") : QString("/Artimorphica print %1.pdf").arg(n));
    if (!QFileInfo::exists(name)) return name;
  }
}

}  // namespace

QtPrinter::QtPrinter() : state_(nullptr) {}

QtPrinter::State& QtPrinter::Ensure() {
  if (state_) return *state_;
  state_ = new State;
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    state_->printer.setOutputFormat(QPrinter::PdfFormat);
    state_->ownPdfFile = true;
  }
  return *state_;
}
QtPrinter::QtPrinter(const std::string& pdfFile) : state_(new State) {
  state_->printer.setOutputFormat(QPrinter::PdfFormat);
  state_->printer.setOutputFileName(Q(pdfFile));
}
QtPrinter::~QtPrinter() { delete state_; }

bool QtPrinter::Available() {
  if (Ensure().printer.outputFormat() == QPrinter::PdfFormat) return true;
  return !QPrinterInfo::availablePrinters().isEmpty();
}

void QtPrinter::TakeUnusedPdfFile() {
  // Named afresh each time: the last print took its name, and the
  // documents folder may have been made or moved since start-up.
  if (state_->ownPdfFile && state_->printer.outputFormat() == QPrinter::PdfFormat)
    state_->printer.setOutputFileName(UnusedPdfFile());
}

std::string QtPrinter::Name() {
  const std::string file = OutputFile();
  return file.empty() ? S(state_->printer.printerName()) : file;
}

std::string QtPrinter::OutputFile() {
  Ensure();
  TakeUnusedPdfFile();
  if (state_->printer.outputFormat() != QPrinter::PdfFormat) return {};
  return S(state_->printer.outputFileName());
}

bool QtPrinter::Landscape() {
  Ensure();
  return state_->printer.pageLayout().orientation() == QPageLayout::Landscape;
}

void QtPrinter::SetLandscape(bool landscape) {
  Ensure();
  state_->printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

PrinterPage QtPrinter::Page() {
  Ensure();
  const QRect r = state_->printer.pageLayout().paintRectPixels(state_->printer.resolution());
  return PrinterPage{r.width(), r.height(), state_->printer.resolution(), state_->printer.resolution()};
}

bool QtPrinter::Setup() {
  Ensure();
  TakeUnusedPdfFile();
  WhileADialogShows timers;
  const QString file = state_->printer.outputFileName();
  QPrintDialog dialog(&state_->printer);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // A file the user named is theirs to replace.
  if (state_->printer.outputFileName() != file) state_->ownPdfFile = false;
  return accepted;
}

void QtPrinter::PrintPicture(const std::string& title, const TBitmap& picture, int left, int top, int width,
                             int height) {
  Ensure();
  TakeUnusedPdfFile();
  // A fresh account may have no documents folder yet.
  if (state_->ownPdfFile && state_->printer.outputFormat() == QPrinter::PdfFormat)
    QDir().mkpath(QFileInfo(state_->printer.outputFileName()).absolutePath());
  state_->printer.setDocName(Q(title));
  QPainter painter;
  if (!painter.begin(&state_->printer)) throw std::runtime_error("Print: the printer could not start " + title);
  painter.drawImage(QRect(left, top, width, height), ToQImage(picture));
  painter.end();
}

bool QtBrowser::OpenUrl(const std::string& url) {
  if (!HttpAddressAllowed(url)) return false;
  return QDesktopServices::openUrl(QUrl(Q(url)));
}

// A fresh account often has no documents folder yet: it is made on demand,
// so that the wallpaper picture has somewhere to go.
std::string QtDesktop::DocumentsFolder() {
  const QString folder = DocumentsLocation();
  if (!folder.isEmpty()) QDir().mkpath(folder);
  return S(folder);
}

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

std::vector<std::string> ProgramIconFiles(const std::string& resourceDir, const std::string& id) {
  std::vector<std::pair<int, QString>> found;
  const QDir resources(Q(resourceDir));
  const QDir hicolor(resources.absoluteFilePath("../icons/hicolor"));
  for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString file = hicolor.absoluteFilePath(size + "/apps/" + Q(id) + ".png");
    bool number = false;
    const int n = size.section('x', 0, 0).toInt(&number);
    if (number && size == QString("%1x%1").arg(n) && QFileInfo(file).isFile()) found.emplace_back(n, QDir::cleanPath(file));
  }
  if (found.empty()) {
    const QDir artwork(resources.absoluteFilePath("artwork"));
    for (const QString& name : artwork.entryList({"icon-*.png"}, QDir::Files)) {
      bool number = false;
      const int n = name.mid(5, name.size() - 9).toInt(&number);
      if (number) found.emplace_back(n, artwork.absoluteFilePath(name));
    }
  }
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

std::string QtDesktop::ConfigFolder() {
  return S(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/artimorphica");
}

bool QtDesktop::ShowsTranslucency() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11) return true;
  // A compositing manager owns the selection _NET_WM_CM_S<screen>.
  xcb_connection_t* connection = x11->connection();
  int screen = 0;
  if (const char* display = std::getenv("DISPLAY"))
    if (const char* dot = std::strrchr(display, '.'); dot && std::strchr(display, ':') < dot) screen = std::atoi(dot + 1);
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return true;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;  // never interned: nobody ever owned it
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
  if (!owner) return true;
  const bool composited = owner->owner != XCB_NONE;
  std::free(owner);
  return composited;
}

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
      "\"General\"]; d.writeConfig(\"Image\", " + ScriptString(uri) + "); d.writeConfig(\"FillMode\", 0); }";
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
