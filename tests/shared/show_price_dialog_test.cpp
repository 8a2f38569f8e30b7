// The price dialog of a quote position, driven with real events.
#include "shared/show_price_dialog.h"

#include "core/v_theme_x.h"
#include "shared/v_button.h"
#include "shared/v_label.h"
#include "shared/v_text_input.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/task_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;
using test::DialogScreen;
using test::waitForTask;

using PriceAnswer = std::optional<PriceChoice>;

// Opens the price dialog on its own screen and holds the coroutine that will deliver the answer.
// Tests type through retype(), read the lines under the input through shown(), close the dialog
// and then call result(). The screen has to stay declared before the task, whose initialiser uses
// screen.navigator.
struct OpenPriceDialog {
    // A cataloguePrice of nullopt stands for a position without one. The overridden flag is passed
    // separately, so a test can combine it with a missing catalogue price.
    OpenPriceDialog(std::optional<double> cataloguePrice, bool overridden, int qty, double current,
                    Lang lang = Lang::en)
        : screen(lang), answer(showPriceDialog(screen.navigator, cataloguePrice, overridden, qty, current)) {
        test::processEvents();
    }
    [[nodiscard]] QLineEdit *line() const {
        auto *input = test::requireByName<VTextInput>(screen.dialog(), QStringLiteral("priceInput"));
        return input != nullptr ? input->lineEdit() : nullptr;
    }
    // Replaces the whole text by typing, as the user does on the selected starting text.
    void retype(const QString &text) const {
        // Selecting everything first lets a test call this more than once on the same dialog;
        // otherwise a second text would be added to the first.
        line()->selectAll();
        // No key is pressed for an empty text, so the selection is deleted with Backspace.
        if (text.isEmpty()) {
            QTest::keyClick(line(), Qt::Key_Backspace);
        } else {
            test::typeAny(line(), text);
        }
    }
    // Gives nullptr when the dialog has no such button, which the tests use to check that one is
    // not offered.
    [[nodiscard]] VButton *button(const char *name) const {
        return test::findByName<VButton>(screen.dialog(), QString::fromUtf8(name));
    }
    [[nodiscard]] VLabel *label(const char *name) const {
        return test::requireByName<VLabel>(screen.dialog(), QString::fromUtf8(name));
    }
    // The line's text while it shows, else empty.
    [[nodiscard]] QString shown(const char *name) const {
        // isVisible() is also false while a parent is hidden. A label that exists but does not
        // show therefore counts as no text, whatever it still holds.
        VLabel *l = label(name);
        return l != nullptr && l->isVisible() ? l->text() : QString();
    }
    // Uses up the task, so call it once and only after something has closed the dialog.
    PriceAnswer result() { return waitForTask(std::move(answer), 3s); }

    DialogScreen screen;
    QCoro::Task<PriceAnswer> answer;
};

// A text as the user types it and the amount in euros that saving must answer.
struct PriceDialogCase {
    const char *typed;
    double price;
};

void PrintTo(const PriceDialogCase &c, std::ostream *os) { *os << '"' << c.typed << '"'; }

class PriceDialogReading : public ::testing::TestWithParam<PriceDialogCase> {};

TEST_P(PriceDialogReading, SavesTheTypedAmountInWholeCents) {
    const PriceDialogCase &c = GetParam();
    OpenPriceDialog d(100.0, false, 1, 100.0);
    d.retype(QString::fromUtf8(c.typed));
    // Stops here when the text was not understood, because the click would then leave the dialog
    // open and result() would wait in vain.
    ASSERT_TRUE(d.button("save")->enabled());
    test::click(d.button("save"));
    const PriceAnswer answer = d.result();
    ASSERT_TRUE(answer.has_value());
    // The answer is a variant of a new price and a reset; std::get would throw on the wrong one,
    // so the kind is checked first.
    ASSERT_TRUE(std::holds_alternative<PriceSet>(*answer));
    EXPECT_DOUBLE_EQ(std::get<PriceSet>(*answer).price(), c.price);
}

// A comma is the decimal mark wherever there is one, and points beside it are passed over:
// "1.234,56" is 1234.56, and "1,234.5" is 1.2345, saved as 1.23. Without a comma the point is the
// decimal mark, so "1.234" is 1.23 and not a thousand. Amounts round to the nearest cent with a
// half going up, as 120,005 to 120.01.
INSTANTIATE_TEST_SUITE_P(Texts, PriceDialogReading,
                         ::testing::Values(PriceDialogCase{"1.234,56", 1234.56}, PriceDialogCase{"1234.56", 1234.56},
                                           PriceDialogCase{"1234,567", 1234.57}, PriceDialogCase{"1.234", 1.23},
                                           PriceDialogCase{"1,234.5", 1.23}, PriceDialogCase{"0", 0.0},
                                           PriceDialogCase{"120,005", 120.01}));

