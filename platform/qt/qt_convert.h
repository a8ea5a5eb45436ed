#pragma once
// Conversions between the models' values and Qt's: texts, colours, fonts,
// cursors, pictures, and the keys and buttons of Qt's input events.
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QString>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/keys.h"

class QImage;
class QKeyEvent;

QString Q(const std::string& s);
std::string S(const QString& s);
QColor ToQColor(TColor c);
bool SameFont(const TFont& a, const TFont& b);
QFont ToQFont(const TFont& f);
// The screen's cursors by number: Qt's own, or the program's pictures.
QCursor ToQCursor(int cursor);
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton);
TMouseButton ButtonOf(Qt::MouseButton b);
TKey KeyOf(const QKeyEvent* e);
// Conversions between model pictures and Qt's. The image shares the
// bitmap's pixels.
QImage ToQImage(const TBitmap& bitmap);
TBitmap FromQImage(const QImage& image);
