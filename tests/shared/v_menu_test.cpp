// Pop-up menus at a point: placement inside the window, the header and danger rows, the answers
// of a row, of the header's own buttons, of Escape and of a tap outside.
#include "shared/v_menu.h"

#include "shared/anchored_layer.h"
#include "shared/v_icons.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// Anchor, area and result share one coordinate system. The names contain spaces, which GoogleTest
// does not allow in test names, so they appear only through PrintTo.
struct MenuPlaceCase {
    const char *name;
    QRect anchor;
    QSize size;
    QRect expected;
};

void PrintTo(const MenuPlaceCase &c, std::ostream *os) { *os << c.name; }

class AnchoredPlacement : public ::testing::TestWithParam<MenuPlaceCase> {};

TEST_P(AnchoredPlacement, KeepsThePopUpInsideTheWindow) {
    const auto &c = GetParam();
    const QRect area(0, 0, 800, 600);
    const QRect placed = AnchoredLayer::place(area, c.anchor, c.size, {.gap = 0, .margin = 8});
    EXPECT_EQ(placed, c.expected);
    EXPECT_TRUE(area.adjusted(8, 8, -8, -8).contains(placed));
}

// With a margin of 8 the usable area ends at x 792 and y 592. Below y 501 a height of 200 would
// reach 701, so the menu goes above, to 500 − 200 = 300. At the right edge the left side becomes
// 792 − 280 = 512. For a height of 500 there are 592 − 251 = 341 px below and only 242 above, so
// it stays below and is cut to 341. A width of 900 shrinks to 800 − 16 = 784.
INSTANTIATE_TEST_SUITE_P(
    Menus, AnchoredPlacement,
    ::testing::Values(MenuPlaceCase{"under the point", QRect(100, 100, 1, 1), QSize(280, 200), QRect(100, 101, 280, 200)},
                      MenuPlaceCase{"above a point near the bottom", QRect(100, 500, 1, 1), QSize(280, 200),
                                    QRect(100, 300, 280, 200)},
                      MenuPlaceCase{"moved left at the right edge", QRect(700, 100, 1, 1), QSize(280, 200),
                                    QRect(512, 101, 280, 200)},
                      MenuPlaceCase{"shortened when neither side holds it", QRect(100, 250, 1, 1), QSize(280, 500),
                                    QRect(100, 251, 280, 341)},
                      MenuPlaceCase{"narrowed to the window", QRect(0, 0, 1, 1), QSize(900, 100),
                                    QRect(8, 8, 784, 100)}));

// The pointer is captured by the header's click handler, so the list must outlive every menu built
// from this configuration.
VMenuConfig fieldMenuOf(QStringList *headerTaps) {
    VMenuConfig config;
    config.minWidth = 280;
    config.maxWidth = 320;
    // The header is handed over as a function that makes a new widget at each call, not as a
    // finished widget.
    config.entries.push_back(VMenuEntry::header([headerTaps] {
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("header"));
        header->setFixedHeight(48);
        auto *button = new QPushButton(QStringLiteral("Tilt"), header);
        button->setObjectName(QStringLiteral("headerButton"));
        button->setGeometry(12, 8, 80, 32);
        QObject::connect(button, &QPushButton::clicked, button, [button, headerTaps] {
            // Recorded before the pop, because the pop closes the menu this button sits in. The
            // value is wrapped as a QString, the type in which the answer is received.
            headerTaps->append(QStringLiteral("tap"));
            Navigator::pop(button, std::any(QStringLiteral("o:tilt")));
        });
        return header;
    }));
    config.entries.push_back(VMenuEntry::divider());
    config.entries.push_back(VMenuEntry::row(QStringLiteral("cols"), QStringLiteral("Split into 2 columns"), VIcons::menu()));
    config.entries.push_back(VMenuEntry::row(QStringLiteral("merge"), QStringLiteral("Remove the division"),
                                             VIcons::trash(), true));
    return config;
}

// An empty answer alone is ambiguous: it is the state before the menu closes and also the result
// of a dismissal. The flag tells them apart.
struct MenuRun {
    std::optional<QString> answer;
    bool done = false;
};

// A QCoro task starts at once and runs to its first suspension, so the menu is open when the call
// returns, and dropping the task does not stop it. The anchor and the configuration are taken by
// value, to live in the coroutine's frame; run is written after the wait and must still exist
// then.
QCoro::Task<> runMenu(const QWidget *context, QRect anchor, VMenuConfig config, MenuRun *run) {
    run->answer = co_await showVMenu(context, anchor, std::move(config));
    run->done = true;
}