TEST(PriceDialog, StartsWithTheCurrentPriceSelectedWithTwoDecimalsAfterAComma) {
    OpenPriceDialog d(std::nullopt, false, 1, 1234.5);
    ASSERT_NE(d.line(), nullptr);
    // The input shows no thousands point, unlike the info line, which would write 1.234,50 €.
    EXPECT_EQ(d.line()->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(d.line()->selectedText(), QStringLiteral("1234,50"));
    EXPECT_EQ(QApplication::focusWidget(), d.line());
    // Nothing was typed: Return on the untouched starting text must read "1234,50" back as the
    // same 1234.5.
    QTest::keyClick(d.line(), Qt::Key_Return);
    const PriceAnswer answer = d.result();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, PriceChoice(PriceSet(1234.5)));
}

TEST(PriceDialog, TakesOnlyDigitsPointAndComma) {
    OpenPriceDialog d(std::nullopt, false, 1, 0);
    // The minus, the space, the letter and the euro sign are dropped one by one and the rest is
    // kept in order, leaving 123,45. As no minus gets in, a negative price cannot be typed.
    d.retype(QStringLiteral("-1 2a3,4€5"));
    EXPECT_EQ(d.line()->text(), QStringLiteral("123,45"));
    test::click(d.button("cancel"));
    EXPECT_EQ(d.result(), std::nullopt);
}

TEST(PriceDialog, AnUnreadableAmountDisablesSaveAndEnter) {
    // No text at all, a mark without digits, and more than one comma. None of them is an amount,
    // and none may be taken as zero, which is itself a price that can be saved.
    for (const char *typed : {"", ",", "1,2,3", "."}) {
        SCOPED_TRACE(typed);
        // A quantity of 3 is needed here: with 1 the quantity part would be missing anyway and its
        // absence would prove nothing.
        OpenPriceDialog d(100.0, false, 3, 100.0);
        d.retype(QString::fromUtf8(typed));
        EXPECT_FALSE(d.button("save")->enabled());
        QTest::keyClick(d.line(), Qt::Key_Return);
        test::click(d.button("save"));
        // Lets a close that was started by mistake run its course, so the layer count below would
        // notice it.
        test::processEvents();
        // The one layer is the dialog, still open after both Return and the click.
        EXPECT_EQ(d.screen.layers(), 1);
        // Without a value the quantity part is gone; the catalogue price stays.
        EXPECT_EQ(d.shown("priceInfo"), QStringLiteral("Catalogue price: 100,00 €"));
        EXPECT_EQ(d.shown("priceDeviation"), QString());
        test::click(d.button("cancel"));
        EXPECT_EQ(d.result(), std::nullopt);
    }
}

TEST(PriceDialog, TheInfoLineShowsTheCataloguePriceAndTheQuantityTimesThePrice) {
    struct Case {
        std::optional<double> catalogue;
        int qty;
        const char *typed;
        const char *info;
    };
    // The two parts appear independently: the catalogue price when there is one, the product when
    // the quantity is above 1. With both missing the line is empty. The typed price is read before
    // it is shown, so "1.234,5" comes back as 1.234,50 € and doubles to 2.469,00 €.
    for (const Case &c : {Case{1234.5, 3, "120,00", "Catalogue price: 1.234,50 € · 3 × 120,00 € = 360,00 €"},
                          Case{std::nullopt, 3, "120,00", "3 × 120,00 € = 360,00 €"},
                          Case{99.9, 1, "120,00", "Catalogue price: 99,90 €"},
                          Case{std::nullopt, 1, "120,00", ""},
                          Case{std::nullopt, 2, "1.234,5", "2 × 1.234,50 € = 2.469,00 €"}}) {
        SCOPED_TRACE(c.info);
        OpenPriceDialog d(c.catalogue, false, c.qty, 50);
        d.retype(QString::fromUtf8(c.typed));
        EXPECT_EQ(d.shown("priceInfo"), QString::fromUtf8(c.info));
        test::click(d.button("cancel"));
        EXPECT_EQ(d.result(), std::nullopt);
    }
}

TEST(PriceDialog, TheDeviationFromTheCataloguePriceIsColouredByItsSign) {
    struct Case {
        std::optional<double> catalogue;
        const char *typed;
        const char *deviation; // empty: no line
        // Which colour is expected; not looked at when the deviation is empty.
        bool success;
    };
    // The sign comes from the difference itself and not from the rounded percentage: 100,01
    // against 100 is 0.01 % more and shows as +0.0%, while 99,99 shows as -0.0%. An equal price
    // has no line, nor has a catalogue price of zero, from which no percentage can be worked out,
    // or a missing one.
    for (const Case &c : {Case{100.0, "100,00", "", true}, Case{100.0, "100,01", "+0.0%", true},
                          Case{100.0, "110", "+10.0%", true}, Case{100.0, "95", "-5.0%", false},
                          Case{100.0, "99,99", "-0.0%", false}, Case{0.0, "95", "", true},
                          Case{std::nullopt, "95", "", true}}) {
        SCOPED_TRACE(c.typed);
        OpenPriceDialog d(c.catalogue, false, 1, 100);
        d.retype(QString::fromUtf8(c.typed));
        EXPECT_EQ(d.shown("priceDeviation"), QString::fromUtf8(c.deviation));
        if (*c.deviation != '\0') {
            // The line is drawn in the success or the warning colour of the palette.
            const QImage image = d.label("priceDeviation")->grab().toImage();
            const QColor wanted = c.success ? VThemeX::v().success : VThemeX::v().warning;
            const QColor other = c.success ? VThemeX::v().warning : VThemeX::v().success;
            // One pixel of exactly this colour is enough. Smoothed letter edges are blends with
            // the background and match neither colour, so only fully covered pixels count. rgb()
            // leaves transparency out of the comparison.
            auto has = [&image](const QColor &color) {
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        if (image.pixelColor(x, y).rgb() == color.rgb()) {
                            return true;
                        }
                    }
                }
                return false;
            };
            EXPECT_TRUE(has(wanted));
            // Without this a line drawn partly in the wrong colour would pass.
            EXPECT_FALSE(has(other));
        }
        test::click(d.button("cancel"));
        EXPECT_EQ(d.result(), std::nullopt);
    }
}

