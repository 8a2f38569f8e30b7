// The date picker used from the keyboard: real key events on the calendar of an open picker.
#include "shared/show_date_picker.h"

#include "shared/show_form.h"
#include "shared/v_calendar.h"
#include "shared/v_date_box.h"
#include "tests/shared/dialog_screen.h"
#include "tests/support/task_wait.h"
#include "tests/support/ui_harness.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace tesmaro {
namespace {

using namespace std::chrono_literals;
using test::DialogScreen;

using DateAnswer = std::optional<QDate>;

// These two days bound OpenPicker and KeyCase by default. The edge rows of the key table repeat
// them as literal dates, and both days can themselves be focused, so a change here has to be
// carried into those rows.
const QDate kFirst{2020, 1, 1};
const QDate kLast{2100, 1, 1};

// One open picker over a screen, its calendar found by name.
struct OpenPicker {
    // The task is started in the initialiser list and uses screen.navigator, so screen has to be
    // built first. That holds because screen is declared above answer.
    explicit OpenPicker(QDate start, QDate first = kFirst, QDate last = kLast)
        : answer(showDatePicker(screen.navigator, QStringLiteral("Due"), start, first, last)) {
        // Queued work of the opening picker runs before the lookup. If the calendar is not found
        // the pointer stays null, which is why tests assert on it before using it.
        test::processEvents();
        calendar = test::findByName<VCalendar>(screen.dialog(), QStringLiteral("calendar"));
    }

    // Keys go to whatever widget holds the focus, as they would from a real keyboard, so a test
    // also fails when the focus is in the wrong place. The ASSERT leaves this helper but not the
    // calling test.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        test::processEvents();
    }
    // The task is moved out of the member, so call this once per picker, after the key or click
    // that closes it. Otherwise the wait has nothing to end it before its 3 seconds.
    DateAnswer result() { return test::waitForTask(std::move(answer), 3s); }

    // Keep screen above answer: members are built in this order and destroyed in reverse, so the
    // task goes before the screen it was started on.
    DialogScreen screen;
    QCoro::Task<DateAnswer> answer;
    VCalendar *calendar = nullptr;
};

// One row of the table: press key with modifiers on start and expect focused. The range comes last
// so that rows content with the default limits can leave it out.
struct KeyCase {
    // Used as the test's name suffix, so it has to be unique in the table and made of characters
    // GoogleTest accepts in a name.
    const char *name;
    QDate start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QDate focused;
    QDate first = kFirst;
    QDate last = kLast;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

class CalendarKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CalendarKey, MovesTheFocusedDayAndTheMonthFollows) {
    const KeyCase &c = GetParam();
    OpenPicker picker(c.start, c.first, c.last);
    ASSERT_NE(picker.calendar, nullptr);
    // Checked before the first key because key() follows the focus; without this a lost focus
    // would look like a wrong move.
    ASSERT_EQ(QApplication::focusWidget(), picker.calendar);
    ASSERT_EQ(picker.calendar->focusedDay(), c.start);

    picker.key(c.key, c.modifiers);
    EXPECT_EQ(picker.calendar->focusedDay(), c.focused);
    // The shown month is compared as its first day. Right from 31 March 2026 focuses 1 April, so
    // 2026-04-01 is expected; Down from 28 December 2026 gives 2027-01-01.
    EXPECT_EQ(picker.calendar->shownMonth(), QDate(c.focused.year(), c.focused.month(), 1));
    // Moving picks nothing.
    EXPECT_EQ(picker.screen.layers(), 1);

    // Escape finishes the task, so result() returns with no date instead of waiting out its limit.
    picker.key(Qt::Key_Escape);
    EXPECT_EQ(picker.result(), std::nullopt);
}

constexpr auto none = Qt::NoModifier;

