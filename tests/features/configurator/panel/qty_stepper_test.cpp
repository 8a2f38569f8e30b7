// The quantity stepper driven with the keyboard and the mouse: what typing reports, what the
// field shows after it loses the focus, the bounds of minus and plus, and texts it writes itself.
#include "features/configurator/panel/qty_stepper.h"

#include "shared/v_abstract_button.h"
#include "tests/shared/dialog_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// A stepper whose owner takes every reported quantity, as the configurator does, beside a
// button to tap outside it.
struct StepperPage {
    explicit StepperPage(int value, bool ownerFollows = true) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        stepper = new QtyStepper(value, [this, ownerFollows](int qty) {
            reported.push_back(qty);
            if (ownerFollows) stepper->setValue(qty);
        });
        outside = new QPushButton(QStringLiteral("elsewhere"));
        outside->setFocusPolicy(Qt::NoFocus);
        column->addWidget(stepper);
        column->addWidget(outside);
        column->addStretch(1);
        // The page holds the focus at first, as the configurator's other controls would: the
        // field is the window's only focusable widget and would otherwise start focused.
        page->setFocusPolicy(Qt::ClickFocus);
        screen = std::make_unique<test::DialogScreen>(Lang::en, QSize(300, 200), page);
        page->setFocus();
        test::processEvents();
    }
    [[nodiscard]] QLineEdit *field() const { return stepper->editor(); }
    // Clicks into the field; the whole text is selected once the click is handled.
    void focusField() const {
        test::click(field());
        test::processEvents();
    }

    QtyStepper *stepper = nullptr;
    QPushButton *outside = nullptr;
    std::vector<int> reported;
    std::unique_ptr<test::DialogScreen> screen;
};

TEST(QtyStepper, TypingOneThenTwelveReportsOneAndTwelve) {
    StepperPage page(3);
    page.focusField();
    EXPECT_EQ(page.field()->selectedText(), QStringLiteral("3"));
    QTest::keyClicks(page.field(), QStringLiteral("12"));
    EXPECT_EQ(page.reported, (std::vector<int>{1, 12}));
    EXPECT_EQ(page.field()->text(), QStringLiteral("12"));
    QTest::keyClick(page.field(), Qt::Key_Return);
    EXPECT_FALSE(page.field()->hasFocus());
    EXPECT_EQ(page.field()->text(), QStringLiteral("12"));
}

TEST(QtyStepper, ZeroOrAnEmptyFieldReportsNothingAndLeavingPutsTheValueBack) {
    StepperPage page(3);
    page.focusField();
    QTest::keyClick(page.field(), Qt::Key_Backspace);
    EXPECT_EQ(page.field()->text(), QString());
    QTest::keyClicks(page.field(), QStringLiteral("0"));
    EXPECT_EQ(page.field()->text(), QStringLiteral("0"));
    // A rebuild while the user types leaves the text alone.
    page.stepper->setValue(3);
    EXPECT_EQ(page.field()->text(), QStringLiteral("0"));
    EXPECT_TRUE(page.reported.empty());
    test::click(page.outside);
    test::processEvents();
    EXPECT_FALSE(page.field()->hasFocus());
    EXPECT_EQ(page.field()->text(), QStringLiteral("3"));
    EXPECT_TRUE(page.reported.empty());
}

TEST(QtyStepper, AtMostFourDigitsAndNothingButDigits) {
    StepperPage page(3);
    page.focusField();
    QTest::keyClicks(page.field(), QStringLiteral("12a345"));
    EXPECT_EQ(page.field()->text(), QStringLiteral("1234"));
    EXPECT_EQ(page.reported, (std::vector<int>{1, 12, 123, 1234}));
}

TEST(QtyStepper, MinusFromTwoUpAndPlusUpTo9999) {
    StepperPage page(1);
    EXPECT_FALSE(page.stepper->minus()->state().enabled);
    test::click(page.stepper->minus());
    EXPECT_TRUE(page.reported.empty());
    test::click(page.stepper->plus());
    EXPECT_EQ(page.reported, std::vector<int>{2});
    EXPECT_EQ(page.field()->text(), QStringLiteral("2"));
    EXPECT_TRUE(page.stepper->minus()->state().enabled);
    test::click(page.stepper->minus());
    EXPECT_EQ(page.reported, (std::vector<int>{2, 1}));

    page.reported.clear();
    page.stepper->setValue(9999);
    EXPECT_FALSE(page.stepper->plus()->state().enabled);
    test::click(page.stepper->plus());
    EXPECT_TRUE(page.reported.empty());
    test::click(page.stepper->minus());
    EXPECT_EQ(page.reported, std::vector<int>{9998});
}

TEST(QtyStepper, TextsItWritesItselfAreNeverReported) {
    // A stored quantity beyond what can be typed shows whole and is not cut to four digits.
    StepperPage page(3, false);
    page.stepper->setValue(12345);
    EXPECT_EQ(page.field()->text(), QStringLiteral("12345"));
    page.stepper->setValue(7);
    EXPECT_EQ(page.field()->text(), QStringLiteral("7"));
    EXPECT_TRUE(page.reported.empty());
    EXPECT_FALSE(page.stepper->plus()->state().enabled == false);
}

TEST(QtyStepper, AnOwnerThatKeepsItsValueGetsItBackOnScreen) {
    StepperPage page(5, false);
    page.focusField();
    QTest::keyClicks(page.field(), QStringLiteral("8"));
    EXPECT_EQ(page.reported, std::vector<int>{8});
    QTest::keyClick(page.field(), Qt::Key_Enter);
    EXPECT_EQ(page.field()->text(), QStringLiteral("5"));
}

} // namespace
} // namespace tesmaro
