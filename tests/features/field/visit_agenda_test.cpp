// The agenda's rules under a zone with DST (Belgrade: clocks go forward on 29.3.2026 at 02:00 and
// back on 25.10.2026 at 03:00): tabs, grouping by local day, headers, "tomorrow", the typed time
// and duration, and the address taken from the customer.
#include "features/field/visit_agenda.h"

#include "l10n/s.h"
#include "tests/features/field/zone_scope.h"

#include <gtest/gtest.h>

#include <limits>

namespace tesmaro::test {
namespace {

// The zone member is built before each test body and destroyed after it, so the whole body runs
// with Belgrade as the process zone. Tests that need local days or times must use this fixture;
// with plain TEST their results would depend on the machine's own zone.
class VisitAgendaTest : public ::testing::Test {
protected:
    ZoneScope zone{"Europe/Belgrade"};
};

// A null startsAt leaves the key out instead of storing a JSON null, which is how a visit without
// a time is made.
Json agendaVisit(const char *id, const char *status, const char *startsAt) {
    Json row{{"id", id}, {"status", status}};
    if (startsAt != nullptr) row["starts_at"] = startsAt;
    return row;
}

// Keeps the order of the group's rows, so comparing the result with a list checks membership and
// order at once.
std::vector<std::string> agendaIds(const VisitAgenda::Group &group) {
    std::vector<std::string> out;
    for (const Json &row : group.rows) out.push_back(row["id"].get<std::string>());
    return out;
}

struct AgendaTabCase {
    const char *status;
    bool upcoming;
    bool done;
};

// Only "done" and "cancelled" count as closed. An unknown status such as "weird" lands in the
// upcoming tab, so a visit is in exactly one of the two tabs and always in "all".
TEST_F(VisitAgendaTest, TabsSplitOpenFromClosedVisits) {
    const AgendaTabCase cases[] = {{"planned", true, false},  {"on_the_way", true, false}, {"in_progress", true, false},
                             {"done", false, true},     {"cancelled", false, true},  {"weird", true, false}};
    for (const AgendaTabCase &c : cases) {
        SCOPED_TRACE(c.status);
        const Json row = agendaVisit("v", c.status, "2026-12-14T08:00:00Z");
        EXPECT_EQ(VisitAgenda::inTab(row, VisitAgenda::upcoming), c.upcoming);
        EXPECT_EQ(VisitAgenda::inTab(row, VisitAgenda::done), c.done);
        EXPECT_TRUE(VisitAgenda::inTab(row, VisitAgenda::all));
    }
}

TEST_F(VisitAgendaTest, GroupsByLocalDayInLoadOrderWithUndatedLast) {
    // Belgrade is at UTC+1 in December, so "b" belongs to the same local day as "d" (11:00 local)
    // although its UTC date is the 13th. The two rows without a usable time stand between dated
    // ones on purpose, to show that they are moved to the end.
    const std::vector<Json> rows{
        agendaVisit("a", "planned", "2026-12-07T08:00:00Z"),
        agendaVisit("bad", "planned", "not a time"),
        agendaVisit("b", "planned", "2026-12-13T23:30:00Z"), // 00:30 on the 14th in Belgrade
        agendaVisit("c", "cancelled", "2026-12-14T09:00:00Z"),
        agendaVisit("none", "planned", nullptr),
        agendaVisit("d", "in_progress", "2026-12-14T10:00:00+00:00"),
    };
    // "c" shares its day with "b" and "d" but is cancelled, so the tab filter drops it and three
    // groups remain: the 7th, the 14th and the undated one.
    const std::vector<VisitAgenda::Group> upcoming = VisitAgenda::groups(rows, VisitAgenda::upcoming);
    ASSERT_EQ(upcoming.size(), 3u);
    EXPECT_EQ(upcoming[0].day, QDate(2026, 12, 7));
    EXPECT_EQ(agendaIds(upcoming[0]), std::vector<std::string>{"a"});
    EXPECT_EQ(upcoming[1].day, QDate(2026, 12, 14));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(agendaIds(upcoming[1]), (std::vector<std::string>{"b", "d"}));
    // An unreadable time and a missing one are treated alike: both rows share the one group
    // without a day, in load order.
    EXPECT_FALSE(upcoming[2].day.has_value());
    EXPECT_EQ(agendaIds(upcoming[2]), (std::vector<std::string>{"bad", "none"}));
    // Days without a row in the tab make no group, so only the 14th with "c" is left here.
    const std::vector<VisitAgenda::Group> done = VisitAgenda::groups(rows, VisitAgenda::done);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(agendaIds(done[0]), std::vector<std::string>{"c"});
}

struct AgendaHeaderCase {
    const char *name;
    QDate today;
    QDate day;
    Lang lang;
    const char *text;
};

// Today is passed in, so no clock is involved. Only the same day and the one after it get a word
// in front; yesterday and last week show just the weekday and date. Day and month are padded to
// two digits, as in 07.12.2026.
TEST_F(VisitAgendaTest, HeadersNameTodayTomorrowAndTheWeekday) {
    const AgendaHeaderCase cases[] = {
        {"today", QDate(2026, 12, 14), QDate(2026, 12, 14), Lang::en, "TODAY · MONDAY, 14.12.2026"},
        {"tomorrow", QDate(2026, 12, 14), QDate(2026, 12, 15), Lang::en, "TOMORROW · TUESDAY, 15.12.2026"},
        {"last_week", QDate(2026, 12, 14), QDate(2026, 12, 7), Lang::en, "MONDAY, 07.12.2026"},
        {"yesterday", QDate(2026, 12, 14), QDate(2026, 12, 13), Lang::en, "SUNDAY, 13.12.2026"},
        {"after_spring_day", QDate(2026, 3, 28), QDate(2026, 3, 29), Lang::en, "TOMORROW · SUNDAY, 29.03.2026"},
        {"sq", QDate(2026, 12, 14), QDate(2026, 12, 14), Lang::sq, "SOT · E HËNË, 14.12.2026"},
        {"sr", QDate(2026, 12, 14), QDate(2026, 12, 15), Lang::sr, "SUTRA · UTORAK, 15.12.2026"},
    };
    for (const AgendaHeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisitAgenda::header(S(c.lang), c.day, c.today), QString::fromUtf8(c.text));
    }
    // A group without a day still needs a header and gets a dash.
    EXPECT_EQ(VisitAgenda::header(S(Lang::en), std::nullopt, QDate(2026, 12, 14)), QStringLiteral("–"));
}

struct AgendaTomorrowCase {
    const char *name;
    const char *nowUtc;
    QDate tomorrow;
};

// The instant is turned into a local date first and the day is added to that date. In
// "autumn_day_start" 22:30 UTC is 00:30 on 25.10; 24 hours later the clock shows 23:30 still on
// 25.10, while the next calendar day is the 26th.
TEST_F(VisitAgendaTest, TomorrowIsTheNextCalendarDayAlsoOnDstDays) {
    // now + 24 h would give the wrong day on the 23 h and 25 h days.
    const AgendaTomorrowCase cases[] = {
        {"plain", "2026-12-14T10:00:00Z", QDate(2026, 12, 15)},
        {"spring_day_late", "2026-03-29T21:30:00Z", QDate(2026, 3, 30)},    // 23:30 local on the 23 h day
        {"autumn_day_start", "2026-10-24T22:30:00Z", QDate(2026, 10, 26)},  // 00:30 local on 25.10
        {"autumn_eve_late", "2026-10-24T21:59:00Z", QDate(2026, 10, 25)},   // 23:59 local on 24.10
        {"utc_late_is_local_next_day", "2026-12-14T23:30:00Z", QDate(2026, 12, 16)},
    };
    for (const AgendaTomorrowCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisitAgenda::tomorrow(QDateTime::fromString(QString::fromLatin1(c.nowUtc), Qt::ISODate)), c.tomorrow);
    }
}

