#include "platform/qt/qt_base_view.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "platform/qt/qt_control_views.h"
#include "platform/qt/qt_styled_colours.h"

namespace {

QStringList ItemsOf(const TItemsControl& c) {
  QStringList items;
  for (const std::string& s : c.Items()) items << Q(s);
  return items;
}

class ComboBoxView : public BaseView {
 public:
  ComboBoxView(QtViewFactory& f, TComboBox& combo) : BaseView(f, combo), combo_(combo) {
    auto* w = new Forwarding<QComboBox>(f.App(), combo, false, ParentWidget(f, combo));
    QObject::connect(w, QOverload<int>::of(&QComboBox::activated),
                     [&app = f.App(), &combo](int index) { app.Dispatch([&] { combo.Select(index); }); });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QComboBox*>(widget_.data());
    const QSignalBlocker block(w);
    SyncFont(QPalette::NoRole);
    const QStringList items = ItemsOf(combo_);
    if (items != items_) {
      items_ = items;
      w->clear();
      w->addItems(items);
    }
    if (w->currentIndex() != combo_.ItemIndex()) w->setCurrentIndex(combo_.ItemIndex());
    // Shown while no item is selected.
    const QString text = combo_.ItemIndex() < 0 ? Q(combo_.Text()) : QString();
    if (w->placeholderText() != text) w->setPlaceholderText(text);
  }

 private:
  TComboBox& combo_;
  QStringList items_;
};

// An owner-drawn list shows the rows its model paints; a click on a row
// selects it as on a standard list.
class OwnerDrawnListWidget : public Forwarding<QWidget> {
 public:
  OwnerDrawnListWidget(TApplication& app, TListBox& list, QWidget* parent)
      : Forwarding<QWidget>(app, list, false, parent), list_(list) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    TBitmap surface;
    app_.Dispatch([&] { list_.PaintItems(surface); });
    if (surface.Empty()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, ToQImage(surface));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    Forwarding<QWidget>::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !rect().contains(p)) return;
    const int row = list_.ItemAtPos(p.x(), p.y());
    if (row >= 0) app_.Dispatch([&] { list_.Select(row); });
  }

 private:
  TListBox& list_;
};

class OwnerDrawnListView : public BaseView {
 public:
  OwnerDrawnListView(QtViewFactory& f, TListBox& list) : BaseView(f, list) {
    Attach(new OwnerDrawnListWidget(f.App(), list, ParentWidget(f, list)));
  }

 protected:
  // Rows and highlight live in the model: repaint on every change.
  void SyncSpecific() override { widget_->update(); }
};

class ListBoxView : public BaseView {
 public:
  ListBoxView(QtViewFactory& f, TListBox& list) : BaseView(f, list), list_(list) {
    auto* w = new Forwarding<QListWidget>(f.App(), list, false, ParentWidget(f, list));
    if (list.MultiSelect) {
      w->setSelectionMode(QAbstractItemView::ExtendedSelection);
      // The user's selection goes to the model row by row.
      QObject::connect(w, &QListWidget::itemSelectionChanged, [&app = f.App(), &list, w] {
        app.Dispatch([&] {
          for (int row = 0; row < w->count() && row < list.Count(); ++row)
            list.SetSelected(row, w->item(row)->isSelected());
        });
      });
    }
    QObject::connect(w, &QListWidget::itemClicked, [&app = f.App(), &list, w](QListWidgetItem* item) {
      const int row = w->row(item);
      app.Dispatch([&] { list.Select(row); });
    });
    Attach(w);
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<QListWidget*>(widget_.data());
    const QSignalBlocker block(w);
    const QStringList items = ItemsOf(list_);
    if (items != items_) {
      items_ = items;
      w->clear();
      w->addItems(items);
    }
    if (w->currentRow() != list_.ItemIndex()) w->setCurrentRow(list_.ItemIndex(), QItemSelectionModel::NoUpdate);
    if (list_.MultiSelect) {
      for (int row = 0; row < w->count(); ++row)
        if (w->item(row)->isSelected() != list_.Selected(row)) w->item(row)->setSelected(list_.Selected(row));
    } else if (w->currentRow() >= 0 && !w->currentItem()->isSelected()) {
      w->currentItem()->setSelected(true);
    }
    // The style sheet paints the list's field; a text colour pushed into
    // the palette after it would win over the sheet's and leave the model's
    // black on the dark styles' near-black field.
    SyncFont(QPalette::NoRole);
  }

 private:
  TListBox& list_;
  QStringList items_;
};

