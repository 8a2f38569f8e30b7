// The generic form dialog, driven with real mouse and key events over a navigator.
#include "shared/show_form.h"

#include "core/v_colors.h"
#include "shared/form_view.h"
#include "shared/v_button.h"
#include "shared/v_calendar.h"
#include "shared/v_date_box.h"
#include "shared/v_label.h"
#include "shared/v_select.h"
#include "shared/v_text_input.h"
#include "shared/v_toggle_switch.h"
#include "tests/shared/dialog_screen.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;
using test::DialogScreen;
using test::waitForTask;

using FormAnswer = std::optional<QVariantMap>;

// Builds a plain text field; what is not named here keeps its default in F, so the field takes a
// full row and has no hint.
F text(const char *key, const char *label, bool required = false) {
    return {.key = QString::fromUtf8(key), .label = QString::fromUtf8(label), .kind = FKind::text, .required = required};
}
// As text(), but for numbers, with a fixed "mm" suffix. The suffix is display only: the tests
// expect bare numbers in the answer.
F number(const char *key, const char *label, bool required = false) {
    return {.key = QString::fromUtf8(key), .label = QString::fromUtf8(label), .kind = FKind::number,
            .required = required, .suffix = QStringLiteral("mm")};
}

// One open form over a screen.
struct OpenForm {
    // The form is opened in the initialiser list through screen.navigator, which relies on screen
    // being declared above answer. Events then run once, so that tests start with a settled dialog
    // and the focus in place.
    explicit OpenForm(std::vector<F> fields, FormOptions options = {}, QString title = QStringLiteral("Article"))
        : answer(showForm(screen.navigator, std::move(fields), std::move(title), std::move(options))) {
        test::processEvents();
    }

    // Looked up again on each call instead of being stored, so no pointer outlives a closed
    // dialog.
    [[nodiscard]] FormView *form() const { return test::findByName<FormView>(screen.dialog(), QStringLiteral("form")); }
    template <typename T = QWidget>
    [[nodiscard]] T *field(const QString &key) const {
        // Field widgets are found under "field-" plus the key. T names the expected widget class;
        // the QWidget default does for tests that just click or measure.
        return test::requireByName<T>(screen.dialog(), QStringLiteral("field-") + key);
    }
    // Works for fields backed by a VTextInput, which are the text, number and multiline kinds; the
    // other kinds have no editor to type into.
    [[nodiscard]] QWidget *editorOf(const QString &key) const { return field<VTextInput>(key)->editor(); }
    // Keys go straight to the field's editor whatever has the focus, and they add to the text
    // already there. Select the old text first to replace it.
    void type(const QString &key, const QString &typed) const { QTest::keyClicks(editorOf(key), typed); }
    void press(const char *button) const { test::clickByName(screen.dialog(), QString::fromUtf8(button)); }
    [[nodiscard]] bool open() const { return screen.dialog() != nullptr; }
    // A missing label and a hidden one both give an empty string, so a test that compares with a
    // message also proves that the message is visible.
    [[nodiscard]] QString error() const {
        auto *label = test::findByName<VLabel>(screen.dialog(), QStringLiteral("formError"));
        return label != nullptr && label->isVisible() ? label->text() : QString();
    }
    // Moves the task out, so it can be called once per form, after something has closed it. A form
    // that stays open makes the wait run to its 3 seconds.
    FormAnswer result() { return waitForTask(std::move(answer), 3s); }

    // Keep screen first: the task is started on its navigator, and the reverse order of
    // destruction ends the task before the screen.
    DialogScreen screen;
    QCoro::Task<FormAnswer> answer;
};

TEST(ShowForm, ARequiredTextLeftBlankOrBlankOnlyIsReportedAndTheFormStaysOpen) {
    for (const char *typed : {"", "   "}) {
        SCOPED_TRACE(typed);
        OpenForm f({text("name", "Name", true), text("code", "Code")});
        // The empty string sends no key at all, while three blanks do reach the input. Both count
        // as missing, and the blanks are still in the input afterwards.
        f.type(QStringLiteral("name"), QString::fromUtf8(typed));
        f.press("save");
        test::processEvents();
        EXPECT_TRUE(f.open());
        EXPECT_EQ(f.error(), QStringLiteral("Name: is required"));
        // The inputs are as they were.
        EXPECT_EQ(f.field<VTextInput>(QStringLiteral("name"))->text(), QString::fromUtf8(typed));
        // The form is still open after the refused save, so it has to be cancelled before result()
        // can return.
        f.press("cancel");
        EXPECT_EQ(f.result(), std::nullopt);
    }
}