// For refused texts hour and minute are fillers that the test does not read.
struct AgendaTimeCase {
    const char *text;
    bool ok;
    int hour;
    int minute;
};

// The hour may have one or two digits, the minute must have two, and a colon must separate them.
// Hence "9:05" passes while "9:5" and "9.30" do not, and 24:00 is not taken as midnight.
TEST_F(VisitAgendaTest, TimesMustLookLikeHoursAndMinutes) {
    const AgendaTimeCase cases[] = {{"9:05", true, 9, 5},   {"09:05", true, 9, 5}, {"23:59", true, 23, 59}, {"0:00", true, 0, 0},
                              {"24:00", false, 0, 0}, {"9.30", false, 0, 0}, {"9:5", false, 0, 0},    {"", false, 0, 0},
                              {"12:60", false, 0, 0}, {"ab:cd", false, 0, 0}};
    for (const AgendaTimeCase &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QTime> time = VisitAgenda::parseTime(QString::fromLatin1(c.text));
        // ASSERT leaves the test on a mismatch, so the dereference below is not reached with an
        // empty optional.
        ASSERT_EQ(time.has_value(), c.ok);
        if (c.ok) EXPECT_EQ(*time, QTime(c.hour, c.minute));
    }
}

struct AgendaStartCase {
    const char *name;
    QDate date;
    QTime time;
    const char *utc; // nullptr: refused
};