TEST(VMenu, AnswersTheRowTheHeaderOrNothing) {
    test::DialogScreen screen(Lang::en, QSize(800, 600));
    QStringList headerTaps;
    // The anchor is given in global coordinates, while the checks map back to the navigator. A 1
    // px anchor at y 150 puts the menu's top at 151.
    const QRect at(screen.navigator->mapToGlobal(QPoint(200, 150)), QSize(1, 1));
    {
        MenuRun run;
        runMenu(screen.navigator, at, fieldMenuOf(&headerTaps), &run);
        ASSERT_EQ(screen.layers(), 1);
        QWidget *menu = screen.top();
        EXPECT_GE(menu->width(), 280);
        EXPECT_LE(menu->width(), 320);
        EXPECT_EQ(menu->mapTo(screen.navigator, QPoint(0, 0)), QPoint(200, 151));
        test::clickByName(menu, QStringLiteral("menu-merge"));
        test::processEvents();
        ASSERT_TRUE(run.done);
        EXPECT_EQ(run.answer, QStringLiteral("merge"));
    }
    {
        MenuRun run;
        runMenu(screen.navigator, at, fieldMenuOf(&headerTaps), &run);
        test::clickByName(screen.top(), QStringLiteral("headerButton"));
        test::processEvents();
        EXPECT_EQ(run.answer, QStringLiteral("o:tilt"));
        // The list is shared by all four blocks, so this also shows that choosing a row earlier
        // did not touch the header's button.
        EXPECT_EQ(headerTaps.size(), 1);
    }
    {
        MenuRun run;
        runMenu(screen.navigator, at, fieldMenuOf(&headerTaps), &run);
        QTest::keyClick(screen.navigator->topLayer(), Qt::Key_Escape);
        test::processEvents();
        ASSERT_TRUE(run.done);
        EXPECT_FALSE(run.answer.has_value());
    }
    {
        MenuRun run;
        runMenu(screen.navigator, at, fieldMenuOf(&headerTaps), &run);
        screen.tapOutside();
        test::processEvents();
        ASSERT_TRUE(run.done);
        EXPECT_FALSE(run.answer.has_value());
        EXPECT_EQ(screen.layers(), 0);
    }
}

TEST(VMenu, ArrowKeysMoveAlongTheRowsAndEnterChooses) {
    test::DialogScreen screen(Lang::en, QSize(800, 600));
    QStringList headerTaps;
    VMenuConfig config;
    config.entries = {VMenuEntry::row(QStringLiteral("a"), QStringLiteral("First")),
                      VMenuEntry::row(QStringLiteral("b"), QStringLiteral("Second"))};
    MenuRun run;
    runMenu(screen.navigator, QRect(screen.navigator->mapToGlobal(QPoint(40, 40)), QSize(1, 1)), config, &run);
    ASSERT_EQ(screen.layers(), 1);
    // The focus moves from row to row, so the receiver is looked up again for each key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("menu-b"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::processEvents();
    EXPECT_EQ(run.answer, QStringLiteral("b"));
}

TEST(VMenu, NearTheWindowsCornerItOpensAboveAndToTheLeftOfThePoint) {
    for (const bool dark : {false, true}) {
        // The palette is set before the screen is built and restored after it is gone, so each
        // pass creates, paints and destroys its widgets under one palette.
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        // The grab shows the hovered row's settled fill, not wherever the real clock got to.
        test::ManualAnimationDriver driver;
        test::parkPointer();
        test::DialogScreen screen(Lang::en, QSize(640, 420));
        QStringList headerTaps;
        MenuRun run;
        // In a 640 × 420 window the usable area ends at x 632 and y 412. Below the point only 11
        // px remain, so the menu must go above; being at least 280 wide, its left side can be at
        // 352 at most.
        const QPoint tap(600, 400);
        runMenu(screen.navigator, QRect(screen.navigator->mapToGlobal(tap), QSize(1, 1)), fieldMenuOf(&headerTaps), &run);
        QWidget *menu = screen.top();
        ASSERT_NE(menu, nullptr);
        const QRect shown(menu->mapTo(screen.navigator, QPoint(0, 0)), menu->size());
        EXPECT_TRUE(screen.navigator->rect().adjusted(8, 8, -8, -8).contains(shown));
        EXPECT_LE(shown.bottom(), tap.y());
        EXPECT_LT(shown.left(), tap.x());
        test::hover(test::requireByName(menu, QStringLiteral("menu-cols")));
        driver.finish();
        test::saveGrab(screen.scope.get(), dark ? QStringLiteral("shared/menu_dark") : QStringLiteral("shared/menu_light"));
        // The menu is closed inside the loop body because its coroutine writes to run, which is
        // destroyed before the screen.
        QTest::keyClick(screen.navigator->topLayer(), Qt::Key_Escape);
        test::processEvents();
        driver.finish();
    }
}

} // namespace
} // namespace tesmaro
