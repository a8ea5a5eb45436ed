#include "platform/qt/qt_services.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <cstdlib>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_while_dialog_shows.h"
#include "platform/ui/text_room.h"

// The window a dialog belongs to: the one in front, or with none of ours in
// front (at start-up, under the window that is still coming up, or just
// after a dialog closed) one that shows. Owned, the dialog stays above it,
// and the window system gives that window the keys back when the dialog
// closes. A hint or a menu is no window for it: a box owned by the
// toolbar's hint came up at the screen's corner.
QWidget* DialogOwner() {
  QWidget* owner = QApplication::activeWindow();
  if (!owner)
    for (QWidget* window : QApplication::topLevelWidgets()) {
      const Qt::WindowType type = window->windowType();
      if (type == Qt::ToolTip || type == Qt::Popup) continue;
      if (window->isVisible() && !window->isMinimized()) owner = window;
    }
  return owner;
}

namespace {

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
  // The box is as wide as its text, and a short notice ("File not found")
  // would have its title cut short: it widens for the title.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const QMargins margins = grid->contentsMargins();
    const int room = WidthForTitle(caption) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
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
  font.Style = (chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) |
               (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0);
  return font;
}
