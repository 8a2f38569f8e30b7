// A double press on "Record" of the movement dialog: the first press records the movement and
// closes the dialog, and the second, which lands on the row under the pointer by then, opens no
// dialog for another article. A double click on a row opens its dialog once, and the second
// click, which lands on the dialog, drops no list down.
#include "tests/features/stock/stock_fixture.h"
#include "shared/v_select.h"
#include "tests/support/double_press.h"

namespace tesmaro::test {
namespace {

TEST_F(StockScreenTest, ADoublePressOnRecordRecordsOnceAndOpensNoOtherArticle) {
    signInAs("owner");
    for (int i = 0; i < 14; ++i) {
        addArticle("A-" + std::to_string(10 + i), "Article " + std::to_string(10 + i));
    }
    open();
    VTable *stock = table("stockTable");
    ASSERT_NE(stock, nullptr);
    tapRow(stock, 0);
    ASSERT_NE(screen->dialog(), nullptr);
    typeField("qty", QStringLiteral("2"));
    QWidget *record = requireByName(screen->dialog(), QStringLiteral("save"));
    ASSERT_NE(record, nullptr);
    QWidget *window = screen->scope.get();
    const QPoint at = record->mapTo(window, record->rect().center());
    // Once the dialog is gone, a row of the list lies there.
    bool onRow = false;
    for (int row = 0; row < stock->rowCount(); ++row) {
        onRow = onRow || stock->rowRect(row).contains(stock->mapFrom(window, at));
    }
    ASSERT_TRUE(onRow);
    doublePress(window, at, [this] {
        // The movement is written and the dialog closed before the second press comes.
        EXPECT_EQ(nextToast(), QStringLiteral("Saved"));
        EXPECT_EQ(screen->layers(), 0);
    });
    EXPECT_FALSE(waitUntil([this] { return screen->layers() > 0; }, 300));
    EXPECT_EQ(stored("stock_moves").size(), 1u);
    // A press of its own on a row still opens its dialog.
    tapRow(table("stockTable"), 1);
    EXPECT_EQ(screen->layers(), 1);
}

TEST_F(StockScreenTest, ADoubleClickOnARowOpensItsDialogWithNoListDroppedDown) {
    signInAs("production");
    for (int i = 0; i < 14; ++i) {
        addArticle("A-" + std::to_string(10 + i), "Article " + std::to_string(10 + i));
    }
    open();
    VTable *stock = table("stockTable");
    ASSERT_NE(stock, nullptr);
    QWidget *window = screen->scope.get();
    // Where the dialog's "Movement" list lies once a dialog is open.
    tapRow(stock, 0);
    ASSERT_NE(screen->dialog(), nullptr);
    auto *movement = requireByName<VSelect>(screen->dialog(), QStringLiteral("field-kind"));
    ASSERT_NE(movement, nullptr);
    const QPoint at = movement->mapTo(window, movement->rect().center());
    pressInDialog("cancel");
    ASSERT_TRUE(waitUntil([this] { return screen->layers() == 0; }, 3000));
    int under = -1;
    for (int row = 0; row < stock->rowCount(); ++row) {
        if (stock->rowRect(row).contains(stock->mapFrom(window, at))) under = row;
    }
    ASSERT_GE(under, 0);
    doublePress(window, at, [this] {
        // The first click opened the row's dialog before the second comes.
        EXPECT_EQ(screen->layers(), 1);
    });
    processEvents();
    ASSERT_NE(screen->dialog(), nullptr);
    EXPECT_EQ(screen->layers(), 1);
    movement = requireByName<VSelect>(screen->dialog(), QStringLiteral("field-kind"));
    ASSERT_NE(movement, nullptr);
    EXPECT_FALSE(movement->menuOpen());
    EXPECT_EQ(requireByName<VLabel>(screen->dialog(), QStringLiteral("dialogTitle"))->text(),
              QString::fromStdString(articles[static_cast<std::size_t>(under)].name));
    saveGrab(window, QStringLiteral("stock/row-double-click-dialog"));
    // A click of its own still drops the list down.
    click(movement);
    processEvents();
    EXPECT_TRUE(movement->menuOpen());
    EXPECT_EQ(screen->layers(), 2);
}

} // namespace
} // namespace tesmaro::test
