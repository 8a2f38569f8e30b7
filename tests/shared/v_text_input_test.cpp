// The text input's capitalisation of words while typing.
#include "shared/v_text_input.h"

#include "tests/support/ui_harness.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// One typing scenario. An empty start means typing into an untouched field.
struct CapitalCase {
    const char *start;  // in the field before typing, the caret at its end
    const char *typed;
    const char *shown;
};
void PrintTo(const CapitalCase &c, std::ostream *out) { *out << c.typed; }

class CapitalizedWords : public ::testing::TestWithParam<CapitalCase> {};

// Real key events are sent one at a time, so the rule runs on each keystroke and not on a finished
// text.
TEST_P(CapitalizedWords, OnlyTheLetterThatBeginsAWordBecomesACapital) {
    const CapitalCase &c = GetParam();
    VTextInput input({.text = QString::fromUtf8(c.start), .capitalizeWords = true});
    input.resize(320, input.sizeHint().height());
    test::showAndWait(&input);
    input.focusInput();
    input.lineEdit()->end(false);
    QTest::keyClicks(input.lineEdit(), QString::fromUtf8(c.typed));
    EXPECT_EQ(input.text(), QString::fromUtf8(c.shown));
    // Capitalising a letter must not move the caret: after typing at the end it still stands
    // behind the last character.
    EXPECT_EQ(input.lineEdit()->cursorPosition(), input.text().size());
}

// The double space survives, and a letter after an apostrophe or hyphen stays small (O'brien,
// Gashi-berisha). Capitals typed by the user are kept, and in "2nd" the digit begins the word, so
// the n stays small.
INSTANTIATE_TEST_SUITE_P(Typing, CapitalizedWords,
                         ::testing::Values(CapitalCase{"", "arben krasniqi", "Arben Krasniqi"},
                                           CapitalCase{"", "o'brien  de la cruz", "O'brien  De La Cruz"},
                                           CapitalCase{"Besa", " gashi-berisha", "Besa Gashi-berisha"},
                                           CapitalCase{"", "MCDONALD 2nd", "MCDONALD 2nd"}));

// Capitalising has to be asked for: default options leave the text alone.
TEST(CapitalizedWordsOff, TypingStaysAsTyped) {
    VTextInput input({});
    input.resize(320, input.sizeHint().height());
    test::showAndWait(&input);
    input.focusInput();
    QTest::keyClicks(input.lineEdit(), QStringLiteral("arben krasniqi"));
    EXPECT_EQ(input.text(), QStringLiteral("arben krasniqi"));
}

} // namespace
} // namespace tesmaro
