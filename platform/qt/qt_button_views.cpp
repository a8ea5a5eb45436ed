#include "platform/qt/qt_base_view.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "platform/qt/qt_control_views.h"

namespace {

// A caption on one line when it fits the button, else broken at the space
// nearest its middle; the font shrinks while neither fits.
struct FittedCaption {
  QString text;
  QFont font;
  bool broken = false;
};

FittedCaption FitCaption(const QString& caption, QFont font, QSize box) {
  // The styles pad a caption by 10 pixels a side; a broken one gets 2.
  constexpr int kPadding = 10, kBrokenPadding = 2, kBorder = 1;
  QString broken = caption;
  if (const qsizetype middle = caption.size() / 2; caption.contains(' ')) {
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
      if (caption[i] == ' ' && (best < 0 || std::abs(i - middle) < std::abs(best - middle))) best = i;
    broken[best] = '\n';
  }
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
  for (int px = pixels; px >= 7; --px) {
    font.setPixelSize(px);
    const QFontMetrics m(font);
    if (m.horizontalAdvance(caption) + 2 * (kPadding + kBorder) <= box.width()) return {caption, font, false};
    int widest = 0;
    for (const QString& line : broken.split('\n')) widest = std::max(widest, m.horizontalAdvance(line));
    if (broken != caption && widest + 2 * (kBrokenPadding + kBorder) <= box.width() &&
        2 * m.lineSpacing() + 2 * kBorder <= box.height())
      return {broken, font, true};
  }
  return {broken, font, broken != caption};
}

class ButtonView : public BaseView {
 public:
  ButtonView(QtViewFactory& f, TButton& button) : BaseView(f, button), button_(button) {
    auto* w = new Forwarding<QPushButton>(f.App(), button, false, ParentWidget(f, button));
    QObject::connect(w, &QPushButton::clicked, [&app = f.App(), &button] { app.Dispatch([&] { button.Click(); }); });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QPushButton*>(widget_.data());
    // The model's font, which the forms size their buttons by and which
    // a caption too long for its button is fitted in.
    const TFont& model = button_.Font();
    const FittedCaption fitted = FitCaption(Q(button_.Caption()), ToQFont(model), w->size());
    if (w->text() != fitted.text) w->setText(fitted.text);
    if (w->font() != fitted.font) w->setFont(fitted.font);
    // The style sheet colours the captions: a colour of the button's own
    // (the batch's dark red "Process") and a tighter padding for a broken
    // caption go into a sheet of its own, disabled captions keeping the
    // style's colour.
    const TFont plain = button_.Parent() ? button_.Parent()->Font() : TFont{};
    QString sheet;
    if (model.Color != plain.Color) {
      const QColor disabled = w->palette().color(QPalette::Disabled, QPalette::ButtonText);
      sheet += QString("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                   .arg(ToQColor(model.Color).name(), disabled.name());
    }
    if (fitted.broken) sheet += "QPushButton { padding: 0px 2px; }";
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
  }

 private:
  TButton& button_;
};

class SpeedButtonView : public BaseView {
 public:
  SpeedButtonView(QtViewFactory& f, TSpeedButton& button) : BaseView(f, button), button_(button) {
    auto* w = new Forwarding<QToolButton>(f.App(), button, false, ParentWidget(f, button));
    w->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QObject::connect(w, &QToolButton::clicked, [&app = f.App(), &button] { app.Dispatch([&] { button.Click(); }); });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QToolButton*>(widget_.data());
    if (w->text() != Q(button_.Caption())) w->setText(Q(button_.Caption()));
    w->setAutoRaise(button_.Flat);
    if (!button_.Glyph.Empty() && w->icon().isNull())
      w->setIcon(QIcon(QPixmap::fromImage(ToQImage(button_.Glyph))));
  }

 private:
  TSpeedButton& button_;
};

template <class Model, class QtWidget>
class CheckView : public BaseView {
 public:
  CheckView(QtViewFactory& f, Model& model) : BaseView(f, model), model_(model) {
    auto* w = new Forwarding<QtWidget>(f.App(), model, false, ParentWidget(f, model));
    if constexpr (std::is_same_v<QtWidget, QRadioButton>) w->setAutoExclusive(false);
    QObject::connect(w, &QtWidget::clicked, [&app = f.App(), &model](bool checked) {
      if (checked != model.Checked()) app.Dispatch([&] { model.Click(); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QtWidget*>(widget_.data());
    const QSignalBlocker block(w);
    if (w->text() != Q(model_.Caption())) w->setText(Q(model_.Caption()));
    if (w->isChecked() != model_.Checked()) w->setChecked(model_.Checked());
    SyncFont(QPalette::WindowText);
  }

 private:
  Model& model_;
};

}  // namespace

std::unique_ptr<ControlView> MakeButtonView(QtViewFactory& f, TButton& button) {
  return std::make_unique<ButtonView>(f, button);
}

std::unique_ptr<ControlView> MakeSpeedButtonView(QtViewFactory& f, TSpeedButton& button) {
  return std::make_unique<SpeedButtonView>(f, button);
}

std::unique_ptr<ControlView> MakeCheckBoxView(QtViewFactory& f, TCheckBox& box) {
  return std::make_unique<CheckView<TCheckBox, QCheckBox>>(f, box);
}

std::unique_ptr<ControlView> MakeRadioButtonView(QtViewFactory& f, TRadioButton& button) {
  return std::make_unique<CheckView<TRadioButton, QRadioButton>>(f, button);
}
