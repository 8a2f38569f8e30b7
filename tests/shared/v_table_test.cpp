#include "shared/v_table.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_chip.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include "shared/v_icons.h"

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace tesmaro {
namespace {

struct WidthCase {
    const char *name;
    std::vector<VCol> columns;
    double width;
    std::vector<double> expected;
    std::vector<double> needs = {}; // what each column's content needs; none: its fixed width
};

void PrintTo(const WidthCase &c, std::ostream *os) {
    *os << c.name;
}

class VTableWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(VTableWidths, ShareTheFreeWidth) {
    const WidthCase &c = GetParam();
    const std::vector<double> widths = VTable::columnWidths(c.columns, c.width, c.needs);
    ASSERT_EQ(widths.size(), c.expected.size());
    for (std::size_t i = 0; i < widths.size(); ++i) {
        EXPECT_NEAR(widths[i], c.expected[i], 1e-9) << "column " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, VTableWidths,
    ::testing::Values(
        WidthCase{"FixedWidthWinsOverFlex", {{.flex = 5, .width = 130}, {.flex = 1}}, 400, {130, 270}},
        WidthCase{"OneToThree", {{.flex = 1}, {.flex = 3}}, 400, {100, 300}},
        WidthCase{
            "FixedAndShares", {{.width = 110}, {.flex = 3}, {.width = 140}, {.flex = 1}}, 650, {110, 300, 140, 100}},
        WidthCase{"DashboardColumns",
                  {{.width = 110}, {.flex = 3}, {.width = 140}, {.width = 120, .numeric = true}},
                  800,
                  {110, 430, 140, 120}},
        // Narrow: the flexible columns keep a third of the width; fixed columns give up the
        // room their content leaves, in proportion to it (here 60, 38 and 28 of 126 px).
        WidthCase{"NarrowDashboardAt480",
                  {{.width = 110}, {.flex = 3}, {.width = 140}, {.width = 120, .numeric = true}},
                  378,
                  {110 - 118 * 60.0 / 126, 126, 140 - 118 * 38.0 / 126, 120 - 118 * 28.0 / 126},
                  {50, 0, 102, 92}},
        // Narrower still: after that room, a column of text goes on down to 40 px (cut with an
        // ellipsis); figures keep what they need.
        WidthCase{"NarrowDashboardAt360",
                  {{.width = 110}, {.flex = 3}, {.width = 140}, {.width = 120, .numeric = true}},
                  258,
                  {40, 86, 40, 92},
                  {50, 0, 102, 92}},
        WidthCase{"NoRoomToSpareLeavesFiguresWhole",
                  {{.width = 100, .numeric = true}, {.flex = 1}, {.width = 100, .numeric = true}},
                  210,
                  {100, 10, 100}},
        WidthCase{"TextGivesWayWithoutKnownNeeds", {{.width = 300}, {.flex = 1}}, 210, {140, 70}},
        WidthCase{"OnlyFixed", {{.width = 50}, {.width = 60}}, 400, {50, 60}}, WidthCase{"NoColumns", {}, 400, {}}),
    [](const auto &info) { return std::string(info.param.name); });

VLabel *text(const QString &s) {
    auto *label = new VLabel(s, VText::body, &VColors::text);
    label->setMaxLines(1);
    return label;
}

std::vector<VTable::Row> quoteRows(int count) {
    std::vector<VTable::Row> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back({text(QStringLiteral("Q-%1").arg(i)), text(QStringLiteral("Customer %1").arg(i)),
                        new VChip(QStringLiteral("Sent"), &VColors::info, &VColors::infoSoft),
                        text(QStringLiteral("%1,00 €").arg(100 * i))});
    }
    return rows;
}

std::vector<VCol> quoteColumns() {
    return {{.label = QStringLiteral("Number"), .width = 130},
            {.label = QStringLiteral("Customer"), .flex = 1},
            {.label = QStringLiteral("Status"), .flex = 3},
            {.label = QStringLiteral("Total"), .width = 120, .numeric = true}};
}

// The colour the table shows at `at` of `row`.
QColor shownAt(VTable *table, QWidget *row, QPoint at) {
    return table->grab().toImage().pixelColor(row->mapTo(table, at) * table->devicePixelRatio());
}

struct TableWindow {
    explicit TableWindow(std::unique_ptr<VTable> made, int width = 700) : table(std::move(made)) {
        table->resize(width, table->heightForWidth(width));
        test::showAndWait(table.get());
    }
    std::unique_ptr<VTable> table;
};

TEST(VTable, PlacesCellsInTheirColumns) {
    TableWindow w(std::make_unique<VTable>(quoteColumns(), quoteRows(2)), 700);
    QWidget *row = w.table->row(0);
    ASSERT_NE(row, nullptr);
    const auto cells = row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(cells.size(), 4);
    // Inside the 1 px border and 16 px padding: 700 − 2 − 32 = 666 px, three 12 px gaps,
    // 130 + 120 fixed, and 380 shared 1 : 3.
    EXPECT_EQ(cells[0]->mapTo(w.table.get(), QPoint(0, 0)).x(), 17);
    EXPECT_EQ(cells[1]->mapTo(w.table.get(), QPoint(0, 0)).x(), 17 + 130 + 12);
    EXPECT_EQ(cells[2]->mapTo(w.table.get(), QPoint(0, 0)).x(), 17 + 130 + 12 + 95 + 12);
    // Numeric: right-aligned at the end of the last column.
    EXPECT_EQ(cells[3]->mapTo(w.table.get(), QPoint(cells[3]->width(), 0)).x(), 700 - 17);
    // Centred in a 48 px row.
    EXPECT_EQ(row->height(), 48 + 1);
    EXPECT_EQ(cells[2]->y(), (48 - 22) / 2);
    EXPECT_EQ(row->y(), 1 + 36 + 1);
}

TEST(VTable, WithoutRowsShowsTheHeaderAlone) {
    TableWindow w(std::make_unique<VTable>(quoteColumns(), std::vector<VTable::Row>{}));
    EXPECT_EQ(w.table->rowCount(), 0);
    EXPECT_EQ(w.table->height(), 1 + 36 + 1 + 1);
    test::saveGrab(w.table.get(), QStringLiteral("shared/table_empty"));
}

TEST(VTable, OnlyTheLastRowHasNoLineBelow) {
    TableWindow w(std::make_unique<VTable>(quoteColumns(), quoteRows(3)));
    const VColors p = VThemeX::v();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QWidget *row = w.table->row(i);
        const QImage image = row->grab().toImage();
        const QColor bottom = image.pixelColor(row->width() / 2, image.height() - 1);
        if (i < 2) {
            EXPECT_EQ(bottom, p.line);
        } else {
            EXPECT_NE(bottom, p.line);
        }
    }
    const QImage whole = w.table->grab().toImage();
    // The hairline under the header is the stronger one; the frame's border the plain one.
    EXPECT_EQ(whole.pixelColor(300, 37), p.lineStrong);
    EXPECT_EQ(whole.pixelColor(300, w.table->height() - 1), p.line);
}

TEST(VTable, RowsGrowWithTallCells) {
    auto *tall = new VLabel(QStringLiteral("A long customer name that needs two lines in its column"), VText::body,
                            &VColors::text);
    std::vector<VTable::Row> rows{{text(QStringLiteral("Q-1")), tall, text(QString()), text(QString())}};
    TableWindow w(std::make_unique<VTable>(quoteColumns(), std::move(rows)), 600);
    EXPECT_GT(tall->height(), 22);
    EXPECT_EQ(w.table->row(0)->height(), tall->height() + 2 * VTable::kPaddingY);
}

// Cells are measured once and kept: a cell that changes its text is measured again, and so is
// every cell of a table shown again after it was hidden.
TEST(VTable, RowsFollowCellsThatChange) {
    const QString longName = QStringLiteral("A long customer name that needs two lines in its column");
    auto *name = new VLabel(QStringLiteral("Ana"), VText::body, &VColors::text);
    std::vector<VTable::Row> rows{{text(QStringLiteral("Q-1")), name, text(QString()), text(QString())}};
    TableWindow w(std::make_unique<VTable>(quoteColumns(), std::move(rows)), 600);
    QWidget *row = w.table->row(0);
    EXPECT_EQ(row->height(), 48);
    name->setText(longName);
    EXPECT_TRUE(test::waitUntil([&] { return name->height() > 22; }, 1000));
    EXPECT_EQ(row->height(), name->height() + 2 * VTable::kPaddingY);
    EXPECT_EQ(w.table->heightForWidth(600), 1 + 36 + 1 + row->height() + 1);
    w.table->hide();
    name->setText(QStringLiteral("Ana"));
    QCoreApplication::processEvents();
    w.table->show();
    EXPECT_TRUE(test::waitUntil([&] { return row->height() == 48; }, 1000));
    EXPECT_EQ(name->height(), 22);
}

TEST(VTable, TappableRowsLightUpAndReportTheirIndex) {
    test::ManualAnimationDriver driver;
    std::vector<int> taps;
    TableWindow w(std::make_unique<VTable>(quoteColumns(), quoteRows(3), [&taps](int i) { taps.push_back(i); }));
    QWidget *row = w.table->row(1);
    EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor);
    const VColors p = VThemeX::v();
    const QPoint blank(4, 4);
    EXPECT_EQ(shownAt(w.table.get(), row, blank), p.surface);
    test::hover(row, blank);
    driver.advance(70);
    const QColor halfway = shownAt(w.table.get(), row, blank);
    EXPECT_NE(halfway, p.surface);
    driver.advance(70);
    const QColor lit = shownAt(w.table.get(), row, blank);
    const QColor expected = VPaint::mix(p.surface, p.sunken, 0.6);
    EXPECT_NEAR(lit.red(), expected.red(), 2);
    EXPECT_NEAR(lit.green(), expected.green(), 2);
    EXPECT_NEAR(lit.blue(), expected.blue(), 2);
    test::unhover(row);
    driver.finish();
    EXPECT_EQ(shownAt(w.table.get(), row, blank), p.surface);

    test::click(w.table->row(2));
    test::click(w.table->row(0));
    EXPECT_EQ(taps, (std::vector<int>{2, 0}));
}