// On 29.3 the times from 02:00 up to 03:00 do not exist, so 02:30 gives no start. 01:59 is still
// UTC+1 (00:59 UTC) and 03:00 already UTC+2 (01:00 UTC), one real minute apart. On 25.10 02:30
// happens at 00:30 and again at 01:30 UTC; the earlier is taken.
TEST_F(VisitAgendaTest, StartsAreLocalTimesRefusingTheSpringGapAndTakingTheFirstAutumnHour) {
    const AgendaStartCase cases[] = {
        {"winter", QDate(2026, 12, 14), QTime(9, 5), "2026-12-14T08:05:00.000Z"},
        {"summer", QDate(2026, 7, 1), QTime(9, 0), "2026-07-01T07:00:00.000Z"},
        {"spring_before_gap", QDate(2026, 3, 29), QTime(1, 59), "2026-03-29T00:59:00.000Z"},
        {"spring_gap", QDate(2026, 3, 29), QTime(2, 30), nullptr},
        {"spring_after_gap", QDate(2026, 3, 29), QTime(3, 0), "2026-03-29T01:00:00.000Z"},
        {"autumn_twice", QDate(2026, 10, 25), QTime(2, 30), "2026-10-25T00:30:00.000Z"},
        {"autumn_after", QDate(2026, 10, 25), QTime(3, 30), "2026-10-25T02:30:00.000Z"},
    };
    for (const AgendaStartCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> start = VisitAgenda::localStart(c.date, c.time);
        if (c.utc == nullptr) {
            EXPECT_FALSE(start.has_value());
            continue;
        }
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(VisitAgenda::utcText(*start), QString::fromLatin1(c.utc));
    }
}

// An empty hours means the value is refused, which is not the same as a blank value: that one
// takes the default of 2 hours.
struct AgendaDurationCase {
    const char *name;
    QVariant value;
    std::optional<double> hours;
};

