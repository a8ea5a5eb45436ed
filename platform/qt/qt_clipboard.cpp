/*
 * Passes pictures and text between the model's values and the system clipboard, with an absent
 * image reported as no value.
 */
#include "platform/qt/qt_services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/qt/qt_convert.h"

bool QtClipboard::HasPicture() { return QGuiApplication::clipboard()->mimeData()->hasImage(); }

std::optional<TBitmap> QtClipboard::GetPicture() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return std::nullopt;
  return FromQImage(image);
}

void QtClipboard::SetPicture(const TBitmap& picture) {
  // ToQImage only borrows the picture's pixels; the clipboard keeps its image after this call, so
  // it needs its own copy.
  QGuiApplication::clipboard()->setImage(ToQImage(picture).copy());
}

void QtClipboard::SetText(const std::string& text) { QGuiApplication::clipboard()->setText(Q(text)); }
