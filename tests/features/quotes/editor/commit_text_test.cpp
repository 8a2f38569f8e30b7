// The committed text field, driven with real key and mouse events: what it hands over on a loss
// of focus and on Enter, and what it keeps to itself.
#include "features/quotes/editor/commit_text.h"

#include "shared/v_button.h"
#include "shared/v_text_input.h"
#include "tests/features/quotes/quote_block_sheet.h"
#include "tests/shared/dialog_screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Drives one CommitText with simulated clicks and keys and compares the texts it hands over with
// what each test expects. A test calls make first, which fills field and other, then focusField,
// selectAllAndType and leave, and at the end reads commits, the list the field's callback appends
// to. The other helpers dereference field or other, so calling them before make would use a null
// pointer. The look test at the end needs no callback and therefore builds its fields without the
// fixture.
class CommitTextTest : public ::testing::Test {
protected:
    CommitText *make(CommitText::Config config) {
        // Replaces any onCommit in the given config, so a test learns about commits solely through
        // the list. An empty list means the callback never ran, while a list holding one empty
        // string means an empty text was handed over.
        config.onCommit = [this](const QString &text) { commits << text; };
        field = sheet.add(new CommitText(std::move(config)));
        // Something else to click, that takes no focus itself.
        other = sheet.add(new VButton({.label = QStringLiteral("Elsewhere"), .onPressed = [] {}}));
        sheet.show();
        return field;
    }
    void focusField() {
        click(field->editor(), QPoint(10, field->editor()->height() / 2));
        // A failing ASSERT_ returns from this helper alone; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(field->editor()->hasFocus());
    }
    void selectAllAndType(const QString &text) {
        // Ctrl+A first, so that the typed text replaces the old one instead of being inserted
        // where the click put the cursor. An empty text has no key to type, which is why Delete
        // removes the selection in that case.
        QTest::keyClick(field->editor(), Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty()) {
            QTest::keyClick(field->editor(), Qt::Key_Delete);
        } else {
            typeAny(field->editor(), text);
        }
    }
    void leave() {
        click(other);
        EXPECT_FALSE(field->editor()->hasFocus());
    }

    QuoteBlockSheet sheet{Lang::en, {600, 400}};
    CommitText *field = nullptr;
    QWidget *other = nullptr;
    QStringList commits;
};

