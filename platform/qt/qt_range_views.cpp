#include "platform/qt/qt_base_view.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/qt_control_views.h"

namespace {

// A click on the groove pages the value while the button is down, which
// the model takes as a drag in progress, and Qt reports no slider release
// for it: the release is passed on here, as after a drag of the handle.
class GrooveRelease : public QObject {
 public:
  GrooveRelease(QSlider* slider, TApplication& app, TTrackBar& track)
      : QObject(slider), slider_(slider), app_(app), track_(track) {}
  void ValueChanged() {
    if (app_.Screen().LeftButtonDown && !slider_->isSliderDown()) pending_ = true;
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && pending_) {
      pending_ = false;
      app_.Screen().LeftButtonDown = false;
      app_.Dispatch([this] { track_.Scrolled(slider_->value()); });
    }
    return false;
  }

 private:
  QSlider* slider_;
  TApplication& app_;
  TTrackBar& track_;
  bool pending_ = false;
};

class TrackBarView : public BaseView {
 public:
  TrackBarView(QtViewFactory& f, TTrackBar& track) : BaseView(f, track), track_(track) {
    auto* w = new Forwarding<QSlider>(f.App(), track, false, ParentWidget(f, track));
    TApplication& app = f.App();
    QObject::connect(w, &QSlider::sliderPressed, [&app] { app.Screen().LeftButtonDown = true; });
    auto* groove = new GrooveRelease(w, app, track);
    w->installEventFilter(groove);
    QObject::connect(w, &QSlider::valueChanged, [&app, &track, groove](int value) {
      groove->ValueChanged();
      app.Dispatch([&] { track.Scrolled(value); });
    });
    QObject::connect(w, &QSlider::sliderReleased, [&app, &track, w] {
      app.Screen().LeftButtonDown = false;
      app.Dispatch([&] { track.Scrolled(w->value()); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QSlider*>(widget_.data());
    const QSignalBlocker block(w);
    w->setOrientation(track_.Orientation == trHorizontal ? Qt::Horizontal : Qt::Vertical);
    // A vertical track bar has its minimum at the top, Qt's at the bottom.
    w->setInvertedAppearance(track_.Orientation != trHorizontal);
    w->setInvertedControls(track_.Orientation != trHorizontal);
    if (w->minimum() != track_.Min() || w->maximum() != track_.Max()) w->setRange(track_.Min(), track_.Max());
    if (w->value() != track_.Position()) w->setValue(track_.Position());
    w->setTickPosition(track_.TickStyle == tsNone ? QSlider::NoTicks : QSlider::TicksBelow);
    // A track bar that is no tab stop still takes a click; Tab passes it by.
    w->setFocusPolicy(track_.TabStop ? Qt::StrongFocus : Qt::ClickFocus);
    w->setTickInterval(track_.Frequency);
    w->setPageStep(track_.PageSize);
  }

 private:
  TTrackBar& track_;
};

class ScrollBarView : public BaseView {
 public:
  ScrollBarView(QtViewFactory& f, TScrollBar& bar) : BaseView(f, bar), bar_(bar) {
    auto* w = new Forwarding<QScrollBar>(f.App(), bar, false, ParentWidget(f, bar));
    QObject::connect(w, &QScrollBar::valueChanged,
                     [&app = f.App(), &bar](int value) { app.Dispatch([&] { bar.SetPosition(value); }); });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QScrollBar*>(widget_.data());
    const QSignalBlocker block(w);
    w->setOrientation(bar_.Kind == trHorizontal ? Qt::Horizontal : Qt::Vertical);
    w->setRange(bar_.Min(), bar_.Max());
    if (w->value() != bar_.Position()) w->setValue(bar_.Position());
  }

 private:
  TScrollBar& bar_;
};

class UpDownView : public BaseView {
 public:
  UpDownView(QtViewFactory& f, TUpDown& updown) : BaseView(f, updown) {
    auto* w = new Forwarding<QWidget>(f.App(), updown, false, ParentWidget(f, updown));
    const bool horizontal = updown.Orientation == udHorizontal;
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(w)) : new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const TUDBtnType order[2] = {horizontal ? btPrev : btNext, horizontal ? btNext : btPrev};
    for (TUDBtnType button : order) {
      auto* arrow = new QToolButton(w);
      if (horizontal)
        arrow->setArrowType(button == btNext ? Qt::RightArrow : Qt::LeftArrow);
      else
        arrow->setArrowType(button == btNext ? Qt::UpArrow : Qt::DownArrow);
      arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      // The styles pad buttons for a caption; an arrow this small would be
      // padded out of sight.
      arrow->setStyleSheet("QToolButton { padding: 0px; }");
      QObject::connect(arrow, &QToolButton::clicked,
                       [&app = f.App(), &updown, button] { app.Dispatch([&] { updown.ClickButton(button); }); });
      // Letting go of an arrow is the spinner's mouse-up. Qt reports the
      // release before the click, so it is queued behind the step.
      QObject::connect(arrow, &QToolButton::released,
                       [&app = f.App(), &updown] { app.Post([&updown] { updown.MouseUp(mbLeft, 0, 0, 0); }); });
      layout->addWidget(arrow);
    }
    Attach(w);
  }
};

class ProgressBarView : public BaseView {
 public:
  ProgressBarView(QtViewFactory& f, TProgressBar& bar) : BaseView(f, bar), bar_(bar) {
    auto* w = new Forwarding<QProgressBar>(f.App(), bar, true, ParentWidget(f, bar));
    w->setTextVisible(false);
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QProgressBar*>(widget_.data());
    if (w->minimum() != bar_.Min() || w->maximum() != bar_.Max()) w->setRange(bar_.Min(), bar_.Max());
    if (w->value() != bar_.Position()) w->setValue(bar_.Position());
  }

 private:
  TProgressBar& bar_;
};

}  // namespace

std::unique_ptr<ControlView> MakeTrackBarView(QtViewFactory& f, TTrackBar& track) {
  return std::make_unique<TrackBarView>(f, track);
}

std::unique_ptr<ControlView> MakeScrollBarView(QtViewFactory& f, TScrollBar& bar) {
  return std::make_unique<ScrollBarView>(f, bar);
}

std::unique_ptr<ControlView> MakeUpDownView(QtViewFactory& f, TUpDown& updown) {
  return std::make_unique<UpDownView>(f, updown);
}

std::unique_ptr<ControlView> MakeProgressBarView(QtViewFactory& f, TProgressBar& bar) {
  return std::make_unique<ProgressBarView>(f, bar);
}
