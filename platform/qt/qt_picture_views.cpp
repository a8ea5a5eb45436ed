#include "platform/qt/qt_base_view.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTimer>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/qt/qt_control_views.h"

namespace {

// The source index shown at pane pixel `d` of `shownSize` pixels when a
// picture side of `pictureSize` pixels is laid over them (nearest sample).
int ShownIndex(int d, int shownSize, int pictureSize) {
  if (shownSize == pictureSize) return d;
  const int64_t i = (2 * static_cast<int64_t>(d) + 1) * pictureSize / (2 * static_cast<int64_t>(shownSize));
  return static_cast<int>(std::clamp<int64_t>(i, 0, pictureSize - 1));
}

// The pane pixels `part` of a 24-bit picture laid over `shown`, in the
// screen's own format: only what the paint exposes is sampled, at the
// pane's scale, so a 12-megapixel picture costs what the pane shows of it.
QImage ShownPart(const TBitmap& picture, const QRect& shown, const QRect& part) {
  QImage out(part.size(), QImage::Format_RGB32);
  const int pw = picture.Width(), ph = picture.Height();
  std::vector<int> columns(static_cast<size_t>(part.width()));
  for (int i = 0; i < part.width(); ++i) columns[i] = 3 * ShownIndex(part.x() + i - shown.x(), shown.width(), pw);
  const uint8_t* bits = picture.Bits();
  for (int j = 0; j < part.height(); ++j) {
    const uint8_t* row = bits + picture.RowBytes() * ShownIndex(part.y() + j - shown.y(), shown.height(), ph);
    auto* to = reinterpret_cast<QRgb*>(out.scanLine(j));
    for (int i = 0; i < part.width(); ++i) {
      const uint8_t* p = row + columns[i];
      to[i] = 0xFF000000u | static_cast<QRgb>(p[2]) << 16 | static_cast<QRgb>(p[1]) << 8 | p[0];
    }
  }
  return out;
}

// Paints at a pace their own cost allows: a paint asked for soon after the
// last one waits until the time since that paint is many times what it
// took, and the requests meanwhile become one. A run refreshes its result
// after every few strokes; so the pane still follows it several times a
// second while showing it takes a small, bounded share of the run. The
// cost is the paint's processor time on this thread: on a loaded machine a
// paint the system held up for a second would otherwise keep the pane
// still for sixteen.
class PaintPace {
 public:
  PaintPace() { clock_.start(); }
  // Milliseconds a paint asked for now should wait; 0 for at once.
  int Wait() const {
    if (lastEnd_ < 0) return 0;
    const qint64 due = lastEnd_ + kSpacing * lastCost_;
    return static_cast<int>(std::max<qint64>(0, (due - clock_.nsecsElapsed() + 999999) / 1000000));
  }
  void Started() { started_ = ThreadNanoseconds(); }
  void Ended() {
    lastEnd_ = clock_.nsecsElapsed();
    lastCost_ = ThreadNanoseconds() - started_;
  }

 private:
  static qint64 ThreadNanoseconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
  }
  // At most one part in this many of the time goes to the paints.
  static constexpr qint64 kSpacing = 16;
  QElapsedTimer clock_;
  qint64 started_ = 0;
  qint64 lastEnd_ = -1;
  qint64 lastCost_ = 0;
};

class ImageWidget : public Forwarding<QWidget> {
 public:
  ImageWidget(TApplication& app, TImage& image, QWidget* parent)
      : Forwarding<QWidget>(app, image, true, parent), image_(image) {
    later_.setSingleShot(true);
    QObject::connect(&later_, &QTimer::timeout, this, [this] { update(); });
  }
  // A paint now (or, with `now` false, at the next pass of the loop), or
  // one later at the pace of the paints.
  void Paint(bool now) {
    const int wait = isVisible() ? pace_.Wait() : 0;
    if (wait == 0) {
      later_.stop();
      if (now)
        repaint();
      else
        update();
    } else if (!later_.isActive()) {
      later_.start(wait);
    }
  }
  // Where the whole picture lies in the widget.
  QRect Shown() const {
    const TBitmap& picture = image_.Picture();
    if (image_.Stretch()) return rect();
    const QSize size(picture.Width(), picture.Height());
    if (image_.Center()) return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    return QRect(QPoint(0, 0), size);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const TBitmap& picture = image_.Picture();
    if (picture.Empty()) return;
    pace_.Started();
    QPainter painter(this);
    if (picture.PixelFormat() == pf24bit) {
      const QRect shown = Shown(), part = event->rect() & shown;
      if (!part.isEmpty()) painter.drawImage(part.topLeft(), ShownPart(picture, shown, part));
    } else {
      // Pictures with their own transparency (the small ones) blend as they are.
      const QImage q = ToQImage(picture);
      painter.drawImage(Shown(), q);
    }
    pace_.Ended();
  }

 private:
  TImage& image_;
  PaintPace pace_;
  QTimer later_;
};

class ImageView : public BaseView {
 public:
  ImageView(QtViewFactory& f, TImage& image) : BaseView(f, image), image_(image) {
    Attach(new ImageWidget(f.App(), image, ParentWidget(f, image)));
  }
  void Invalidate() override {
    Sync();  // an auto-sized control may have taken a new size
    if (widget_) Pane().Paint(false);
  }
  void Repaint() override {
    Sync();
    if (widget_) Pane().Paint(true);
  }

