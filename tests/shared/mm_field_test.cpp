/*
 * Types, steps, pastes and leaves an MmField as a user would, and compares the text it shows and
 * the numbers it reports. FieldWindow puts the field in an active window and collects each
 * onChanged call in "reports". Two table-driven suites cover committing a typed text and stepping
 * with the arrow keys; the single tests cover the number format, pasting, a value set from outside
 * and the looks. The tests do not write a reported number back, so value() stays what the owner
 * last set.
 */
#include "shared/mm_field.h"
#include "tests/support/qt_printers.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace tesmaro {
namespace {

// A window holding one field and, below it, a plain area that takes no focus: clicking there
// is "anywhere outside the field".
struct FieldWindow {
    // The callback captures this object, so a FieldWindow must stay where it was built. An
    // onChanged given in the config is replaced by the recording one.
    explicit FieldWindow(MmField::Config config) {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        config.onChanged = [this](double v) { reports.push_back(v); };
        field = new MmField(std::move(config));
        layout->addWidget(field);
        outside = new QWidget;
        outside->setMinimumSize(200, 80);
        layout->addWidget(outside);
        window->resize(260, 180);
        test::showAndWait(window.get());
        // Widgets get the keyboard focus just in an active window; without this the focus checks
        // could not hold.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Activation focuses the first field; the tests start with nothing focused.
        field->editor()->clearFocus();
    }