TEST(ShowForm, OfTwoMissingRequiredFieldsOnlyTheFirstInListOrderIsNamed) {
    // The optional code comes first and is passed over. Width is named before name because of its
    // place in the list, although both are missing.
    OpenForm f({text("code", "Code"), number("width", "Width", true), text("name", "Name", true)});
    f.press("save");
    test::processEvents();
    EXPECT_EQ(f.error(), QStringLiteral("Width: is required"));
    // Editing does not clear the message; the next attempt replaces it.
    f.type(QStringLiteral("width"), QStringLiteral("1200"));
    EXPECT_EQ(f.error(), QStringLiteral("Width: is required"));
    f.press("save");
    test::processEvents();
    EXPECT_EQ(f.error(), QStringLiteral("Name: is required"));
    f.type(QStringLiteral("name"), QStringLiteral("Frame"));
    f.press("save");
    const FormAnswer result = f.result();
    ASSERT_TRUE(result.has_value());
    // The typed text 1200 comes back as a double, not as a string or an integer.
    EXPECT_EQ(result->value(QStringLiteral("width")), QVariant(1200.0));
}

TEST(ShowForm, TheRequiredMessageFollowsTheInterfaceLanguage) {
    struct Case {
        Lang lang;
        const char *message;
    };
    // The caller's label is shown unchanged and just the text behind the colon is translated.
    // German has no text of its own here and falls back to the English one.
    for (const Case &c : {Case{Lang::sq, "Emri: duhet plotësuar"}, Case{Lang::en, "Emri: is required"},
                          Case{Lang::sr, "Emri: je obavezno"}, Case{Lang::de, "Emri: is required"}}) {
        SCOPED_TRACE(c.message);
        // The language is fixed when the screen is built, so this test makes its own screen;
        // OpenForm has no way to pass one.
        DialogScreen screen(c.lang);
        auto answer = showForm(screen.navigator, {text("name", "Emri", true)}, QStringLiteral("Klienti"));
        test::clickByName(screen.dialog(), QStringLiteral("save"));
        test::processEvents();
        auto *label = test::requireByName<VLabel>(screen.dialog(), QStringLiteral("formError"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.message));
        // The message keeps the form open, so Escape is needed to finish the task before the next
        // language.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(waitForTask(std::move(answer), 3s), std::nullopt);
    }
}

// Typed text and the number it should give. An empty value stands for a field that is in the
// answer without a value.
struct NumberCase {
    const char *typed;
    std::optional<double> value;
};

// The quotes make blanks and the empty text visible in a failure message.
void PrintTo(const NumberCase &c, std::ostream *os) { *os << '"' << c.typed << '"'; }

class FormNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormNumber, ReadsACommaAsThePointAndAnythingElseAsNone) {
    const NumberCase &c = GetParam();
    OpenForm f({number("price", "Price")});
    f.type(QStringLiteral("price"), QString::fromUtf8(c.typed));
    // Enter in a single-line input saves.
    QTest::keyClick(f.editorOf(QStringLiteral("price")), Qt::Key_Return);
    const FormAnswer result = f.result();
    ASSERT_TRUE(result.has_value());
    // value() returns an invalid QVariant for a missing key as well, so without this check a field
    // dropped from the answer would pass as one without a value.
    ASSERT_TRUE(result->contains(QStringLiteral("price")));
    const QVariant value = result->value(QStringLiteral("price"));
    if (c.value.has_value()) {
        EXPECT_EQ(value.typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(value.toDouble(), *c.value);
    } else {
        EXPECT_FALSE(value.isValid());
    }
}

// With the comma read as a point, "12,50" becomes 12.50 and gives 12.5, while "1.234,56" becomes
// 1.234.56, which is no number and gives none. Grouped thousands are therefore not understood. The
// blanks around the 7 do not matter to the result.
INSTANTIATE_TEST_SUITE_P(Texts, FormNumber,
                         ::testing::Values(NumberCase{"12,50", 12.5}, NumberCase{"12.50", 12.5},
                                           NumberCase{"", std::nullopt}, NumberCase{"1.234,56", std::nullopt},
                                           NumberCase{"1,5", 1.5}, NumberCase{"1,2,3", std::nullopt},
                                           NumberCase{"-", std::nullopt}, NumberCase{"-3,25", -3.25},
                                           NumberCase{" 7 ", 7.0}));

TEST(ShowForm, ANumberInputTakesOnlyDigitsPointCommaAndMinus) {
    OpenForm f({number("qty", "Quantity")});
    // The letters and the blank are dropped one by one and 1, 2, the comma, 5 and the minus
    // remain. The input filters characters, not number formats: a minus at the end is accepted
    // here and is judged when the value is read.
    f.type(QStringLiteral("qty"), QStringLiteral("a1b2,5 kg-"));
    EXPECT_EQ(f.field<VTextInput>(QStringLiteral("qty"))->text(), QStringLiteral("12,5-"));
    f.press("cancel");
}

TEST(ShowForm, StartingNumbersShowWholeNumbersWithoutDecimals) {
    struct Case {
        QVariant initial;
        const char *shown;
    };
    // Integers and doubles are both taken. 3.0 loses its decimals while 2.75 keeps them, the point
    // is used and not a comma, and an invalid QVariant leaves the input empty.
    for (const Case &c : {Case{3.0, "3"}, Case{2.75, "2.75"}, Case{12, "12"}, Case{12.5, "12.5"}, Case{QVariant(), ""},
                          Case{-0.5, "-0.5"}}) {
        SCOPED_TRACE(c.shown);
        OpenForm f({number("n", "N")}, {.initial = {{QStringLiteral("n"), c.initial}}});
        EXPECT_EQ(f.field<VTextInput>(QStringLiteral("n"))->text(), QString::fromUtf8(c.shown));
        f.press("cancel");
    }
}

TEST(ShowForm, TheResultHasEveryFieldKeyAndNoOther) {
    // The starting values include id and company_id, for which there is no field. They must not
    // reach the answer, so a caller that needs them has to keep them itself.
    OpenForm f({text("name", "Name"), text("city", "City"), number("discount", "Discount"),
                {.key = QStringLiteral("notes"), .label = QStringLiteral("Notes"), .kind = FKind::multiline}},
               {.initial = {{QStringLiteral("name"), QStringLiteral("  Arta  ")},
                            {QStringLiteral("id"), QStringLiteral("c-1")},
                            {QStringLiteral("company_id"), QStringLiteral("k-9")},
                            {QStringLiteral("discount"), 5}}});
    f.press("save");
    const FormAnswer result = f.result();
    ASSERT_TRUE(result.has_value());
    // QVariantMap hands out its keys in ascending order, so the expected list is alphabetical and
    // does not follow the order of the fields.
    EXPECT_EQ(result->keys(), (QStringList{QStringLiteral("city"), QStringLiteral("discount"), QStringLiteral("name"),
                                           QStringLiteral("notes")}));
    // Blanks around a text are cut even when the user has not touched it.
    EXPECT_EQ(result->value(QStringLiteral("name")), QVariant(QStringLiteral("Arta")));
    // An empty input keeps its key, with an invalid QVariant as the value. Callers can tell "left
    // empty" from "not a field of this form".
    EXPECT_FALSE(result->value(QStringLiteral("city")).isValid());
    // The integer 5 passed in comes back as the double 5.0, as number fields answer in doubles.
    EXPECT_EQ(result->value(QStringLiteral("discount")), QVariant(5.0));
    EXPECT_FALSE(result->value(QStringLiteral("notes")).isValid());
}

TEST(ShowForm, TextFieldsShowOtherValuesInTheirTextForm) {
    OpenForm f({text("a", "A"), text("b", "B")},
               {.initial = {{QStringLiteral("a"), 42}, {QStringLiteral("b"), QStringLiteral("x")}}});
    EXPECT_EQ(f.field<VTextInput>(QStringLiteral("a"))->text(), QStringLiteral("42"));
    f.press("save");
    // A text field answers with a string, so the integer 42 passed in does not keep its type,
    // unlike the select below, which hands back what it was given.
    EXPECT_EQ(f.result()->value(QStringLiteral("a")), QVariant(QStringLiteral("42")));
}

TEST(ShowForm, AMultilineInputTakesEnterAsALineBreak) {
    OpenForm f({{.key = QStringLiteral("notes"), .label = QStringLiteral("Notes"), .kind = FKind::multiline}});
    QWidget *editor = f.editorOf(QStringLiteral("notes"));
    QTest::keyClicks(editor, QStringLiteral("First"));
    // The same key saves the form from a single-line input; here it has to go into the text.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("second  "));
    test::processEvents();
    EXPECT_TRUE(f.open());
    f.press("save");
    // The blanks at the end are cut, while the line break inside the text stays.
    EXPECT_EQ(f.result()->value(QStringLiteral("notes")), QVariant(QStringLiteral("First\nsecond")));
}

TEST(ShowForm, TheFirstFieldTakesTheFocusWhenItIsAnInput) {
    {
        OpenForm f({text("name", "Name"), text("city", "City")});
        EXPECT_EQ(QApplication::focusWidget(), f.editorOf(QStringLiteral("name")));
        // Typing goes there at once.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Arta"));
        f.press("save");
        EXPECT_EQ(f.result()->value(QStringLiteral("name")), QVariant(QStringLiteral("Arta")));
    }
    {
        OpenForm f({{.key = QStringLiteral("active"), .label = QStringLiteral("Active"), .kind = FKind::toggle},
                    text("name", "Name")});
        // With a toggle in first place the focus does not jump ahead to the first text input.
        EXPECT_NE(QApplication::focusWidget(), f.editorOf(QStringLiteral("name")));
        f.press("cancel");
    }
}

// A toggle has three states: on, off and not set. Off and not set look alike on screen, but they
// differ in the answer and for the required check.
TEST(ShowForm, AnUntouchedToggleIsNoneAndARequiredToggleThatIsOffPasses) {
    const F active{.key = QStringLiteral("active"), .label = QStringLiteral("Active"), .kind = FKind::toggle};
    const F vat{.key = QStringLiteral("vat"), .label = QStringLiteral("With VAT"), .kind = FKind::toggle, .required = true};
    {
        // The starting false counts as a set value, so the required vat passes. The active toggle
        // has no starting value and is left alone, so it answers with none.
        OpenForm f({active, vat}, {.initial = {{QStringLiteral("vat"), false}}});
        f.press("save");
        const FormAnswer result = f.result();
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->value(QStringLiteral("active")).isValid());
        EXPECT_EQ(result->value(QStringLiteral("vat")), QVariant(false));
    }
    {
        // Turned on, and a second one on and off again.
        OpenForm f({active, vat}, {.initial = {{QStringLiteral("vat"), true}}});
        // The switch itself is found under "toggle-" plus the key, unlike the "field-" name used
        // for other inputs.
        auto *first = test::requireByName<VToggleSwitch>(f.screen.dialog(), QStringLiteral("toggle-active"));
        auto *second = test::requireByName<VToggleSwitch>(f.screen.dialog(), QStringLiteral("toggle-vat"));
        EXPECT_FALSE(first->isOn());
        EXPECT_TRUE(second->isOn());
        test::click(first);
        test::click(second);
        EXPECT_TRUE(first->isOn());
        EXPECT_FALSE(second->isOn());
        f.press("save");
        const FormAnswer result = f.result();
        // One click is enough to turn "not set" into true; switching vat off again leaves a real
        // false and not an empty value.
        EXPECT_EQ(result->value(QStringLiteral("active")), QVariant(true));
        EXPECT_EQ(result->value(QStringLiteral("vat")), QVariant(false));
    }
    {
        // A required toggle never set has no value.
        OpenForm f({vat});
        // The switch looks off here too, but neither a starting value nor a click has set it, so
        // the required check refuses it.
        f.press("save");
        test::processEvents();
        EXPECT_EQ(f.error(), QStringLiteral("With VAT: is required"));
        f.press("cancel");
    }
}

