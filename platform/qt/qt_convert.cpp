/*
 * Translates values between the models and Qt. Texts cross as UTF-8, while fonts, colours, cursors
 * and input events are mapped field by field or code by code. Cursors numbered above zero may come
 * from pictures the application holds, which pass through ToQImage. That function lends out a
 * bitmap's own pixels, while FromQImage fills a new bitmap.
 */
#include "platform/qt/qt_convert.h"

#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <algorithm>
#include <cstdlib>

#include "platform/ui/forms.h"

// Passing the length lets text with embedded zero characters through whole.
QString Q(const std::string& s) { return QString::fromUtf8(s.c_str(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

bool SameFont(const TFont& a, const TFont& b) {
  return a.Name == b.Name && a.Size == b.Size && a.Height == b.Height && a.Color == b.Color && a.Style == b.Style;
}

QFont ToQFont(const TFont& f) {
  QFont q(Q(f.Name));
  // A nonzero Height wins over Size and its sign is dropped: -16 gives 16 pixels. Otherwise Size
  // counts in points, raised to at least 1 because Qt refuses sizes of zero or below.
  if (f.Height != 0)
    q.setPixelSize(std::abs(f.Height));
  else
    q.setPointSize(std::max(f.Size, 1));
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setUnderline(f.Style & fsUnderline);
  q.setStrikeOut(f.Style & fsStrikeOut);
  return q;
}

QCursor ToQCursor(int cursor) {
  switch (cursor) {
    case crHandPoint: return Qt::PointingHandCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: break;
  }
  if (cursor > 0 && HasApplication()) {
    const auto& custom = Application().Screen().Cursors;
    if (auto it = custom.find(cursor); it != custom.end() && !it->second.Empty()) {
      const QImage image = ToQImage(it->second);
      // The hot spot is the picture's centre: a picture of 32 by 32 pixels puts it at 16, 16.
      return QCursor(QPixmap::fromImage(image), image.width() / 2, image.height() / 2);
    }
    // The program's hand cursor until its picture is drawn.
    if (cursor == 3) return Qt::OpenHandCursor;
  }
  return Qt::ArrowCursor;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TMouseButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

TKey KeyOf(const QKeyEvent* e) {
  const int k = e->key();
  const bool keypad = e->modifiers() & Qt::KeypadModifier;
  // Qt gives one key code for a letter with or without Shift, so both yield the capital.
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<TKey>('A' + (k - Qt::Key_A));
  // Digit 5 becomes 0x65 on the keypad and 0x35 in the top row.
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<TKey>((keypad ? 0x60 : '0') + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<TKey>(VK_F1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Plus: return keypad ? VK_ADD : static_cast<TKey>(0xBB);
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : static_cast<TKey>(0xBD);
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return 0;
  }
}

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  // Alpha is honoured only in a 32-bit bitmap that declares it; in RGB32 Qt ignores the fourth
  // byte.
  const QImage::Format format = bitmap.PixelFormat() == pf32bit
                                    ? (bitmap.AlphaFormat() == afDefined ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                                    : QImage::Format_BGR888;
  // No pixels are copied here, so the bitmap must outlive the image and keep its storage, unless
  // the caller takes a copy().
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.RowBytes()), format);
}

TBitmap FromQImage(const QImage& image) {
  // BGR888 has no alpha channel, so transparency is lost here.
  const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
  TBitmap bitmap(rgb.width(), rgb.height());
  for (int y = 0; y < rgb.height(); ++y)
    std::copy(rgb.constScanLine(y), rgb.constScanLine(y) + bitmap.RowBytes(), bitmap.ScanLine(y));
  return bitmap;
}