    // Goes through a real click, so the field sees the same events as from a user.
    void focus() {
        test::click(field->editor());
        EXPECT_TRUE(field->editor()->hasFocus());
    }
    // Replaces the whole text by typing, as a user who selects all first.
    void retype(const QString &text) {
        focus();
        field->editor()->selectAll();
        // Typing an empty text would send no key at all, so the selection is deleted with
        // Backspace instead.
        if (text.isEmpty()) {
            QTest::keyClick(field->editor(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field->editor(), text);
        }
    }
    void enter() { QTest::keyClick(field->editor(), Qt::Key_Return); }
    // The plain area takes no focus, so Qt by itself would leave the focus in the editor after
    // this click.
    void leave() { test::click(outside); }

    std::vector<double> reports; // outlives the window
    std::unique_ptr<QWidget> window;
    MmField *field = nullptr;
    QWidget *outside = nullptr;
};

// A whole-number field from 200 to 6000, used by the single tests; the two suites build their own
// configs.
MmField::Config widthField(double value = 1300) {
    return {.decimals = 0,
            .value = value,
            .label = QStringLiteral("Width"),
            .min = 200,
            .max = 6000,
            .suffix = QStringLiteral("mm"),
            .width = 140};
}

enum class Ends { enter, leave };

// One typed text, how the typing ends, and what must follow. An empty "reports" means that
// onChanged must not be called at all.
struct CommitCase {
    const char *name;
    int decimals;
    double min;
    double max;
    double value;
    const char *typed;
    Ends ends;
    const char *shown;
    std::vector<double> reports;
};

void PrintTo(const CommitCase &c, std::ostream *os) {
    *os << c.name;
}

class MmFieldCommit : public ::testing::TestWithParam<CommitCase> {};

// Replaces the shown text, ends the typing, then checks text and reports. Reports are compared
// exactly, so rounding has to give the very double that 0.13 stands for.
TEST_P(MmFieldCommit, ShowsAndReports) {
    const CommitCase &c = GetParam();
    FieldWindow w({.decimals = c.decimals, .value = c.value, .min = c.min, .max = c.max, .width = 140});
    w.retype(QString::fromUtf8(c.typed));
    if (c.ends == Ends::enter) {
        w.enter();
    } else {
        w.leave();
        EXPECT_FALSE(w.field->editor()->hasFocus());
    }
    EXPECT_EQ(w.field->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(w.reports, c.reports);
    EXPECT_EQ(w.field->value(), c.value) << "the value stays the owner's";
}

// A typed number is rounded to the decimals and clamped, and reported if it differs from the
// value: "1234,6" gives 1235, "99" gives 200, "1300" gives no report. Text that is no number
// brings the old value back. Where digits are dropped or rounded to something small, the minimum
// is 0; with 200 the clamp would turn 123 into 200 and hide the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, MmFieldCommit,
    ::testing::Values(CommitCase{"CommaDecimalRoundsHalfUp", 0, 200, 6000, 1300, "1234,6", Ends::enter, "1235", {1235}},
                      CommitCase{"BelowTheRangeClampsToMin", 0, 200, 6000, 1300, "99", Ends::enter, "200", {200}},
                      CommitCase{"ClearedTextRestoresOnLeave", 0, 200, 6000, 1300, "", Ends::leave, "1300", {}},
                      CommitCase{"SameValueReportsNothing", 0, 200, 6000, 1300, "1300", Ends::enter, "1300", {}},
                      CommitCase{"AboveTheRangeClampsToMax", 0, 200, 6000, 1300, "7000", Ends::leave, "6000", {6000}},
                      CommitCase{"LettersAreDropped", 0, 0, 6000, 1300, "12a3", Ends::enter, "123", {123}},
                      CommitCase{"BlanksAndMinusCannotBeTyped", 0, 0, 6000, 1300, " -45 ", Ends::enter, "45", {45}},
                      CommitCase{"ALonePointIsNoNumber", 0, 200, 6000, 1300, ".", Ends::enter, "1300", {}},
                      CommitCase{"TwoPointsAreNoNumber", 0, 200, 6000, 1300, "1.2.3", Ends::leave, "1300", {}},
                      CommitCase{"PointWorksLikeComma", 0, 0, 6000, 1300, "2.5", Ends::enter, "3", {3}},
                      CommitCase{"TwoDecimalsRoundHalfAway", 2, 0, 1000, 12.5, "0,125", Ends::enter, "0,13", {0.13}},
                      CommitCase{"TwoDecimalsShowTheirZeros", 2, 0, 1000, 12.5, "7", Ends::leave, "7,00", {7}},
                      CommitCase{"LeadingPointReads", 2, 0, 1000, 12.5, ",5", Ends::enter, "0,50", {0.5}}),
    [](const auto &info) { return std::string(info.param.name); });

// One run of arrow keys, with an optional typed start, and the report expected from each key.
struct StepCase {
    const char *name;
    int decimals;
    double min;
    double max;
    double value;
    const char *typed; // typed before stepping, not committed; empty: the shown value
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char *shown;
    std::vector<double> reports;
};

void PrintTo(const StepCase &c, std::ostream *os) {
    *os << c.name;
}

class MmFieldStep : public ::testing::TestWithParam<StepCase> {};

// No Enter and no leaving here, so the reports come from the arrow keys alone.
TEST_P(MmFieldStep, StepsAndReportsEveryKey) {
    const StepCase &c = GetParam();
    FieldWindow w({.decimals = c.decimals, .value = c.value, .min = c.min, .max = c.max, .width = 140});
    w.focus();
    if (*c.typed != '\0') {
        w.retype(QString::fromUtf8(c.typed));
    }
    for (const auto &[key, modifiers] : c.keys) {
        QTest::keyClick(w.field->editor(), key, modifiers);
    }
    EXPECT_EQ(w.field->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(w.reports, c.reports);
}

// An arrow moves by 10, with Shift by 100, then clamps: 5950 + 100 gives 6000. A second Shift+Up
// reports 6000 again, while a commit of an unchanged value is silent. The start is the text if it
// reads as a number with a point, otherwise the value: "310,5" is passed over and 300 + 10 gives
// 310. The report keeps its fraction, 1300.4 + 10 = 1310.4, though the text shows 1310.
INSTANTIATE_TEST_SUITE_P(
    Cases, MmFieldStep,
    ::testing::Values(
        StepCase{"ShiftUpStopsAtMax", 0, 200, 6000, 5950, "", {{Qt::Key_Up, Qt::ShiftModifier}}, "6000", {6000}},
        StepCase{"SecondShiftUpReportsMaxAgain",
                 0,
                 200,
                 6000,
                 5950,
                 "",
                 {{Qt::Key_Up, Qt::ShiftModifier}, {Qt::Key_Up, Qt::ShiftModifier}},
                 "6000",
                 {6000, 6000}},
        StepCase{
            "UpFromACommaTextStartsAtTheValue", 2, 0, 6000, 12.5, "", {{Qt::Key_Up, Qt::NoModifier}}, "22,50", {22.5}},
        StepCase{"DownByTen", 0, 200, 6000, 1300, "", {{Qt::Key_Down, Qt::NoModifier}}, "1290", {1290}},
        StepCase{"ShiftDownByHundred", 0, 200, 6000, 1300, "", {{Qt::Key_Down, Qt::ShiftModifier}}, "1200", {1200}},
        StepCase{"DownStopsAtMin", 0, 200, 6000, 205, "", {{Qt::Key_Down, Qt::NoModifier}}, "200", {200}},
        StepCase{
            "StartsFromTheTypedNumber", 0, 200, 6000, 1300, "1500", {{Qt::Key_Up, Qt::NoModifier}}, "1510", {1510}},
        StepCase{"TypedCommaTextStartsAtTheValue",
                 2,
                 200,
                 6000,
                 300,
                 "310,5",
                 {{Qt::Key_Up, Qt::NoModifier}},
                 "310,00",
                 {310}},
        StepCase{"StepsAreNotRounded", 0, 200, 6000, 1300, "1300.4", {{Qt::Key_Up, Qt::NoModifier}}, "1310", {1310.4}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MmField, ShowsNumbersInItsForm) {
    struct Case {
        double x;
        int decimals;
        const char *shown;
    };
    // Halves go away from zero: 1234.5 gives 1235 and -1234.5 gives -1235. With one decimal 2.25
    // becomes 2,3, but 0.125 is below the half and becomes 0,1. Thousands are not grouped, and
    // missing decimals are filled with zeros.
    const Case cases[] = {{1300, 0, "1300"},       {1234.5, 0, "1235"}, {-1234.5, 0, "-1235"}, {12.5, 2, "12,50"},
                          {1234567, 0, "1234567"}, {0.125, 1, "0,1"},   {2.25, 1, "2,3"},      {0, 3, "0,000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(MmField::shownForm(c.x, c.decimals), QString::fromUtf8(c.shown));
    }
}

TEST(MmField, PastedTextKeepsOnlyDigitsPointsAndCommas) {
    FieldWindow w(widthField());
    w.focus();
    w.field->editor()->selectAll();
    // The blank, the "a" and the "mm" fall out, which leaves "234,5"; Enter then rounds it to 235.
    QApplication::clipboard()->setText(QStringLiteral("2 3a4,5mm"));
    QTest::keyClick(w.field->editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.field->text(), QStringLiteral("234,5"));
    w.enter();
    EXPECT_EQ(w.reports, std::vector<double>{235});
}

TEST(MmField, ANewValueShowsUnlessTheUserIsTyping) {
    FieldWindow w(widthField());
    w.field->setValue(1500);
    EXPECT_EQ(w.field->text(), QStringLiteral("1500"));
    w.retype(QStringLiteral("17"));
    // The field has the focus and an uncommitted text, so the new value must not overwrite what
    // the user is typing.
    w.field->setValue(1600);
    EXPECT_EQ(w.field->text(), QStringLiteral("17"));
    w.leave();
    // Committed against the new value.
    EXPECT_EQ(w.reports, std::vector<double>{200});
}

TEST(MmField, LeavingWithoutChangesReportsNothing) {
    FieldWindow w(widthField());
    w.focus();
    w.leave();
    EXPECT_EQ(w.field->text(), QStringLiteral("1300"));
    EXPECT_TRUE(w.reports.empty());
}

TEST(MmField, OtherKeysGoToTheEditor) {
    FieldWindow w(widthField());
    w.focus();
    // From the end of "1300" the cursor goes one step left, and Backspace takes the zero before
    // it, leaving "130".
    w.field->editor()->end(false);
    QTest::keyClick(w.field->editor(), Qt::Key_Left);
    QTest::keyClick(w.field->editor(), Qt::Key_Backspace);
    EXPECT_EQ(w.field->text(), QStringLiteral("130"));
    // 130 is below the minimum of 200, yet it is neither clamped nor reported while the typing
    // goes on.
    EXPECT_TRUE(w.reports.empty());
}

TEST(MmField, TypesInGeistMono) {
    FieldWindow w(widthField());
    // QFontInfo tells which font is really used, so a family that is not loaded fails here, where
    // the requested name would still match.
    const QFontInfo info(w.field->editor()->font());
    EXPECT_EQ(info.family(), QStringLiteral("GeistMono"));
    EXPECT_EQ(info.pixelSize(), 14);
    EXPECT_EQ(w.field->size(), QSize(140, 52));
    // Masked, so that the editor may carry further hints.
    EXPECT_EQ(w.field->editor()->inputMethodHints() & Qt::ImhFormattedNumbersOnly, Qt::ImhFormattedNumbersOnly);
}

TEST(MmField, SavesItsLooks) {
    FieldWindow w(widthField());
    test::saveGrab(w.field, QStringLiteral("shared/mm_field_idle"));
    w.focus();
    test::saveGrab(w.field, QStringLiteral("shared/mm_field_focused"));
    // Clearing the field and leaving it must bring back the old number, also after the grabs.
    w.retype(QString());
    w.leave();
    EXPECT_EQ(w.field->text(), QStringLiteral("1300"));
}

} // namespace
} // namespace tesmaro
