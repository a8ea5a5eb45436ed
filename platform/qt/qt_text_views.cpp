#include "platform/qt/qt_base_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include "platform/qt/qt_control_views.h"
#include "platform/qt/qt_styled_colours.h"

namespace {

// Labels show "&&" as "&" and drop single mnemonic marks.
QString WithoutMnemonics(const std::string& caption) {
  QString out;
  const QString in = Q(caption);
  for (int i = 0; i < in.size(); ++i) {
    if (in[i] == '&') {
      if (i + 1 < in.size() && in[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += in[i];
  }
  return out;
}

class LabelView : public BaseView {
 public:
  LabelView(QtViewFactory& f, TLabel& label) : BaseView(f, label), label_(label) {
    auto* w = new Forwarding<QLabel>(f.App(), label, true, ParentWidget(f, label));
    w->setAttribute(Qt::WA_TranslucentBackground);
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QLabel*>(widget_.data());
    const QString text = label_.ShowAccelChar ? WithoutMnemonics(label_.Caption()) : Q(label_.Caption());
    if (w->text() != text) w->setText(text);
    Qt::Alignment a = Qt::AlignVCenter;
    a |= label_.Alignment() == taRightJustify ? Qt::AlignRight
         : label_.Alignment() == taCenter     ? Qt::AlignHCenter
                                              : Qt::AlignLeft;
    if (w->alignment() != a) w->setAlignment(a);
    SyncFont(QPalette::WindowText);
    // The model measures with its own fonts; where Qt's font for the text
    // is wider, an auto-sized label grows rather than cutting its caption.
    if (label_.AutoSize()) {
      const int need = w->fontMetrics().horizontalAdvance(text) + 1;
      if (w->width() < need) {
        QRect r = w->geometry();
        if (label_.Alignment() == taRightJustify)
          r.setLeft(r.right() - need + 1);
        else
          r.setWidth(need);
        w->setGeometry(r);
      }
    }
  }

 private:
  TLabel& label_;
};

class EditView : public BaseView {
 public:
  EditView(QtViewFactory& f, TEdit& edit) : BaseView(f, edit), edit_(edit) {
    auto* w = new Forwarding<QLineEdit>(f.App(), edit, true, ParentWidget(f, edit));
    QObject::connect(w, &QLineEdit::textEdited, [&app = f.App(), &edit](const QString& text) {
      app.Dispatch([&] { edit.SetText(text.toUtf8().toStdString()); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QLineEdit*>(widget_.data());
    const QSignalBlocker block(w);
    if (w->text() != Q(edit_.Text())) {
      w->setText(Q(edit_.Text()));
      // A text set by the program shows from its start, as the platform's
      // edit boxes do; Qt's would scroll to its end.
      w->setCursorPosition(0);
    }
    if (edit_.SelectAllRequests() != selectAllSeen_) {
      selectAllSeen_ = edit_.SelectAllRequests();
      if (edit_.AllSelected()) w->selectAll();
    }
    w->setReadOnly(edit_.ReadOnly);
    w->setFrame(edit_.BorderVisible);
    if (edit_.MaxLength > 0) w->setMaxLength(edit_.MaxLength);
    if (edit_.NumbersOnly && !w->validator())
      w->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), w));
    SyncFieldColours();
  }

 private:
  TEdit& edit_;
  int selectAllSeen_ = 0;
};

class MemoView : public BaseView {
 public:
  MemoView(QtViewFactory& f, TMemo& memo) : BaseView(f, memo), memo_(memo) {
    auto* w = new Forwarding<QPlainTextEdit>(f.App(), memo, true, ParentWidget(f, memo));
    QObject::connect(w, &QPlainTextEdit::textChanged, [&app = f.App(), &memo, w] {
      if (!memo.ReadOnly) app.Dispatch([&] { memo.SetText(w->toPlainText().toUtf8().toStdString()); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QPlainTextEdit*>(widget_.data());
    const QSignalBlocker block(w);
    const QString text = Q(memo_.Text());
    if (w->toPlainText() != text) w->setPlainText(text);
    // A read-only box shows its message with no caret and takes no focus.
    w->setReadOnly(memo_.ReadOnly);
    w->setTextInteractionFlags(memo_.ReadOnly ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
    w->setFocusPolicy(memo_.ReadOnly ? Qt::NoFocus : Qt::StrongFocus);
    w->setFrameShape(memo_.BorderVisible ? QFrame::StyledPanel : QFrame::NoFrame);
    SyncFont(QPalette::Text);
    // The styles paint scroll areas' viewports from the application's
    // palette; a sheet of the box's own keeps its colours and its text
    // readable in every style.
    // The sheet names the font too: a sheet of its own drops the one set.
    const QFont font = ToQFont(memo_.Font());
    const QString size =
        font.pixelSize() > 0 ? QString("%1px").arg(font.pixelSize()) : QString("%1pt").arg(font.pointSize());
    const QString sheet =
        QString("QPlainTextEdit { background-color: %1; color: %2; font-family: \"%3\"; font-size: %4; }")
            .arg(StyledField(memo_.Color()).name(),
                 StyledText(memo_.Font().Color, IsFieldColour(memo_.Color()), QPalette::Text).name(), font.family(),
                 size);
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
  }

 private:
  TMemo& memo_;
};

}  // namespace

std::unique_ptr<ControlView> MakeLabelView(QtViewFactory& f, TLabel& label) {
  return std::make_unique<LabelView>(f, label);
}

std::unique_ptr<ControlView> MakeEditView(QtViewFactory& f, TEdit& edit) { return std::make_unique<EditView>(f, edit); }

std::unique_ptr<ControlView> MakeMemoView(QtViewFactory& f, TMemo& memo) { return std::make_unique<MemoView>(f, memo); }
