#include "platform/qt/qt_services.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <stdexcept>

#include "platform/qt/qt_convert.h"
#include "platform/qt/qt_desktop_folders.h"
#include "platform/qt/qt_while_dialog_shows.h"

struct QtPrinter::State {
  QPrinter printer{QPrinter::HighResolution};
  // Printing into PDF files of our naming: each print takes a new one.
  bool ownPdfFile = false;
};

namespace {

// Where a desktop without a print service prints: a PDF file in the
// documents folder, under a name no file has yet, so nothing is replaced.
QString UnusedPdfFile() {
  const QString folder = DocumentsLocation();
  for (int n = 1;; ++n) {
    const QString name =
        folder + (n == 1 ? QString("/Artimorphica print.pdf") : QString("/Artimorphica print %1.pdf").arg(n));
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
