// A double press on "Record" of the movement dialog: the first press records the movement and
// closes the dialog, and the second, which lands on the row under the pointer by then, opens no
// dialog for another article.
#include "tests/features/stock/stock_fixture.h"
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

} // namespace
} // namespace tesmaro::test