 protected:
  // A picture that covers the whole widget paints every pixel of it: what
  // lies below (the pane's paint box) need not paint first.
  void SyncSpecific() override {
    const TBitmap& picture = image_.Picture();
    const bool covers = !picture.Empty() && picture.PixelFormat() == pf24bit && Pane().Shown().contains(Pane().rect());
    if (widget_->testAttribute(Qt::WA_OpaquePaintEvent) != covers)
      widget_->setAttribute(Qt::WA_OpaquePaintEvent, covers);
  }

 private:
  ImageWidget& Pane() { return *static_cast<ImageWidget*>(widget_.data()); }
  TImage& image_;
};

// What a paint box shows of the drawing made on it since its last paint
// (the split bar's guide line, the sweeps), laid over the controls in front
// of the box, as drawing on a shared canvas shows on screen; the next paint
// drops it.
class PaintOverlay : public QWidget {
 public:
  explicit PaintOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  QImage image;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, image);
  }
};

class PaintBoxWidget : public Forwarding<QWidget> {
 public:
  PaintBoxWidget(TApplication& app, TPaintBox& box, QWidget* parent)
      : Forwarding<QWidget>(app, box, true, parent), box_(box) {}
  ~PaintBoxWidget() override { delete overlay_.data(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (box_.PaintPending() || box_.Surface().Width() != width() || box_.Surface().Height() != height())
      app_.Dispatch([&] { box_.Paint(); });
    if (box_.Surface().Empty()) return;
    const QImage now = ToQImage(box_.Surface());
    QPainter painter(this);
    painter.drawImage(0, 0, now);
    if (box_.PaintCount() != paintedCount_ || painted_.size() != now.size() || painted_.format() != now.format()) {
      paintedCount_ = box_.PaintCount();
      painted_ = now.copy();
      if (overlay_) overlay_->hide();
    } else {
      ShowDrawnSincePaint(now);
    }
  }

 private:
  void ShowDrawnSincePaint(const QImage& now) {
    const int bytes = now.depth() / 8;
    QImage drawn;
    for (int y = 0; y < now.height(); ++y) {
      const uchar* a = now.constScanLine(y);
      const uchar* b = painted_.constScanLine(y);
      if (std::memcmp(a, b, static_cast<size_t>(now.width() * bytes)) == 0) continue;
      if (drawn.isNull()) {
        drawn = QImage(now.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
      }
      for (int x = 0; x < now.width(); ++x)
        if (std::memcmp(a + x * bytes, b + x * bytes, static_cast<size_t>(bytes)) != 0)
          drawn.setPixel(x, y, now.pixel(x, y) | 0xFF000000u);
    }
    if (drawn.isNull()) {
      if (overlay_) overlay_->hide();
      return;
    }
    if (!overlay_) overlay_ = new PaintOverlay(parentWidget());
    overlay_->image = std::move(drawn);
    overlay_->setGeometry(geometry());
    overlay_->raise();
    overlay_->show();
    overlay_->update();
  }

  TPaintBox& box_;
  QImage painted_;
  int paintedCount_ = -1;
  QPointer<PaintOverlay> overlay_;
};

class PaintBoxView : public BaseView {
 public:
  PaintBoxView(QtViewFactory& f, TPaintBox& box) : BaseView(f, box) {
    Attach(new PaintBoxWidget(f.App(), box, ParentWidget(f, box)));
  }
};

class ShapeWidget : public Forwarding<QWidget> {
 public:
  ShapeWidget(TApplication& app, TShape& shape, QWidget* parent)
      : Forwarding<QWidget>(app, shape, true, parent), shape_(shape) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const TPen& pen = shape_.Pen();
    const int inset = pen.Style == psClear ? 0 : pen.Width;
    if (pen.Style == psClear)
      painter.setPen(Qt::NoPen);
    else
      painter.setPen(QPen(ToQColor(pen.Color), pen.Width));
    painter.setBrush(shape_.Brush().Style == bsClear ? QBrush() : QBrush(ToQColor(shape_.Brush().Color)));
    QRect r = rect().adjusted(inset / 2, inset / 2, -(inset + 1) / 2, -(inset + 1) / 2);
    const TShapeType type = shape_.Shape();
    if (type == stSquare || type == stCircle) {
      const int side = std::min(r.width(), r.height());
      r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    }
    switch (type) {
      case stEllipse:
      case stCircle: painter.drawEllipse(r); break;
      case stRoundRect: painter.drawRoundedRect(r, r.width() / 4.0, r.height() / 4.0); break;
      default: painter.drawRect(r);
    }
  }

 private:
  TShape& shape_;
};

class ShapeView : public BaseView {
 public:
  ShapeView(QtViewFactory& f, TShape& shape) : BaseView(f, shape) {
    Attach(new ShapeWidget(f.App(), shape, ParentWidget(f, shape)));
  }

 protected:
  void SyncSpecific() override { widget_->update(); }
};

}  // namespace

std::unique_ptr<ControlView> MakeImageView(QtViewFactory& f, TImage& image) {
  return std::make_unique<ImageView>(f, image);
}

std::unique_ptr<ControlView> MakePaintBoxView(QtViewFactory& f, TPaintBox& box) {
  return std::make_unique<PaintBoxView>(f, box);
}

std::unique_ptr<ControlView> MakeShapeView(QtViewFactory& f, TShape& shape) {
  return std::make_unique<ShapeView>(f, shape);
}