// Month and year moves keep the day number and shorten it to the target month: 31 January 2026
// goes to 28 February, and 29 February 2024 plus a year to 28 February 2025. The allowed range
// then limits the outcome: Page Down on 15 December 2099 would reach 15 January 2100 and stops on
// the 1st. The last two rows narrow the range to 10 to 20 March, so Home and End stop inside the
// month.
INSTANTIATE_TEST_SUITE_P(
    Picker, CalendarKey,
    ::testing::Values(
        KeyCase{"RightADay", {2026, 3, 14}, Qt::Key_Right, none, {2026, 3, 15}},
        KeyCase{"LeftADay", {2026, 3, 14}, Qt::Key_Left, none, {2026, 3, 13}},
        KeyCase{"UpAWeek", {2026, 3, 14}, Qt::Key_Up, none, {2026, 3, 7}},
        KeyCase{"DownAWeek", {2026, 3, 14}, Qt::Key_Down, none, {2026, 3, 21}},
        KeyCase{"RightOverTheMonthsEnd", {2026, 3, 31}, Qt::Key_Right, none, {2026, 4, 1}},
        KeyCase{"LeftOverTheMonthsStart", {2026, 3, 1}, Qt::Key_Left, none, {2026, 2, 28}},
        KeyCase{"UpIntoTheMonthBefore", {2026, 3, 3}, Qt::Key_Up, none, {2026, 2, 24}},
        KeyCase{"DownIntoTheMonthAfter", {2026, 3, 30}, Qt::Key_Down, none, {2026, 4, 6}},
        KeyCase{"DownOverTheYearsEnd", {2026, 12, 28}, Qt::Key_Down, none, {2027, 1, 4}},
        KeyCase{"PageDownAMonth", {2026, 3, 14}, Qt::Key_PageDown, none, {2026, 4, 14}},
        KeyCase{"PageUpAMonth", {2026, 3, 14}, Qt::Key_PageUp, none, {2026, 2, 14}},
        KeyCase{"PageDownFromThe31stToFebruarysLastDay", {2026, 1, 31}, Qt::Key_PageDown, none, {2026, 2, 28}},
        KeyCase{"PageUpFromThe31stToALeapFebruary", {2024, 3, 31}, Qt::Key_PageUp, none, {2024, 2, 29}},
        KeyCase{"ShiftPageDownAYear", {2024, 2, 29}, Qt::Key_PageDown, Qt::ShiftModifier, {2025, 2, 28}},
        KeyCase{"ShiftPageUpAYear", {2026, 3, 14}, Qt::Key_PageUp, Qt::ShiftModifier, {2025, 3, 14}},
        KeyCase{"HomeToTheFirst", {2026, 3, 14}, Qt::Key_Home, none, {2026, 3, 1}},
        KeyCase{"EndToTheLast", {2026, 3, 14}, Qt::Key_End, none, {2026, 3, 31}},
        KeyCase{"EndOfALeapFebruary", {2024, 2, 10}, Qt::Key_End, none, {2024, 2, 29}},
        // The edges of the allowed days: a move stops on the first or last one.
        KeyCase{"RightOnTheLastAllowedDayStays", {2100, 1, 1}, Qt::Key_Right, none, {2100, 1, 1}},
        KeyCase{"LeftOnTheFirstAllowedDayStays", {2020, 1, 1}, Qt::Key_Left, none, {2020, 1, 1}},
        KeyCase{"UpStopsOnTheFirstAllowedDay", {2020, 1, 3}, Qt::Key_Up, none, {2020, 1, 1}},
        KeyCase{"DownStopsOnTheLastAllowedDay", {2099, 12, 28}, Qt::Key_Down, none, {2100, 1, 1}},
        KeyCase{"PageDownStopsOnTheLastAllowedDay", {2099, 12, 15}, Qt::Key_PageDown, none, {2100, 1, 1}},
        KeyCase{"PageUpStopsOnTheFirstAllowedDay", {2020, 1, 20}, Qt::Key_PageUp, none, {2020, 1, 1}},
        KeyCase{"ShiftPageUpStopsOnTheFirstAllowedDay", {2020, 11, 5}, Qt::Key_PageUp, Qt::ShiftModifier,
                {2020, 1, 1}},
        KeyCase{"EndInTheLastAllowedMonthStays", {2100, 1, 1}, Qt::Key_End, none, {2100, 1, 1}},
        KeyCase{"HomeStopsOnAFirstDayInsideTheMonth", {2026, 3, 14}, Qt::Key_Home, none, {2026, 3, 10},
                {2026, 3, 10}, {2026, 3, 20}},
        KeyCase{"EndStopsOnALastDayInsideTheMonth", {2026, 3, 14}, Qt::Key_End, none, {2026, 3, 20},
                {2026, 3, 10}, {2026, 3, 20}}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(DatePickerKeys, EnterSpaceAndTheKeypadsEnterPickTheFocusedDay) {
    // A pick ends the picker, so each key gets a new one. Two steps right and one down lead from
    // the 14th over the 15th and 16th to the 23rd.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        OpenPicker picker({2026, 3, 14});
        picker.key(Qt::Key_Right);
        picker.key(Qt::Key_Right);
        picker.key(Qt::Key_Down);
        picker.key(key);
        EXPECT_EQ(picker.result(), DateAnswer(QDate(2026, 3, 23)));
        // Events run once more before counting, so the check does not rely on the layer being gone
        // at the moment the answer arrives.
        test::processEvents();
        EXPECT_EQ(picker.screen.layers(), 0);
    }
}

TEST(DatePickerKeys, EnterAtOncePicksTheStartDate) {
    OpenPicker picker({2026, 3, 14});
    picker.key(Qt::Key_Return);
    EXPECT_EQ(picker.result(), DateAnswer(QDate(2026, 3, 14)));
}

TEST(DatePickerKeys, EscapeCancelsAfterMoving) {
    OpenPicker picker({2026, 3, 14});
    // The focus is now on 14 April, so an answer carrying that day would show that moving had been
    // taken for picking.
    picker.key(Qt::Key_PageDown);
    picker.key(Qt::Key_Escape);
    EXPECT_EQ(picker.result(), std::nullopt);
    test::processEvents();
    EXPECT_EQ(picker.screen.layers(), 0);
}

TEST(DatePickerKeys, AStartBeforeTheFirstAllowedDayIsFocusedOnTheFirst) {
    // The start lies before kFirst. The picker moves it to 1 January 2020 on opening, and Enter
    // answers that day, not the one passed in.
    OpenPicker picker({2019, 6, 5});
    ASSERT_NE(picker.calendar, nullptr);
    EXPECT_EQ(picker.calendar->focusedDay(), QDate(2020, 1, 1));
    picker.key(Qt::Key_Return);
    EXPECT_EQ(picker.result(), DateAnswer(QDate(2020, 1, 1)));
}

TEST(DatePickerKeys, TheMonthButtonsTakeTheFocusedDayAlongAndKeepTheFocus) {
    OpenPicker picker({2026, 1, 31});
    ASSERT_NE(picker.calendar, nullptr);
    // February 2026 has no 31st, so the focused day becomes the 28th. The next year keeps the
    // 28th, and Left then gives the 27th.
    test::clickByName(picker.screen.dialog(), QStringLiteral("nextMonth"));
    EXPECT_EQ(picker.calendar->shownMonth(), QDate(2026, 2, 1));
    EXPECT_EQ(picker.calendar->focusedDay(), QDate(2026, 2, 28));
    // A click on a button could have taken the focus along; the Left and Space below would then go
    // to the button instead of the calendar.
    EXPECT_EQ(QApplication::focusWidget(), picker.calendar);
    test::clickByName(picker.screen.dialog(), QStringLiteral("nextYear"));
    EXPECT_EQ(picker.calendar->focusedDay(), QDate(2027, 2, 28));
    picker.key(Qt::Key_Left);
    picker.key(Qt::Key_Space);
    EXPECT_EQ(picker.result(), DateAnswer(QDate(2027, 2, 27)));
}

TEST(DatePickerKeys, ATapStillPicksTheTappedDay) {
    OpenPicker picker({2026, 3, 14});
    ASSERT_NE(picker.calendar, nullptr);
    // The keyboard focus moves to the 21st first, so the answer shows that the tapped day wins
    // over the focused one.
    picker.key(Qt::Key_Down);
    test::click(picker.calendar, picker.calendar->dayRect(QDate(2026, 3, 5)).center());
    EXPECT_EQ(picker.result(), DateAnswer(QDate(2026, 3, 5)));
}

TEST(DatePickerKeys, TheFocusedDayHasARing) {
    test::ManualAnimationDriver driver;
    // Today is set to the 16th, which is neither of the two cells compared below, so the real date
    // cannot alter the pictures. The driver has to exist before the picker opens.
    driver.clock().setNow(QDateTime(QDate(2026, 3, 16), QTime(10, 0)));
    OpenPicker picker({2026, 3, 14});
    ASSERT_NE(picker.calendar, nullptr);
    // Running animations are brought to their end before a grab, so that the pictures differ by
    // the ring and not by a half-finished transition.
    driver.finish();
    const QRect start = picker.calendar->dayRect(QDate(2026, 3, 14));
    const QImage before = picker.calendar->grab().toImage();
    picker.key(Qt::Key_Down);
    driver.finish();
    const QImage after = picker.calendar->grab().toImage();
    // The 21st gains the ring; the 14th stays selected but loses it.
    const QRect moved = picker.calendar->dayRect(QDate(2026, 3, 21));
    // The grab is measured in device pixels, dayRect in logical ones. At a ratio of 2, a cell at
    // (10, 20) of size 30 by 30 is cut from (20, 40) with size 60 by 60.
    const qreal dpr = after.devicePixelRatio();
    const auto part = [dpr](const QImage &image, QRect r) {
        return image.copy(QRect((r.topLeft() * dpr), r.size() * dpr));
    };
    EXPECT_NE(part(before, moved), part(after, moved));
    EXPECT_NE(part(before, start), part(after, start));
    test::saveGrab(picker.screen.dialog(), QStringLiteral("shared/date_picker_focus_ring"));

    // Without the focus the ring goes.
    picker.screen.navigator->topLayer()->setFocus();
    test::processEvents();
    const QImage unfocused = picker.calendar->grab().toImage();
    EXPECT_NE(part(after, moved), part(unfocused, moved));
    // The top layer holds the focus by now, so key() sends Escape there and not to the calendar;
    // the picker still has to cancel.
    picker.key(Qt::Key_Escape);
    EXPECT_EQ(picker.result(), std::nullopt);
}

TEST(DatePickerKeys, AFormsDateIsSetWithoutTheMouse) {
    DialogScreen screen;
    const std::vector<F> fields{
        {.key = QStringLiteral("name"), .label = QStringLiteral("Name"), .kind = FKind::text},
        {.key = QStringLiteral("due"), .label = QStringLiteral("Due"), .kind = FKind::date}};
    auto answer = showForm(screen.navigator, fields, QStringLiteral("Visit"),
                           {.initial = {{QStringLiteral("due"), QDate(2026, 3, 14)}}});
    test::processEvents();
    auto *due = test::requireByName<VDateBox>(screen.dialog(), QStringLiteral("field-due"));
    ASSERT_NE(due, nullptr);
    // The name field has the focus on opening, so a single Tab reaches the date box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), due);

    QTest::keyClick(due, Qt::Key_Space);
    test::processEvents();
    ASSERT_EQ(screen.layers(), 2);
    // The calendar is taken from the focus and not by name, which proves that the opened picker
    // can be used from the keyboard at once.
    auto *calendar = qobject_cast<VCalendar *>(QApplication::focusWidget());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->focusedDay(), QDate(2026, 3, 14));
    // Page Down leads from 14 March to 14 April, Left to the 13th, and Return picks it.
    QTest::keyClick(calendar, Qt::Key_PageDown);
    QTest::keyClick(calendar, Qt::Key_Left);
    QTest::keyClick(calendar, Qt::Key_Return);
    test::processEvents();
    EXPECT_EQ(screen.layers(), 1);
    EXPECT_EQ(due->text(), QStringLiteral("13.04.2026"));
    // The focus is back on the date, and Enter there opens the picker again on the new day.
    EXPECT_EQ(QApplication::focusWidget(), due);
    QTest::keyClick(due, Qt::Key_Return);
    test::processEvents();
    // The first picker has closed, so its calendar pointer must not be used again; the new one is
    // fetched through the focus.
    calendar = qobject_cast<VCalendar *>(QApplication::focusWidget());
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->focusedDay(), QDate(2026, 4, 13));
    QTest::keyClick(calendar, Qt::Key_Escape);
    test::processEvents();
    EXPECT_EQ(screen.layers(), 1);
    EXPECT_EQ(due->text(), QStringLiteral("13.04.2026"));

    test::clickByName(screen.dialog(), QStringLiteral("save"));
    const auto result = test::waitForTask(std::move(answer), 3s);
    ASSERT_TRUE(result.has_value());
    // The box shows text, but the form's answer holds a QDate.
    EXPECT_EQ(result->value(QStringLiteral("due")), QVariant(QDate(2026, 4, 13)));
}

} // namespace
} // namespace tesmaro