// The tests refer to these options by position: Metre is 0, Piece 1 and Square metre 2. Reordering
// them breaks the index checks and the "option-2" click. The grab form borrows the same options.
const F kUnit{.key = QStringLiteral("unit"),
              .label = QStringLiteral("Unit"),
              .kind = FKind::select,
              .options = {{QStringLiteral("m"), QStringLiteral("Metre")},
                          {QStringLiteral("pcs"), QStringLiteral("Piece")},
                          {QStringLiteral("m2"), QStringLiteral("Square metre")}}};

TEST(ShowForm, ASelectWithAnUnknownInitialValueShowsNothingAndKeepsThatValue) {
    OpenForm f({kUnit}, {.initial = {{QStringLiteral("unit"), QStringLiteral("kg")}}});
    // No option has the value "kg", so the index is -1. Saving untouched still returns "kg", so
    // opening and saving a form does not lose a value that is no longer offered.
    EXPECT_EQ(f.field<VSelect>(QStringLiteral("unit"))->selectedIndex(), -1);
    f.press("save");
    EXPECT_EQ(f.result()->value(QStringLiteral("unit")), QVariant(QStringLiteral("kg")));
}

TEST(ShowForm, PickingAnEntryStoresItsValue) {
    OpenForm f({kUnit}, {.initial = {{QStringLiteral("unit"), QStringLiteral("m")}}});
    auto *select = f.field<VSelect>(QStringLiteral("unit"));
    EXPECT_EQ(select->selectedIndex(), 0);
    test::click(select);
    // The open list is a navigator layer of its own above the form, so two layers mean an open
    // list and one means that it has closed.
    ASSERT_EQ(f.screen.layers(), 2);
    QWidget *menu = f.screen.top();
    ASSERT_NE(menu, nullptr);
    // The list opens under the box, as wide as it.
    const QPoint boxBottom = select->mapTo(f.screen.navigator, QPoint(0, select->height()));
    const QPoint menuTop = menu->mapTo(f.screen.navigator, QPoint(0, 0));
    // Both corners are mapped into the navigator, as the box and the list lie in different layers
    // and their own coordinates cannot be compared.
    EXPECT_GE(menuTop.y(), boxBottom.y());
    EXPECT_EQ(menuTop.x(), boxBottom.x());
    EXPECT_EQ(menu->width(), select->width());
    // Entries are numbered from 0, so this is Square metre with the value "m2".
    test::clickByName(menu, QStringLiteral("option-2"));
    test::processEvents();
    EXPECT_EQ(f.screen.layers(), 1);
    EXPECT_EQ(select->selectedIndex(), 2);
    // Escape closes an open list without a pick and leaves the form open.
    test::click(select);
    ASSERT_EQ(f.screen.layers(), 2);
    // Escape is sent to the top layer, which is the list. One layer must be left afterwards; none
    // would mean that the form had closed with it.
    QTest::keyClick(f.screen.navigator->topLayer(), Qt::Key_Escape);
    test::processEvents();
    EXPECT_EQ(f.screen.layers(), 1);
    EXPECT_EQ(select->selectedIndex(), 2);
    f.press("save");
    EXPECT_EQ(f.result()->value(QStringLiteral("unit")), QVariant(QStringLiteral("m2")));
}

