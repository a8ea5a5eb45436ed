// The string grid's Qt view: it shows the model's cells as the table asks
// for them, a grid filled in one update reaches it once, and a cell of
// megabytes shows cut to what a column can hold.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QFontMetrics>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

#include <string>

#include "platform/qt/qt_views.h"
#include "platform/ui/clock.h"
#include "platform/ui/fakes.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "tests/qt/widgets_application.h"

namespace {

struct GridDesk {
  VirtualClock Clock;
  VirtualPump Pump{Clock};
  FakeServices Fakes;
  TApplication App{Clock, &Pump, Fakes.All()};
  QtViewFactory Views{App};
  TForm Form{"GridForm"};
  TStringGrid Grid{&Form, "Grid"};
  GridDesk() {
    App.SetViews(&Views);
    Grid.SetBounds(0, 0, 300, 200);
    Grid.SetColCount(7);
    Grid.SetRowCount(50);
    Form.Show();
  }
  QTableView& Table() { return *qobject_cast<QTableView*>(Views.WidgetOf(&Grid)); }
  QString Shown(int col, int row) { return Table().model()->index(row, col).data().toString(); }
};

// Counts what the view's table hears of its model.
struct ModelSignals {
  int resets = 0, changes = 0;
  explicit ModelSignals(QAbstractItemModel* model) {
    QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [this] { ++changes; });
  }
};

}  // namespace

// Every cell set showed the whole grid anew: a script of 2,000 lines took a
// minute to load, one of 100,000 never ended.
TEST(GridView, AGridFilledInOneUpdateReachesTheViewOnce) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  GridDesk desk;
  ModelSignals heard(desk.Table().model());
  {
    const TStringGrid::Update update(desk.Grid);
    desk.Grid.SetRowCount(5000);
    for (int r = 0; r < 5000; ++r)
      for (int c = 0; c < 7; ++c) desk.Grid.SetCell(c, r, std::to_string(c) + ":" + std::to_string(r));
    desk.Grid.SetRow(4321);
  }
  EXPECT_EQ(heard.resets + heard.changes, 1);
  EXPECT_EQ(desk.Table().model()->rowCount(), 5000);
  EXPECT_EQ(desk.Shown(3, 4999), "3:4999");
  EXPECT_EQ(desk.Table().currentIndex().row(), 4321);
  // Outside an update each change shows at once.
  desk.Grid.SetCell(2, 10, "ten");
  EXPECT_EQ(desk.Shown(2, 10), "ten");
  EXPECT_EQ(heard.resets, 1) << "same size: the texts, not a new grid";
}

TEST(GridView, AHugeCellShowsCutAndStaysWholeInTheModel) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  GridDesk desk;
  const struct {
    const char* what;
    std::string cell;
    int shownAtMost;  // characters, the cut mark included
  } cases[] = {
      {"a caption", "Pencil sketch 2", 15},
      {"a megabyte", std::string(1 << 20, 'x'), 1025},
      // Cut before a character of two bytes rather than through it.
      {"a megabyte of two-byte letters",
       [] {
         std::string text;
         for (int i = 0; i < (1 << 19); ++i) text += "\xC3\xA9";
         return text;
       }(),
       1025},
  };
  for (const auto& c : cases) {
    desk.Grid.SetCell(0, 1, c.cell);
    const QString shown = desk.Shown(0, 1);
    EXPECT_LE(shown.size(), c.shownAtMost) << c.what;
    EXPECT_GT(shown.size(), 10) << c.what;
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << c.what;
    EXPECT_EQ(desk.Grid.Cell(0, 1).size(), c.cell.size()) << c.what;
  }
}

TEST(GridView, TheFixedRowIsShownButNeverSelected) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  GridDesk desk;
  desk.Grid.SetCell(0, 0, "Action");
  desk.Grid.SetColWidth(6, -1);
  QAbstractItemModel& model = *desk.Table().model();
  EXPECT_EQ(desk.Shown(0, 0), "Action");
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
  EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsSelectable);
  EXPECT_TRUE(desk.Table().isColumnHidden(6));
  EXPECT_EQ(desk.Table().verticalHeader()->defaultSectionSize(), desk.Grid.DefaultRowHeight);
}

// The script window sets its value columns to four widths of an "A", which
// in the font the Arabic interface gets (DejaVu Sans for its Tahoma) is
// narrower than "255" with a cell's margins: its values showed as "1…".
// A column holds three digits whatever the model's width; a wider one keeps
// the model's width, a hidden one stays hidden.
TEST(GridView, AColumnHoldsThreeDigitsWhateverItsModelWidth) {
  if (!WidgetsApplication()) GTEST_SKIP() << "needs a widgets application";
  GridDesk desk;
  TFont font;
  font.Name = "DejaVu Sans";
  font.Height = 11;
  desk.Grid.SetFont(font);
  desk.Grid.SetColWidth(0, 120);
  desk.Grid.SetColWidth(1, 8);
  desk.Grid.SetColWidth(6, -1);
  desk.Grid.SetCell(1, 1, "255");
  QTableView& table = desk.Table();
  // An item's text keeps a focus frame's margin and a pixel on each side,
  // within the grid line.
  const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
  EXPECT_GE(table.columnWidth(1),
            QFontMetrics(table.font()).horizontalAdvance("255") + 2 * margin + (table.showGrid() ? 1 : 0));
  EXPECT_EQ(table.columnWidth(0), 120);
  EXPECT_TRUE(table.isColumnHidden(6));
}