// Zero is outside the range and 1000 inside it. NaN has its own case because every ordered
// comparison with it is false, so a test for "at most 0 or above 1000" alone would let it through.
// Text may use a decimal comma, but only one.
TEST_F(VisitAgendaTest, DurationsAreFiniteHoursAboveZeroUpTo1000) {
    const AgendaDurationCase cases[] = {
        {"blank", QVariant(), 2.0},
        {"empty_text", QVariant(QString()), 2.0},
        {"one_and_a_half", QVariant(1.5), 1.5},
        {"comma_text", QVariant(QStringLiteral("1,5")), 1.5},
        {"max", QVariant(1000.0), 1000.0},
        {"zero", QVariant(0.0), std::nullopt},
        {"negative", QVariant(-1.0), std::nullopt},
        {"too_long", QVariant(1000.01), std::nullopt},
        {"infinite", QVariant(std::numeric_limits<double>::infinity()), std::nullopt},
        {"nan", QVariant(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {"garbage_text", QVariant(QStringLiteral("1,2,3")), std::nullopt},
    };
    for (const AgendaDurationCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisitAgenda::durationHours(c.value), c.hours);
    }
}

struct AgendaEndCase {
    const char *name;
    QDate date;
    QTime time;
    double hours;
    const char *endUtc;
};

// The hours are rounded to whole minutes and added to the instant: 0.01 h is 0.6 minutes and
// becomes 1. On the autumn day 01:00 local is 23:00 UTC the evening before, so 3 hours later it is
// 02:00 UTC, which is 03:00 local and not 04:00.
TEST_F(VisitAgendaTest, EndsAreTheStartPlusWholeMinutesAcrossDstChanges) {
    const AgendaEndCase cases[] = {
        {"two_hours", QDate(2026, 12, 14), QTime(9, 0), 2.0, "2026-12-14T10:00:00.000Z"},
        {"ninety_minutes", QDate(2026, 12, 14), QTime(9, 0), 1.5, "2026-12-14T09:30:00.000Z"},
        {"rounded_minute", QDate(2026, 12, 14), QTime(9, 0), 0.01, "2026-12-14T08:01:00.000Z"},
        // Elapsed time, not wall-clock: 01:00 + 2 h on the spring day ends at 04:00 local.
        {"over_spring_gap", QDate(2026, 3, 29), QTime(1, 0), 2.0, "2026-03-29T02:00:00.000Z"},
        {"over_autumn_hour", QDate(2026, 10, 25), QTime(1, 0), 3.0, "2026-10-25T02:00:00.000Z"},
    };
    for (const AgendaEndCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QDateTime> start = VisitAgenda::localStart(c.date, c.time);
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(VisitAgenda::utcText(VisitAgenda::endOf(*start, c.hours)), QString::fromLatin1(c.endUtc));
    }
}

// Seconds are cut off, not rounded: 08:00:00 to 09:30:59 is 90 full minutes, so 1.5. A missing end
// and a null one both fall back to 2 hours, the same default a blank duration gets.
TEST_F(VisitAgendaTest, TheEditorsDurationIsWholeMinutesOverSixty) {
    EXPECT_EQ(VisitAgenda::hoursOf(Json{{"starts_at", "2026-12-14T08:00:00Z"}, {"ends_at", "2026-12-14T09:30:59Z"}}), 1.5);
    EXPECT_EQ(VisitAgenda::hoursOf(Json{{"starts_at", "2026-12-14T08:00:00Z"}}), 2.0);
    EXPECT_EQ(VisitAgenda::hoursOf(Json{{"starts_at", "2026-12-14T08:00:00Z"}, {"ends_at", nullptr}}), 2.0);
}

// With customer false the test passes no customer at all; address and city are then unused.
struct AgendaAddressCase {
    const char *name;
    const char *typed;
    std::optional<std::string> address;
    std::optional<std::string> city;
    bool customer;
    const char *stored;
};

// Typed text wins as a whole, without the customer's city being added. Text of spaces counts as
// blank, and so do blank parts of the customer's address, which keeps a lone ", " from being
// stored. With nothing to take, the result is an empty string.
TEST_F(VisitAgendaTest, ABlankAddressTakesTheCustomersAddressAndCity) {
    const AgendaAddressCase cases[] = {
        {"typed", "Rruga 1", "Main 2", "Tirana", true, "Rruga 1"},
        {"address_only", "", "Main 2", std::nullopt, true, "Main 2"},
        {"both", "  ", "Main 2", "Tirana", true, "Main 2, Tirana"},
        {"city_only", "", std::nullopt, "Tirana", true, "Tirana"},
        {"neither", "", std::nullopt, std::nullopt, true, ""},
        {"blank_parts", "", " ", "", true, ""},
        {"no_customer", "", std::nullopt, std::nullopt, false, ""},
    };
    for (const AgendaAddressCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Customer> customer;
        if (c.customer) customer = Customer{.id = "c", .name = "C", .address = c.address, .city = c.city};
        EXPECT_EQ(VisitAgenda::addressFor(QString::fromUtf8(c.typed), customer), QString::fromUtf8(c.stored));
    }
}

} // namespace
} // namespace tesmaro::test