TEST(VTable, RowsWithoutATapActionStayInert) {
    test::ManualAnimationDriver driver;
    TableWindow w(std::make_unique<VTable>(quoteColumns(), quoteRows(2)));
    QWidget *row = w.table->row(0);
    EXPECT_EQ(row->cursor().shape(), Qt::ArrowCursor);
    test::hover(row, QPoint(4, 4));
    driver.advance(200);
    EXPECT_EQ(shownAt(w.table.get(), row, QPoint(4, 4)), VThemeX::v().surface);
    test::click(row);
    test::saveGrab(w.table.get(), QStringLiteral("shared/table_rows"));
}

} // namespace
} // namespace tesmaro

namespace tesmaro {
namespace {

// The painted mode: ten thousand rows drawn from a source asked only for what is on screen.
TEST(VTablePainted, DrawsOnlyTheRowsOnScreenAndTapsReportTheRowUnderThePointer) {
    constexpr int kPaintedRows = 10000;
    auto asked = std::make_shared<std::vector<int>>();
    std::vector<int> tapped;
    VTable table({{.label = QStringLiteral("Code"), .width = 110.0}, {.label = QStringLiteral("Price"), .flex = 1, .numeric = true}},
                 kPaintedRows,
                 [asked](int row, int column) {
                     if (column == 0) asked->push_back(row);
                     return VTable::Cell{.text = QStringLiteral("A-%1").arg(row)};
                 },
                 [&tapped](int row) { tapped.push_back(row); });
    EXPECT_TRUE(table.painted());
    EXPECT_EQ(table.rowCount(), kPaintedRows);
    EXPECT_EQ(table.row(0), nullptr);
    const int height = table.heightForWidth(600);
    EXPECT_EQ(height, 2 + VTable::kHeaderHeight + 1 + kPaintedRows * (VTable::kMinRowHeight + 1) - 1);
    table.resize(600, height);
    EXPECT_EQ(table.rowRect(0).top(), 1 + VTable::kHeaderHeight + 1);
    EXPECT_EQ(table.rowRect(kPaintedRows - 1).bottom(), height - 2);
    EXPECT_TRUE(table.rowRect(kPaintedRows).isNull());

    // A picture of a window's worth of rows far down asks for those rows alone.
    const QRect shown(0, table.rowRect(5000).top(), 600, 10 * (VTable::kMinRowHeight + 1));
    (void)table.grab(shown);
    ASSERT_FALSE(asked->empty());
    EXPECT_GE(*std::min_element(asked->begin(), asked->end()), 4999);
    EXPECT_LE(*std::max_element(asked->begin(), asked->end()), 5011);

    // On screen only its top shows (a window as tall as the table would hold a gigabyte).
    table.resize(600, 600);
    test::showAndWait(&table);
    test::click(&table, table.rowRect(7).center());
    test::click(&table, QPoint(300, 10)); // the header is no row
    EXPECT_EQ(tapped, std::vector<int>{7});
    test::hover(&table, table.rowRect(3).center());
    EXPECT_EQ(table.hoveredRow(), 3);
    test::unhover(&table);
    EXPECT_EQ(table.hoveredRow(), -1);
}

// The keyboard reaches painted rows: Tab focuses the table on the first row in sight, the arrows
// and the page keys move, the row is scrolled into view, Enter taps it.
TEST(VTablePainted, TheKeyboardChoosesAndTapsRowsAndScrollsToThem) {
    std::vector<int> tapped;
    auto *table = new VTable({{.label = QStringLiteral("Code")}}, 300,
                             [](int row, int) { return VTable::Cell{.text = QStringLiteral("A-%1").arg(row)}; },
                             [&tapped](int row) { tapped.push_back(row); });
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(table);
    area.setWidget(content);
    area.resize(500, 400);
    test::showAndWait(&area);
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    EXPECT_EQ(table->focusPolicy(), Qt::StrongFocus);
    area.verticalScrollBar()->setValue(table->rowRect(40).top());
    test::processEvents();
    // Tabbed into (the window may have given it the focus already).
    table->clearFocus();
    table->setFocus(Qt::TabFocusReason);
    test::processEvents();
    EXPECT_EQ(table->currentRow(), 40);
    test::pressKey(table, Qt::Key_Down);
    test::pressKey(table, Qt::Key_Down);
    EXPECT_EQ(table->currentRow(), 42);
    test::pressKey(table, Qt::Key_Return);
    EXPECT_EQ(tapped, std::vector<int>{42});
    test::pressKey(table, Qt::Key_End);
    EXPECT_EQ(table->currentRow(), 299);
    const QPoint last = table->mapTo(area.viewport(), table->rowRect(299).center());
    EXPECT_TRUE(area.viewport()->rect().contains(last));
    test::pressKey(table, Qt::Key_PageUp);
    EXPECT_LT(table->currentRow(), 299);
    EXPECT_GT(table->currentRow(), 280);
    test::pressKey(table, Qt::Key_Home);
    EXPECT_EQ(table->currentRow(), 0);
    test::pressKey(table, Qt::Key_Space);
    EXPECT_EQ(tapped, (std::vector<int>{42, 0}));
    // The keyboard's row shows its ring in the accent colour.
    const QImage shot = table->grab(table->rowRect(0)).toImage();
    const QColor ring = shot.pixelColor(shot.width() / 2, 2);
    EXPECT_LT(std::abs(ring.red() - VThemeX::v().accent.red()) + std::abs(ring.green() - VThemeX::v().accent.green()) +
                  std::abs(ring.blue() - VThemeX::v().accent.blue()),
              90);
    // A shorter list keeps the keyboard's row while it is there.
    table->setRowCount(10);
    EXPECT_EQ(table->currentRow(), 0);
}

// A row's own button: drawn in its column, lit under the pointer, pressed once, turning while
// its action runs; the rows themselves take no tap.
TEST(VTablePainted, ARowButtonIsPressedByPointerAndKeyboard) {
    std::vector<int> pressed;
    int busyRow = -1;
    VTable table({{.label = QStringLiteral("Code"), .flex = 1}, {.label = QString(), .width = 130.0}}, 20,
                 [](int row, int column) { return column == 0 ? VTable::Cell{.text = QStringLiteral("A-%1").arg(row)} : VTable::Cell{}; });
    EXPECT_EQ(table.focusPolicy(), Qt::NoFocus);
    table.setRowButton({.column = 1,
                        .label = QStringLiteral("Used"),
                        .icon = VIcons::check(),
                        .onPressed = [&](int row) {
                            pressed.push_back(row);
                            busyRow = row;
                        },
                        .busy = [&](int row) { return row == busyRow; }});
    EXPECT_EQ(table.focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(table.tappable());
    table.resize(500, table.heightForWidth(500));
    test::showAndWait(&table);
    const QRect button = table.rowButtonRect(3);
    ASSERT_FALSE(button.isNull());
    EXPECT_TRUE(table.rowRect(3).contains(button));
    EXPECT_GE(button.left(), static_cast<int>(500 - 1 - VTable::kPaddingX - 130 - 1));
    test::hover(&table, button.center());
    EXPECT_EQ(table.hoveredButton(), 3);
    EXPECT_EQ(table.hoveredRow(), -1);
    EXPECT_EQ(table.cursor().shape(), Qt::PointingHandCursor);
    const QColor lit = table.grab(button).toImage().pixelColor(4, button.height() / 2);
    EXPECT_EQ(lit.rgb(), VThemeX::v().sunken.rgb());
    // Beside the button the row is inert.
    test::click(&table, QPoint(40, table.rowRect(3).center().y()));
    EXPECT_TRUE(pressed.empty());
    test::click(&table, button.center());
    test::click(&table, button.center()); // busy now: no second press
    EXPECT_EQ(pressed, std::vector<int>{3});
    busyRow = -1;
    table.setFocus(Qt::TabFocusReason);
    test::pressKey(&table, Qt::Key_Down);
    test::pressKey(&table, Qt::Key_Return);
    EXPECT_EQ(pressed, (std::vector<int>{3, 4}));
}

TEST(VTablePainted, WithoutATapHandlerRowsAreInert) {
    VTable table({{.label = QStringLiteral("Code")}}, 3, [](int, int) { return VTable::Cell{}; });
    EXPECT_FALSE(table.tappable());
    table.resize(300, table.heightForWidth(300));
    test::showAndWait(&table);
    test::hover(&table, table.rowRect(1).center());
    EXPECT_EQ(table.hoveredRow(), -1);
}

} // namespace
} // namespace tesmaro
