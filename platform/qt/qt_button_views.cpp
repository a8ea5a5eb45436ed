#include "platform/qt/qt_base_view.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <type_traits>

#include "platform/qt/qt_control_views.h"
#include "platform/qt/qt_styled_colours.h"

namespace {

// A caption on one line in the button's own font when it fits, with the
// style's padding or, failing that, a tight one; else broken at the space
// nearest its middle; the font shrinks only while neither fits, so that a
// long caption keeps the font of the buttons beside it.
struct FittedCaption {
  QString text;
  QFont font;
  bool tight = false;
};

FittedCaption FitCaption(const QString& caption, const QFont& own, QSize box) {
  // The styles pad a caption by 10 pixels a side; a tight one gets 2.
  constexpr int kPadding = 10, kTightPadding = 2, kBorder = 1;
  QString broken = caption;
  if (const qsizetype middle = caption.size() / 2; caption.contains(' ')) {
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
      if (caption[i] == ' ' && (best < 0 || std::abs(i - middle) < std::abs(best - middle))) best = i;
    broken[best] = '\n';
  }
  const auto fits = [&](const QFont& font) -> std::optional<FittedCaption> {
    const QFontMetrics m(font);
    const int width = m.horizontalAdvance(caption);
    if (width + 2 * (kPadding + kBorder) <= box.width()) return FittedCaption{caption, font, false};
    if (width + 2 * (kTightPadding + kBorder) <= box.width()) return FittedCaption{caption, font, true};
    int widest = 0;
    for (const QString& line : broken.split('\n')) widest = std::max(widest, m.horizontalAdvance(line));
    if (broken != caption && widest + 2 * (kTightPadding + kBorder) <= box.width() &&
        2 * m.lineSpacing() + 2 * kBorder <= box.height())
      return FittedCaption{broken, font, true};
    return std::nullopt;
  };
  if (auto fitted = fits(own)) return *fitted;
  QFont font = own;
  for (int px = QFontInfo(own).pixelSize() - 1; px >= 7; --px) {
    font.setPixelSize(px);
    if (auto fitted = fits(font)) return *fitted;
  }
  return {broken, font, true};
}

class ButtonView : public BaseView {
 public:
  ButtonView(QtViewFactory& f, TButton& button) : BaseView(f, button), button_(button) {
    auto* w = new Forwarding<QPushButton>(f.App(), button, false, ParentWidget(f, button));
    // Enter presses the button that has the focus, as the platform's buttons
    // do; Qt's do so only inside a QDialog, which no form is.
    w->setAutoDefault(true);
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
    // The style sheet colours the captions: a colour of the button's own
    // (the batch's dark red "Process") and the tight padding of a long
    // caption go into a sheet of its own, disabled captions keeping the
    // style's colour.
    const TFont plain = button_.Parent() ? button_.Parent()->Font() : TFont{};
    QString sheet;
    if (model.Color != plain.Color) {
      const QColor disabled = w->palette().color(QPalette::Disabled, QPalette::ButtonText);
      sheet += QString("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                   .arg(StyledText(model.Color, true, QPalette::ButtonText).name(), disabled.name());
    }
    if (fitted.tight) sheet += "QPushButton { padding: 0px 2px; }";
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
    // After the sheet: a new sheet gives the button the application's font.
    if (w->font() != fitted.font) w->setFont(fitted.font);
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
    if (!button_.Glyph.Empty() && w->icon().isNull()) w->setIcon(QIcon(QPixmap::fromImage(ToQImage(button_.Glyph))));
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