// The cells as Qt's table asks for them: only those it paints, so a grid
// of any size shows at once. The counts are those of the last reset, as
// Qt requires between its signals.
class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(TStringGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : cols_; }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.row() < grid_.FixedRows ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const bool fixed = index.row() < grid_.FixedRows;
    switch (role) {
      case Qt::DisplayRole: return ShownText(grid_.Cell(index.column(), index.row()));
      // The cells take the model's colours, so their text reads whatever
      // the style paints item views with; the fixed rows are shaded as the
      // style's faces.
      case Qt::ForegroundRole:
        return QBrush(StyledText(grid_.Font().Color, fixed || IsFieldColour(grid_.Color()),
                                 fixed ? QPalette::WindowText : QPalette::Text));
      case Qt::BackgroundRole: return QBrush(fixed ? StyledFace(clBtnFace) : StyledField(grid_.Color()));
      default: return {};
    }
  }

  // The model's counts changed: everything anew; else the cells' texts.
  void Refresh() {
    if (rows_ != grid_.RowCount() || cols_ != grid_.ColCount()) {
      beginResetModel();
      rows_ = grid_.RowCount();
      cols_ = grid_.ColCount();
      endResetModel();
    } else if (rows_ > 0 && cols_ > 0) {
      emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
    }
  }

 private:
  // No column shows more than a few hundred characters; laying out a cell
  // of megabytes to cut it at the column's edge takes seconds and
  // gigabytes.
  static QString ShownText(const std::string& cell) {
    constexpr size_t kShownBytes = 1024;
    if (cell.size() <= kShownBytes) return Q(cell);
    size_t cut = kShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return Q(cell.substr(0, cut)) + QChar(0x2026);
  }

  TStringGrid& grid_;
  int rows_ = 0, cols_ = 0;
};

// The grid shows every cell as the model holds it, fixed rows shaded; a
// left press selects the cell under the pointer in the model first.
class GridWidget : public QTableView {
 public:
  GridWidget(TApplication& app, TStringGrid& grid, QWidget* parent)
      : QTableView(parent), app_(app), grid_(grid), model_(new GridModel(grid, this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // One height for every row: Qt then never measures the rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMouseTracking(true);
  }
  GridModel& Model() { return *model_; }
  // The width a column needs to show three digits whole: the digits, the
  // margin an item's text keeps on each side, and the grid line.
  int ThreeDigitsWidth() const {
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return QFontMetrics(font()).horizontalAdvance("000") + 2 * margin + (showGrid() ? 1 : 0);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    const QModelIndex index = indexAt(p);
    if (e->button() == Qt::LeftButton && index.isValid())
      app_.Dispatch([&] { grid_.SelectCell(index.column(), index.row()); });
    app_.Dispatch([&] { grid_.MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    app_.Dispatch([&] { grid_.MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
    e->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
  void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }

 private:
  TApplication& app_;
  TStringGrid& grid_;
  GridModel* model_;
};

class GridView : public BaseView {
 public:
  GridView(QtViewFactory& f, TStringGrid& grid) : BaseView(f, grid), grid_(grid) {
    Attach(new GridWidget(f.App(), grid, ParentWidget(f, grid)));
  }

 protected:
  void SyncSpecific() override {
    auto* w = static_cast<GridWidget*>(widget_.data());
    const QSignalBlocker block(w);
    w->Model().Refresh();
    QHeaderView* rows = w->verticalHeader();
    if (rows->defaultSectionSize() != grid_.DefaultRowHeight) {
      rows->setMinimumSectionSize(std::min(grid_.DefaultRowHeight, rows->minimumSectionSize()));
      rows->setDefaultSectionSize(grid_.DefaultRowHeight);
    }
    SyncFont(QPalette::Text);
    // A column holds at least three digits with an item's margins: the
    // script's value columns are four widths of an "A", which in some
    // interface languages' fonts left "255" shown as "1…". Qt's own least
    // width follows the font's widest letter and holds them in most.
    QHeaderView* columns = w->horizontalHeader();
    columns->setMinimumSectionSize(-1);
    const int least = std::max(columns->minimumSectionSize(), w->ThreeDigitsWidth());
    columns->setMinimumSectionSize(least);
    for (int c = 0; c < grid_.ColCount(); ++c) {
      const int width = grid_.ColWidth(c);
      w->setColumnHidden(c, width < 0);
      const int shown = std::max(width, least);
      if (width >= 0 && w->columnWidth(c) != shown) w->setColumnWidth(c, shown);
    }
    const QModelIndex current = w->Model().index(grid_.Row(), grid_.Col());
    if (w->currentIndex() != current)
      w->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
  }

 private:
  TStringGrid& grid_;
};

}  // namespace

std::unique_ptr<ControlView> MakeComboBoxView(QtViewFactory& f, TComboBox& combo) {
  return std::make_unique<ComboBoxView>(f, combo);
}

std::unique_ptr<ControlView> MakeOwnerDrawnListView(QtViewFactory& f, TListBox& list) {
  return std::make_unique<OwnerDrawnListView>(f, list);
}

std::unique_ptr<ControlView> MakeListBoxView(QtViewFactory& f, TListBox& list) {
  return std::make_unique<ListBoxView>(f, list);
}

std::unique_ptr<ControlView> MakeGridView(QtViewFactory& f, TStringGrid& grid) {
  return std::make_unique<GridView>(f, grid);
}