TEST(PriceDialog, BackToTheCataloguePriceIsOfferedOnlyForAnOverriddenPrice) {
    {
        OpenPriceDialog d(100.0, false, 1, 100);
        EXPECT_EQ(d.button("backToCatalogue"), nullptr);
        test::click(d.button("cancel"));
        EXPECT_EQ(d.result(), std::nullopt);
    }
    {
        // Even with an unreadable text.
        OpenPriceDialog d(std::nullopt, true, 1, 80);
        // The empty text disables saving, yet the way back must still work. There is no catalogue
        // price here either, so the overridden flag alone decides whether the button is offered.
        d.retype(QString());
        ASSERT_NE(d.button("backToCatalogue"), nullptr);
        test::click(d.button("backToCatalogue"));
        const PriceAnswer answer = d.result();
        ASSERT_TRUE(answer.has_value());
        // A reset is an alternative of its own, so the caller can tell it from a price that
        // happens to equal the catalogue's.
        EXPECT_TRUE(std::holds_alternative<PriceReset>(*answer));
    }
}

TEST(PriceDialog, EscapeAndATapOutsideAnswerNone) {
    {
        // The price is overridden here, so the dialog offers a reset as well; leaving it must give
        // neither a price nor a reset.
        OpenPriceDialog d(100.0, true, 1, 100);
        QTest::keyClick(d.line(), Qt::Key_Escape);
        EXPECT_EQ(d.result(), std::nullopt);
    }
    {
        OpenPriceDialog d(100.0, true, 1, 100);
        d.screen.tapOutside();
        EXPECT_EQ(d.result(), std::nullopt);
    }
}

TEST(PriceDialog, TextsFollowTheInterfaceLanguage) {
    // Quantity 2 and an overridden price bring out all the translated texts at once. The amounts
    // keep the same form as in English.
    OpenPriceDialog d(100.0, true, 2, 100, Lang::sr);
    EXPECT_EQ(d.shown("priceInfo"), QStringLiteral("Po katalogu: 100,00 € · 2 × 100,00 € = 200,00 €"));
    EXPECT_EQ(d.button("backToCatalogue")->label(), QStringLiteral("Vrati cenu iz kataloga"));
    EXPECT_EQ(d.button("save")->label(), QStringLiteral("Sačuvaj"));
    EXPECT_EQ(d.button("cancel")->label(), QStringLiteral("Otkaži"));
    test::click(d.button("cancel"));
    EXPECT_EQ(d.result(), std::nullopt);
}

class PriceDialogGrab : public ::testing::TestWithParam<bool> {};

TEST_P(PriceDialogGrab, SavesTheDialog) {
    const bool dark = GetParam();
    // In place before the dialog opens, so that its animations can be brought to their end by
    // finish() and the picture is the same on each run.
    test::ManualAnimationDriver driver;
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    OpenPriceDialog d(1180.0, true, 3, 1180.0);
    // 1250 against 1180 is a deviation of +5.9%, so this picture shows the line for a price above
    // the catalogue.
    d.retype(QStringLiteral("1.250,00"));
    driver.finish();
    test::processEvents();
    EXPECT_FALSE(test::saveGrab(d.screen.scope.get(), dark ? QStringLiteral("forms/price_dialog_dark")
                                                          : QStringLiteral("forms/price_dialog_light"))
                     .isEmpty());
    // The second picture, from the same dialog, shows a price below the catalogue. finish() is
    // called again so that whatever the new text set moving has settled.
    d.retype(QStringLiteral("1.100"));
    driver.finish();
    EXPECT_FALSE(test::saveGrab(d.screen.scope.get(), dark ? QStringLiteral("forms/price_dialog_below_dark")
                                                          : QStringLiteral("forms/price_dialog_below_light"))
                     .isEmpty());
    test::click(d.button("cancel"));
}

INSTANTIATE_TEST_SUITE_P(Palettes, PriceDialogGrab, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace tesmaro