TEST(ShowForm, OnlyAnOptionOfExactlyTheStoredValueShowsAsChosen) {
    // A number 3 is not the option "3".
    const F size{.key = QStringLiteral("size"),
                 .label = QStringLiteral("Size"),
                 .kind = FKind::select,
                 .options = {{QStringLiteral("3"), QStringLiteral("Three")}}};
    OpenForm f({size}, {.initial = {{QStringLiteral("size"), 3}}});
    // The option holds a string and the starting value is an integer. They are not matched through
    // their text, so nothing is shown as chosen.
    EXPECT_EQ(f.field<VSelect>(QStringLiteral("size"))->selectedIndex(), -1);
    f.press("save");
    // The untouched value comes back as the integer 3 and is not turned into the option's string.
    EXPECT_EQ(f.result()->value(QStringLiteral("size")), QVariant(3));
}

TEST(ShowForm, DeleteAnswersTheDeleteMapAtOnceEvenWithRequiredFieldsEmpty) {
    OpenForm f({text("name", "Name", true), number("width", "Width", true)}, {.canDelete = true});
    // Both required fields are empty, which would stop a save; deleting skips that check.
    f.press("delete");
    const FormAnswer result = f.result();
    ASSERT_TRUE(result.has_value());
    // The whole map is compared, so the answer holds the marker and no field values next to it.
    // Callers have to look for "_delete" before reading fields.
    EXPECT_EQ(*result, (QVariantMap{{QStringLiteral("_delete"), true}}));
}

TEST(ShowForm, DeleteIsOfferedOnlyWhenAsked) {
    OpenForm f({text("name", "Name")});
    // findByName is used because a missing button is the expected outcome here.
    EXPECT_EQ(test::findByName(f.screen.dialog(), QStringLiteral("delete")), nullptr);
    f.press("cancel");
}

TEST(ShowForm, CancelEscapeAndATapOutsideAnswerNone) {
    {
        OpenForm f({text("name", "Name")});
        f.press("cancel");
        EXPECT_EQ(f.result(), std::nullopt);
    }
    {
        OpenForm f({text("name", "Name")});
        // Something is typed first, to show that Escape drops the input without answering it.
        f.type(QStringLiteral("name"), QStringLiteral("Arta"));
        QTest::keyClick(f.editorOf(QStringLiteral("name")), Qt::Key_Escape);
        EXPECT_EQ(f.result(), std::nullopt);
    }
    {
        OpenForm f({text("name", "Name")});
        f.screen.tapOutside();
        EXPECT_EQ(f.result(), std::nullopt);
    }
}

