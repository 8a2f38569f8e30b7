// The small shared controls of lists and headers: the check box, the choice chips, the menu
// button anchored to itself, and selectable text.
#include "shared/v_check_box.h"
#include "shared/v_choice_chips.h"
#include "shared/v_menu_button.h"
#include "shared/v_selectable_text.h"

#include "core/v_text.h"
#include "shared/v_icons.h"
#include "tests/shared/dialog_screen.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// Neither control changes its own state on a tap. It reports the wanted value through its
// callback, and the callbacks here only record it, so the shown state moves only when the test
// calls a setter.
TEST(ConsoleControls, CheckBoxAndChipsReportAndShowTheOwnersState) {
    test::DialogScreen screen;
    auto *page = screen.navigator->page();
    auto *row = new QHBoxLayout(page);
    std::vector<bool> toggled;
    auto *box = new VCheckBox(false, [&](bool on) { toggled.push_back(on); }, page);
    QStringList chosen;
    VChoiceChips *chips = nullptr;
    chips = new VChoiceChips({{QStringLiteral("all"), QStringLiteral("All")}, {QStringLiteral("open"), QStringLiteral("Open")}},
                             QStringLiteral("all"), [&](const QString &value) { chosen << value; }, page);
    row->addWidget(box);
    row->addWidget(chips);
    row->addStretch(1);
    test::processEvents();
    test::click(box);
    // The box shows what its owner says, not what it guessed.
    EXPECT_EQ(toggled, std::vector<bool>{true});
    EXPECT_FALSE(box->isChecked());
    // The test plays the owner and accepts the change. The next tap then reports the opposite of
    // what is shown, which makes the sequence true, false.
    box->setCheckedState(true);
    test::click(box);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(toggled, (std::vector<bool>{true, false}));

    EXPECT_TRUE(chips->chip(0)->state().checked);
    test::click(test::requireByName<QWidget>(chips, QStringLiteral("choice-open")));
    // The first tap was not accepted, so the second meets the same state and reports "open" again,
    // while the value stays "all".
    test::click(test::requireByName<QWidget>(chips, QStringLiteral("choice-open")));
    EXPECT_EQ(chosen, (QStringList{"open", "open"}));
    EXPECT_EQ(chips->value(), QStringLiteral("all"));
    chips->setValue(QStringLiteral("open"));
    // One setValue moves the mark: the old chip loses it and the new one gets it.
    EXPECT_FALSE(chips->chip(0)->state().checked);
    EXPECT_TRUE(chips->chip(1)->state().checked);
}

TEST(ConsoleControls, MenuButtonOpensUnderItselfOnceAndReportsTheChoice) {
    test::DialogScreen screen(Lang::en, {600, 400});
    auto *page = screen.navigator->page();
    auto *row = new QHBoxLayout(page);
    // Counts how often the button asks for its entries. They are built by the callback when the
    // menu opens, not when the button is made.
    int asked = 0;
    QStringList chosen;
    auto *button = new VMenuButton(
        VIcons::menu(),
        [&] {
            ++asked;
            return VMenuConfig{.entries = {VMenuEntry::row(QStringLiteral("a"), QStringLiteral("First")),
                                           VMenuEntry::row(QStringLiteral("b"), QStringLiteral("Second"))}};
        },
        [&](const QString &value) { chosen << value; }, QStringLiteral("More"), page);
    // The stretch pushes the button to the right edge, where a menu wider than the button has to
    // shift left to stay inside the window.
    row->addStretch(1);
    row->addWidget(button, 0, Qt::AlignTop);
    test::processEvents();
    test::click(button);
    test::processEvents();
    ASSERT_TRUE(button->isOpen());
    button->open(); // a second press while open does nothing
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen.navigator->layerCount(), 1);
    QWidget *menu = test::requireByName<QWidget>(screen.navigator->topLayer(), QStringLiteral("menu"));
    // Under the button, inside the window.
    const QRect at(menu->mapTo(screen.navigator, QPoint(0, 0)), menu->size());
    // Both positions are mapped into the navigator's coordinates, since menu and button have
    // different parents.
    EXPECT_GE(at.top(), button->mapTo(screen.navigator, QPoint(0, button->height())).y());
    EXPECT_LE(at.right(), screen.navigator->width());
    // Choosing an entry has to do three things: report its value, mark the button as closed and
    // take the layer off the navigator.
    test::click(test::requireByName<QWidget>(menu, QStringLiteral("menu-b")));
    test::processEvents();
    EXPECT_EQ(chosen, QStringList{"b"});
    EXPECT_FALSE(button->isOpen());
    EXPECT_EQ(screen.navigator->layerCount(), 0);
}

TEST(ConsoleControls, SelectableTextCanBeSelectedAndCopied) {
    VSelectableText text(QStringLiteral("+383 44 111 222"), VText::body, &VColors::text);
    EXPECT_TRUE(text.textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(text.textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    EXPECT_FALSE(text.textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));
    // Plain text is shown literally, so characters that look like markup stay as they are.
    EXPECT_EQ(text.textFormat(), Qt::PlainText);
    text.resize(200, 40);
    text.show();
    // The arguments are a start and a length: four characters from position 0 are "+383".
    text.setSelection(0, 4);
    EXPECT_EQ(text.selectedText(), QStringLiteral("+383"));
}

} // namespace
} // namespace tesmaro
