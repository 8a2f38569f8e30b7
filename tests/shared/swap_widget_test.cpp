// A widget swapped in a layout: the new one stands where the old one stood, with its alignment,
// and the old one leaves the widget tree at once and is deleted once the event loop is back.
#include "shared/swap_widget.h"

#include "tests/support/wait_until.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// `page` comes first because the members below take its address as their parent; it also goes last
// and deletes whatever is still under it. `row` starts without a parent and gets one from
// addLayout. The column then holds before at 0, inColumn at 1, row at 2 and after at 3.
struct SwapHolder {
    QWidget page;
    QVBoxLayout *column = new QVBoxLayout(&page);
    QHBoxLayout *row = new QHBoxLayout;
    QWidget *before = new QWidget(&page);
    QWidget *inColumn = new QWidget(&page);
    QWidget *inRow = new QWidget(&page);
    QWidget *after = new QWidget(&page);

    SwapHolder() {
        column->addWidget(before);
        column->addWidget(inColumn, 0, Qt::AlignHCenter);
        column->addLayout(row);
        row->addWidget(inRow, 0, Qt::AlignRight);
        column->addWidget(after);
    }
};

TEST(SwapWidget, TheNewWidgetTakesTheOldOnesPlaceAndTheOldOneGoes) {
    struct Case {
        const char *name;
        // A pointer to member, because each case builds its own holder and no widget exists yet
        // when the table is written.
        QWidget *SwapHolder::*old;
        QLayout *(*in)(SwapHolder &);
        int index;
        Qt::Alignment alignment;
    };
    const Case cases[] = {
        {"in the layout itself", &SwapHolder::inColumn, [](SwapHolder &h) -> QLayout * { return h.column; }, 1,
         Qt::AlignHCenter},
        {"in a layout inside it", &SwapHolder::inRow, [](SwapHolder &h) -> QLayout * { return h.row; }, 0, Qt::AlignRight},
    };
    for (const Case &c : cases) {
        SwapHolder holder;
        QPointer<QWidget> old = holder.*c.old;
        auto *fresh = new QWidget;
        QLayout *in = c.in(holder);
        // Taken before the swap, so that an equal count afterwards means replaced and not added
        // beside the old one.
        const int items = in->count();
        // The outer column is passed in both cases. For inRow the item sits in `row`, so the swap
        // has to look into nested layouts too.
        swapWidget(holder.column, old, fresh);
        EXPECT_EQ(in->count(), items) << c.name;
        EXPECT_EQ(in->itemAt(c.index)->widget(), fresh) << c.name;
        EXPECT_EQ(in->itemAt(c.index)->alignment(), c.alignment) << c.name;
        EXPECT_EQ(fresh->parentWidget(), &holder.page) << c.name;
        EXPECT_EQ(in->indexOf(old), -1) << c.name;
        // ASSERT and not EXPECT, since the next two checks dereference `old`, which a deletion
        // inside the swap would have set to null.
        ASSERT_FALSE(old.isNull()) << c.name << ": deleted under the caller";
        EXPECT_EQ(old->parentWidget(), nullptr) << c.name;
        EXPECT_TRUE(old->isHidden()) << c.name;
        EXPECT_TRUE(waitUntil([&] { return old.isNull(); }, std::chrono::seconds(2))) << c.name;
    }
}

TEST(SwapWidget, AWidgetNotInTheLayoutLeavesTheNewOneAtItsEnd) {
    SwapHolder holder;
    // A child of the page that was never added to a layout, so there is no place to take over and
    // `fresh` must come after `after`.
    QPointer<QWidget> stranger = new QWidget(&holder.page);
    auto *fresh = new QWidget;
    swapWidget(holder.column, stranger, fresh);
    EXPECT_EQ(holder.column->itemAt(holder.column->count() - 1)->widget(), fresh);
    EXPECT_TRUE(waitUntil([&] { return stranger.isNull(); }, std::chrono::seconds(2)));
}

} // namespace
} // namespace tesmaro::test