TEST(ShowForm, AValidateTextKeepsTheFormOpenAndNoneLetsItClose) {
    int calls = 0;
    QVariantMap seen;
    // The callback captures calls and seen by reference. Both are declared before the form, so
    // they outlive it and the callback inside.
    FormOptions options{.validate = [&](const QVariantMap &values) -> std::optional<QString> {
        ++calls;
        seen = values;
        // The callback receives values that are already converted, here the doubles 20 and 10. As
        // 10 is less than 20 it returns a text, which keeps the form open; nullopt lets it close.
        if (values.value(QStringLiteral("to")).toDouble() < values.value(QStringLiteral("from")).toDouble()) {
            return QStringLiteral("The end comes before the start.");
        }
        return std::nullopt;
    }};
    OpenForm f({number("from", "From", true), number("to", "To", true)}, options);
    f.press("save");
    test::processEvents();
    // A missing required field stops before the caller's check.
    EXPECT_EQ(calls, 0);
    f.type(QStringLiteral("from"), QStringLiteral("20"));
    f.type(QStringLiteral("to"), QStringLiteral("10"));
    f.press("save");
    test::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(f.open());
    EXPECT_EQ(f.error(), QStringLiteral("The end comes before the start."));
    EXPECT_EQ(seen.value(QStringLiteral("to")), QVariant(10.0));
    QLineEdit *to = f.field<VTextInput>(QStringLiteral("to"))->lineEdit();
    // Selecting first makes the new digits replace the 10; otherwise they would be added to it.
    to->selectAll();
    QTest::keyClicks(to, QStringLiteral("30"));
    f.press("save");
    const FormAnswer result = f.result();
    ASSERT_TRUE(result.has_value());
    // The callback ran once for the refused save and once for the accepted one. The first attempt,
    // with empty required fields, did not reach it.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(result->value(QStringLiteral("to")), QVariant(30.0));
}

TEST(ShowForm, TheSaveButtonTakesTheCallersLabel) {
    // Without a label from the caller the button reads "Save". The kind is checked in both rounds,
    // as a new label must not change the button's look.
    for (const auto &[label, shown] : {std::pair<std::optional<QString>, QString>{std::nullopt, QStringLiteral("Save")},
                                       {QStringLiteral("Invite"), QStringLiteral("Invite")}}) {
        OpenForm f({text("email", "E-mail")}, {.saveLabel = label});
        auto *save = test::requireByName<VButton>(f.screen.dialog(), QStringLiteral("save"));
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->label(), shown);
        EXPECT_EQ(save->kind(), VButtonKind::primary);
        f.press("cancel");
    }
}

TEST(ShowForm, HalfFieldsPairFromTheStartOfTheList) {
    auto half = [](const char *key) {
        return F{.key = QString::fromUtf8(key), .label = QString::fromUtf8(key), .kind = FKind::text, .half = true};
    };
    // a and b share a row. c is followed by the full-width d and so stays alone, and e has nothing
    // after it. The result is four rows: a with b, c, d, e.
    OpenForm f({half("a"), half("b"), half("c"), text("d", "d"), half("e")});
    QWidget *a = f.field(QStringLiteral("a"));
    QWidget *b = f.field(QStringLiteral("b"));
    QWidget *c = f.field(QStringLiteral("c"));
    QWidget *d = f.field(QStringLiteral("d"));
    QWidget *e = f.field(QStringLiteral("e"));
    FormView *form = f.form();
    // Positions are mapped into the form, so fields compare correctly even when they do not share
    // a parent widget.
    auto at = [form](QWidget *w) { return w->mapTo(form, QPoint(0, 0)); };
    EXPECT_EQ(at(a).y(), at(b).y());
    EXPECT_EQ(a->width(), b->width());
    // The gap runs from the right edge of a to the left edge of b and has to equal the spacing
    // that FormView declares.
    EXPECT_EQ(at(b).x() - (at(a).x() + a->width()), FormView::kHalfSpacing);
    // The third half field and a half field followed by none take a full row.
    EXPECT_GT(at(c).y(), at(a).y());
    EXPECT_EQ(c->width(), form->width());
    EXPECT_EQ(e->width(), form->width());
    EXPECT_EQ(d->width(), form->width());
    f.press("cancel");
}

