// The drop-down of the forms: where its list opens and how it scrolls.
#include "shared/v_select.h"

#include "shared/navigator.h"
#include "tests/shared/dialog_screen.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// Indices count from 0, so the entry with index 3 has the value "v3" and the label "Option 3".
std::vector<VSelect::Option> options(int count) {
    std::vector<VSelect::Option> made;
    for (int i = 0; i < count; ++i) {
        made.emplace_back(QStringLiteral("v%1").arg(i), QStringLiteral("Option %1").arg(i));
    }
    return made;
}

// A page with one select at the top or at the bottom.
struct SelectPage {
    // The callback captures this, so a SelectPage must stay where it was built and not be moved. A
    // selected index of -1 means that nothing is chosen.
    SelectPage(int count, bool atBottom, int selected = -1) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(40, 40, 40, 40);
        select = new VSelect({.label = QStringLiteral("Colour"),
                              .options = options(count),
                              .selected = selected,
                              .onPicked = [this](int index) { picked.push_back(index); }});
        // The stretch takes up the spare height: placed before the select it pushes it to the
        // bottom, placed after it holds it at the top.
        if (atBottom) {
            layout->addStretch(1);
        }
        layout->addWidget(select);
        if (!atBottom) {
            layout->addStretch(1);
        }
        screen = std::make_unique<test::DialogScreen>(Lang::en, QSize(600, 560), page);
    }
    // Both rectangles are in the navigator's coordinates, so they can be compared directly.
    // Without a menu this one is null, with height 0.
    [[nodiscard]] QRect menuRect() const {
        QWidget *menu = screen->top();
        return menu != nullptr ? QRect(menu->mapTo(screen->navigator, QPoint(0, 0)), menu->size()) : QRect();
    }
    [[nodiscard]] QRect boxRect() const {
        return QRect(select->mapTo(screen->navigator, QPoint(0, 0)), select->size());
    }

    // Declared before the screen and so destroyed after it: the callback's target outlives the
    // widgets.
    std::vector<int> picked;
    VSelect *select = nullptr;
    std::unique_ptr<test::DialogScreen> screen;
};

TEST(VSelect, OpensUnderTheBoxOrAboveItWhenThereIsNoRoomBelow) {
    {
        SelectPage page(4, false);
        test::click(page.select);
        ASSERT_EQ(page.screen->layers(), 1);
        EXPECT_GT(page.menuRect().top(), page.boxRect().bottom());
        // Four whole rows and 10 px besides: a short list is shown in full, without scrolling.
        EXPECT_EQ(page.menuRect().height(), 4 * VSelect::kRowHeight + 10);
        test::clickByName(page.screen->top(), QStringLiteral("option-3"));
        test::processEvents();
        EXPECT_EQ(page.picked, std::vector<int>{3});
        // The owner decides what shows.
        EXPECT_EQ(page.select->selectedIndex(), -1);
    }
    {
        SelectPage page(4, true);
        test::click(page.select);
        ASSERT_EQ(page.screen->layers(), 1);
        EXPECT_LT(page.menuRect().bottom(), page.boxRect().top());
        page.screen->tapOutside();
        test::processEvents();
        EXPECT_EQ(page.screen->layers(), 0);
        EXPECT_TRUE(page.picked.empty());
    }
}

TEST(VSelect, ALongListScrollsWithTheChosenEntryInView) {
    SelectPage page(30, false, 25);
    test::click(page.select);
    ASSERT_EQ(page.screen->layers(), 1);
    EXPECT_EQ(page.menuRect().height(), VSelect::kMenuMaxHeight);
    // Finding the widget does not prove that it can be seen, as an entry scrolled out of sight may
    // exist too; the containment check below does that.
    QWidget *chosen = test::findByName(page.screen->top(), QStringLiteral("option-25"));
    ASSERT_NE(chosen, nullptr);
    const QRect shown(chosen->mapTo(page.screen->navigator, QPoint(0, 0)), chosen->size());
    EXPECT_TRUE(page.menuRect().contains(shown));
    test::click(chosen);
    test::processEvents();
    // Picking the entry that is already selected is still reported.
    EXPECT_EQ(page.picked, std::vector<int>{25});
}

TEST(VSelect, TheKeyboardOpensTheList) {
    SelectPage page(3, false);
    // Keys need the focus on the box itself; no click is sent, so Space alone must open the list.
    page.select->setFocus();
    QTest::keyClick(page.select, Qt::Key_Space);
    EXPECT_EQ(page.screen->layers(), 1);
    EXPECT_TRUE(page.select->menuOpen());
    QTest::keyClick(page.screen->navigator->topLayer(), Qt::Key_Escape);
    test::processEvents();
    EXPECT_FALSE(page.select->menuOpen());
}

} // namespace
} // namespace tesmaro