TEST_F(CommitTextTest, FocusingAndLeavingWithoutAChangeHandsNothingOver) {
    make({.text = QStringLiteral("Kitchen"), .label = QStringLiteral("Description")});
    focusField();
    leave();
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(CommitTextTest, AChangedTextGoesOverTrimmedWhenTheFieldLosesTheFocus) {
    make({.text = QStringLiteral("Kitchen"), .label = QStringLiteral("Description")});
    focusField();
    selectAllAndType(QStringLiteral("  Living room "));
    EXPECT_TRUE(commits.isEmpty()) << "no keystroke is reported";
    leave();
    EXPECT_EQ(commits, QStringList{QStringLiteral("Living room")});
}

TEST_F(CommitTextTest, BlanksAroundTheSameTextHandNothingOver) {
    // The blank is in the starting text here and in the typed text below. Both sides have to be
    // trimmed before they are compared: " Kitchen" against a trimmed "Kitchen" would otherwise
    // count as a change.
    make({.text = QStringLiteral(" Kitchen"), .label = QStringLiteral("Description")});
    focusField();
    selectAllAndType(QStringLiteral("Kitchen   "));
    leave();
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(CommitTextTest, AnEmptiedTextGoesOverOnlyWhenAllowed) {
    for (const bool allowEmpty : {false, true}) {
        SCOPED_TRACE(allowEmpty);
        // The list outlives a round of the loop, so the first round's commits must go before the
        // second is judged. make then points field and other at widgets on the new sheet.
        commits.clear();
        sheet = QuoteBlockSheet(Lang::en, {600, 400});
        make({.text = QStringLiteral("Terms"), .label = QStringLiteral("Notes"), .allowEmpty = allowEmpty});
        focusField();
        selectAllAndType(QString());
        // Three blanks are trimmed to an empty text, so they count as emptied too: one empty
        // commit when allowed, none otherwise.
        selectAllAndType(QStringLiteral("   "));
        leave();
        EXPECT_EQ(commits, allowEmpty ? QStringList{QString()} : QStringList());
    }
}

TEST_F(CommitTextTest, EnterOnOneLineHandsOverAndALaterLossOfFocusAgain) {
    make({.text = QStringLiteral("Transport"), .label = QStringLiteral("Description")});
    focusField();
    selectAllAndType(QStringLiteral("Transport with crane"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(commits, QStringList{QStringLiteral("Transport with crane")});
    EXPECT_TRUE(field->editor()->hasFocus());
    // The field still started from "Transport": the same text goes over once more.
    leave();
    EXPECT_EQ(commits, (QStringList{QStringLiteral("Transport with crane"), QStringLiteral("Transport with crane")}));
}

TEST_F(CommitTextTest, EnterInAFieldOfMoreLinesBreaksTheLine) {
    make({.text = QStringLiteral("Dear customer,"), .label = QStringLiteral("Intro"), .allowEmpty = true, .lines = 8});
    // A count of lines above one gives the input a text edit; the key handling below depends on
    // that editor.
    ASSERT_NE(field->input()->textEdit(), nullptr);
    focusField();
    // focusField clicks ten pixels from the left, inside the text. Ctrl+End moves the cursor
    // behind the last character, or the break would split the greeting.
    QTest::keyClick(field->editor(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(field->editor(), Qt::Key_Return);
    typeAny(field->editor(), QStringLiteral("thank you."));
    EXPECT_TRUE(commits.isEmpty());
    leave();
    EXPECT_EQ(commits, QStringList{QStringLiteral("Dear customer,\nthank you.")});
}

TEST_F(CommitTextTest, AFieldOfMoreLinesGrowsFromThreeLinesUpToItsCount) {
    make({.text = QString(), .label = QStringLiteral("Notes"), .allowEmpty = true, .lines = 5});
    EXPECT_EQ(field->input()->rows(), 3);
    const int threeRows = field->height();
    focusField();
    // Eight lines with a Return after each make nine lines of text, well past the count of five,
    // so the limit is what stops the growth.
    for (int line = 1; line <= 8; ++line) {
        typeAny(field->editor(), QStringLiteral("Line %1").arg(line));
        QTest::keyClick(field->editor(), Qt::Key_Return);
    }
    // Lets pending layout work run before the rows and the height are read.
    processEvents();
    EXPECT_EQ(field->input()->rows(), 5);
    EXPECT_GT(field->height(), threeRows);
    sheet.grab(QStringLiteral("commit_text_five_lines"));
}

TEST_F(CommitTextTest, ADisabledFieldTakesNoFocusAndHandsNothingOver) {
    make({.text = QStringLiteral("Accepted terms"), .label = QStringLiteral("Notes"), .enabled = false});
    click(field->editor());
    EXPECT_FALSE(field->editor()->hasFocus());
    // The keys are sent straight to the editor although it has no focus, so the disabled state
    // itself has to refuse them.
    typeAny(field->editor(), QStringLiteral("x"));
    leave();
    EXPECT_TRUE(commits.isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("Accepted terms"));
}

TEST(CommitTextLook, SingleMultiAndDisabledInBothPalettes) {
    for (const auto &[palette, suffix] : kQuoteBlockPalettes) {
        // The palette is set before the sheet is built and outlives it, because locals are
        // destroyed in reverse order.
        PaletteScope scope(*palette);
        QuoteBlockSheet sheet(Lang::en, {520, 420});
        sheet.add(new CommitText({.text = QStringLiteral("Transport"), .label = QStringLiteral("Description")}));
        sheet.add(new CommitText({.text = QStringLiteral("Thank you for your enquiry. We offer you:"),
                                  .label = QStringLiteral("Intro"),
                                  .allowEmpty = true,
                                  .lines = 8}));
        sheet.add(new CommitText({.text = QStringLiteral("Valid 15 days."), .label = QStringLiteral("Notes"), .enabled = false}));
        sheet.show();
        sheet.grab(QStringLiteral("commit_text") + QString::fromUtf8(suffix));
    }
}

} // namespace
} // namespace tesmaro::test