TEST(ShowForm, ADateShowsDayMonthYearAndIsPickedFromACalendar) {
    test::ManualAnimationDriver driver;
    // The clock is set to 15 June 2026 before the form opens, which fixes the "today" that an
    // empty date starts from.
    driver.clock().setNow(QDateTime(QDate(2026, 6, 15), QTime(10, 0)));
    const F due{.key = QStringLiteral("due"), .label = QStringLiteral("Due"), .kind = FKind::date};
    const F paid{.key = QStringLiteral("paid_on"), .label = QStringLiteral("Paid on"), .kind = FKind::date};
    const F sent{.key = QStringLiteral("sent_on"), .label = QStringLiteral("Sent on"), .kind = FKind::date};
    // One date is missing, one is a QDate and one is an ISO string, so the three kinds of starting
    // value are covered side by side.
    OpenForm f({due, paid, sent}, {.initial = {{QStringLiteral("paid_on"), QDate(2026, 3, 5)},
                                               {QStringLiteral("sent_on"), QStringLiteral("2025-11-30")}}});
    auto *dueBox = f.field<VDateBox>(QStringLiteral("due"));
    EXPECT_EQ(dueBox->text(), QStringLiteral("–"));
    EXPECT_EQ(f.field<VDateBox>(QStringLiteral("paid_on"))->text(), QStringLiteral("05.03.2026"));
    EXPECT_EQ(f.field<VDateBox>(QStringLiteral("sent_on"))->text(), QStringLiteral("30.11.2025"));

    // Without a date the picker opens on today; cancelling it changes nothing.
    test::click(dueBox);
    auto *calendar = test::findByName<VCalendar>(f.screen.dialog(), QStringLiteral("calendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->shownMonth(), QDate(2026, 6, 1));
    test::clickByName(f.screen.dialog(), QStringLiteral("cancel"));
    test::processEvents();
    // The form has a "cancel" of its own. One layer left shows that the click closed the picker
    // and not the form.
    ASSERT_EQ(f.screen.layers(), 1);
    EXPECT_EQ(dueBox->text(), QStringLiteral("–"));

    // A month on, the 9th.
    test::click(dueBox);
    // The first picker is gone, so the calendar has to be looked up again in the new one.
    calendar = test::findByName<VCalendar>(f.screen.dialog(), QStringLiteral("calendar"));
    ASSERT_NE(calendar, nullptr);
    test::clickByName(f.screen.dialog(), QStringLiteral("nextMonth"));
    EXPECT_EQ(calendar->title(), QStringLiteral("July 2026"));
    // The click is aimed at the middle of the day's cell, in the calendar's own coordinates.
    // Picking a day closes the picker without a further button.
    test::click(calendar, calendar->dayRect(QDate(2026, 7, 9)).center());
    test::processEvents();
    ASSERT_EQ(f.screen.layers(), 1);
    EXPECT_EQ(dueBox->text(), QStringLiteral("09.07.2026"));

    f.press("save");
    const FormAnswer result = f.result();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value(QStringLiteral("due")), QVariant(QDate(2026, 7, 9)));
    EXPECT_EQ(result->value(QStringLiteral("paid_on")), QVariant(QDate(2026, 3, 5)));
    // An untouched date is handed back as it came.
    EXPECT_EQ(result->value(QStringLiteral("sent_on")), QVariant(QStringLiteral("2025-11-30")));
}

TEST(ShowForm, TheDatePickerOffersOnlyTwentyTwentyToTwentyOneHundred) {
    const F due{.key = QStringLiteral("due"), .label = QStringLiteral("Due"), .kind = FKind::date};
    OpenForm f({due}, {.initial = {{QStringLiteral("due"), QDate(2020, 3, 14)}}});
    test::click(f.field(QStringLiteral("due")));
    auto *calendar = test::findByName<VCalendar>(f.screen.dialog(), QStringLiteral("calendar"));
    ASSERT_NE(calendar, nullptr);
    // A year back from March 2020 would be March 2019, which is before the range, so the view
    // stops on January 2020. A month back from there changes nothing.
    test::clickByName(f.screen.dialog(), QStringLiteral("prevYear"));
    EXPECT_EQ(calendar->shownMonth(), QDate(2020, 1, 1));
    test::clickByName(f.screen.dialog(), QStringLiteral("prevMonth"));
    EXPECT_EQ(calendar->shownMonth(), QDate(2020, 1, 1));
    // Forward to the last month: only its first day can be picked.
    for (int i = 0; i < 85; ++i) {
        // 80 clicks lead from January 2020 to January 2100; the other five must leave the month
        // where it is.
        test::clickByName(f.screen.dialog(), QStringLiteral("nextYear"));
    }
    EXPECT_EQ(calendar->shownMonth(), QDate(2100, 1, 1));
    test::click(calendar, calendar->dayRect(QDate(2100, 1, 2)).center());
    test::processEvents();
    // 2 January 2100 is shown but lies past the last allowed day. The tap is ignored, so the
    // picker is still open as the second layer.
    EXPECT_EQ(f.screen.layers(), 2);
    test::click(calendar, calendar->dayRect(QDate(2100, 1, 1)).center());
    test::processEvents();
    EXPECT_EQ(f.screen.layers(), 1);
    EXPECT_EQ(f.field<VDateBox>(QStringLiteral("due"))->text(), QStringLiteral("01.01.2100"));
    f.press("cancel");
}

// Every kind of field, paired halves, an error shown.
std::vector<F> sampleFields() {
    // The full-width name comes first, then code pairs with unit and price with weight. A caller
    // that gives no name gets a refused save, which is how the grab below brings up its error
    // line. Moving a half field changes the pairs.
    return {{.key = QStringLiteral("name"), .label = QStringLiteral("Name"), .kind = FKind::text, .required = true,
             .hint = QStringLiteral("e.g. Sash profile 70 mm")},
            {.key = QStringLiteral("code"), .label = QStringLiteral("Code"), .kind = FKind::text, .half = true},
            {.key = QStringLiteral("unit"),
             .label = QStringLiteral("Unit"),
             .kind = FKind::select,
             .options = kUnit.options,
             .half = true},
            {.key = QStringLiteral("price"), .label = QStringLiteral("Price"), .kind = FKind::number,
             .suffix = QStringLiteral("€"), .half = true},
            {.key = QStringLiteral("weight"), .label = QStringLiteral("Weight"), .kind = FKind::number,
             .suffix = QStringLiteral("kg"), .half = true},
            {.key = QStringLiteral("since"), .label = QStringLiteral("Valid from"), .kind = FKind::date},
            {.key = QStringLiteral("active"), .label = QStringLiteral("In stock"), .kind = FKind::toggle},
            {.key = QStringLiteral("notes"), .label = QStringLiteral("Notes"), .kind = FKind::multiline}};
}

// The parameter selects the palette: true for dark, false for light.
class FormGrab : public ::testing::TestWithParam<bool> {};

TEST_P(FormGrab, SavesTheFormWithEveryKindOfField) {
    const bool dark = GetParam();
    test::ManualAnimationDriver driver;
    // Set up before the form, so that the form is built with this palette and is destroyed before
    // the scope ends.
    test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
    OpenForm f(sampleFields(),
               {.initial = {{QStringLiteral("code"), QStringLiteral("P-70")},
                            {QStringLiteral("unit"), QStringLiteral("m")},
                            {QStringLiteral("price"), 12.5},
                            {QStringLiteral("since"), QDate(2026, 3, 5)},
                            {QStringLiteral("active"), true}},
                .canDelete = true},
               QStringLiteral("Edit article"));
    // The starting values leave out the required name, so this save is refused on purpose and the
    // message appears in the pictures.
    f.press("save");
    // One input with the focus, to show its look.
    f.field<VTextInput>(QStringLiteral("weight"))->focusInput();
    // The grab should show the settled look, so animations are ended and pending events handled
    // first.
    driver.finish();
    test::processEvents();
    // Gives the two runs different file names, so the second does not overwrite the first.
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    // The grab takes the screen's whole scope, not just the dialog. The check asks for a non-empty
    // result from saveGrab; the look itself is left to whoever opens the picture.
    EXPECT_FALSE(test::saveGrab(f.screen.scope.get(), QStringLiteral("forms/form") + suffix).isEmpty());

    test::click(f.field(QStringLiteral("unit")));
    driver.finish();
    EXPECT_FALSE(test::saveGrab(f.screen.scope.get(), QStringLiteral("forms/form_select") + suffix).isEmpty());
    // The list is closed before the date picker opens, so that the next picture does not show
    // both.
    QTest::keyClick(f.screen.navigator->topLayer(), Qt::Key_Escape);
    test::processEvents();

    test::click(f.field(QStringLiteral("since")));
    driver.finish();
    test::processEvents();
    EXPECT_FALSE(test::saveGrab(f.screen.scope.get(), QStringLiteral("forms/form_date_picker") + suffix).isEmpty());
    // The top layer is the date picker here; closing it brings the form back for the cancel below.
    QTest::keyClick(f.screen.navigator->topLayer(), Qt::Key_Escape);
    test::processEvents();
    f.press("cancel");
}

// Names the two runs "light" and "dark" in the test list, where GoogleTest would otherwise number
// them.
INSTANTIATE_TEST_SUITE_P(Palettes, FormGrab, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace tesmaro
