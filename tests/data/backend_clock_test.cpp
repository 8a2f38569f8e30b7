// The backend's clock as the program learns it from the Date of the backend's answers: each
// answer bounds the difference between the clocks by its round trip and the date's second, the
// bounds narrow answer by answer and start anew when this computer's clock was set, the time
// answered never steps back a little, and the local backend dates its answers as every HTTP
// server does.
#include "data/backend/backend_client.h"
#include "data/backend/backend_clock.h"
#include "tests/support/backend_test.h"
#include "tests/support/fake_clock.h"
#include "tests/support/shifted_clock.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro::test {
namespace {

QDateTime at(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

QString text(const QDateTime &time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

struct DateCase {
    const char *header;
    const char *time;  // nullptr for none
};

void PrintTo(const DateCase &c, std::ostream *out) { *out << c.header; }

class DateHeader : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateHeader, IsReadInTheFormEveryServerSends) {
    const std::optional<QDateTime> read = BackendClock::dateOf(GetParam().header);
    if (GetParam().time == nullptr) {
        EXPECT_FALSE(read.has_value());
        return;
    }
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, at(GetParam().time));
    EXPECT_EQ(read->timeSpec(), Qt::UTC);
}

INSTANTIATE_TEST_SUITE_P(Headers, DateHeader,
                         ::testing::Values(DateCase{"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37.000Z"},
                                           DateCase{" Fri, 18 Dec 2026 02:36:15 GMT ", "2026-12-18T02:36:15.000Z"},
                                           DateCase{"Sunday, 06-Nov-94 08:49:37 GMT", nullptr},
                                           DateCase{"Fri, 18 Dec 2026 25:36:15 GMT", nullptr},
                                           DateCase{"", nullptr}));

// Each step: an answer dated `date`, sent and arrived at those moments of this computer's clock,
// then the bounds of the difference in milliseconds.
struct Answer {
    const char *date;
    const char *sent;
    const char *arrived;
    qint64 low;
    qint64 high;
};

TEST(BackendClockTest, EachAnswerNarrowsTheBoundsAndOneOutsideThemStartsAnew) {
    BackendClock clock;
    const std::vector<Answer> answers{
        // Five minutes ahead of this computer, the backend dated the answer within the second.
        {"2026-12-18T10:05:00.000Z", "2026-12-18T10:00:00.000Z", "2026-12-18T10:00:00.200Z", 299800, 301000},
        {"2026-12-18T10:05:01.000Z", "2026-12-18T10:00:00.900Z", "2026-12-18T10:00:00.950Z", 300050, 301000},
        {"2026-12-18T10:05:02.000Z", "2026-12-18T10:00:02.400Z", "2026-12-18T10:00:02.500Z", 300050, 300600},
        // An answer that arrived before it was sent (the clock was set meanwhile) tells nothing.
        {"2026-12-18T10:05:03.000Z", "2026-12-18T10:00:03.000Z", "2026-12-18T10:00:02.000Z", 300050, 300600},
        // This computer's clock was set right: the bounds start anew.
        {"2026-12-18T10:05:05.000Z", "2026-12-18T10:05:04.900Z", "2026-12-18T10:05:05.100Z", -100, 1100},
    };
    for (const Answer &answer : answers) {
        clock.observe(at(answer.date), at(answer.sent), at(answer.arrived));
        ASSERT_TRUE(clock.bounds().has_value()) << answer.date;
        EXPECT_EQ(clock.bounds()->low, answer.low) << answer.date;
        EXPECT_EQ(clock.bounds()->high, answer.high) << answer.date;
    }
}

TEST(BackendClockTest, TheTimeIsCorrectedByTheMiddleAndNeverStepsBackALittle) {
    BackendClock clock;
    // Until an answer tells, this computer's own time.
    EXPECT_EQ(text(clock.now(at("2026-12-18T10:00:00.000Z"))), QStringLiteral("2026-12-18T10:00:00.000Z"));
    clock.observe(at("2026-12-18T10:05:00.000Z"), at("2026-12-18T10:00:00.000Z"), at("2026-12-18T10:00:00.200Z"));
    EXPECT_EQ(text(clock.now(at("2026-12-18T10:01:00.000Z"))), QStringLiteral("2026-12-18T10:06:00.400Z"));
    // Narrower bounds [299850, 300900] would give 10:06:00.375; the time answered before holds.
    clock.observe(at("2026-12-18T10:06:00.000Z"), at("2026-12-18T10:01:00.100Z"), at("2026-12-18T10:01:00.150Z"));
    EXPECT_EQ(text(clock.now(at("2026-12-18T10:01:00.000Z"))), QStringLiteral("2026-12-18T10:06:00.400Z"));
    EXPECT_EQ(text(clock.now(at("2026-12-18T10:01:01.000Z"))), QStringLiteral("2026-12-18T10:06:01.375Z"));
    // A clock set back by an hour is followed.
    EXPECT_EQ(text(clock.now(at("2026-12-18T09:01:01.000Z"))), QStringLiteral("2026-12-18T09:06:01.375Z"));
    // Bounds kept from an earlier run serve until answers tell better.
    BackendClock next;
    EXPECT_TRUE(next.assume({-60000, -59000}, at("2026-12-18T10:00:00.000Z")));
    EXPECT_EQ(text(next.now(at("2026-12-18T10:00:00.000Z"))), QStringLiteral("2026-12-18T09:59:00.500Z"));
}

// One answer after another, each `atMs` after a start and with a round trip of 100 ms, dated by a
// backend whose clock is `offsetMs` off this computer's; then the difference the clock takes
// (none: none yet, its own time).
struct Told {
    qint64 atMs;
    qint64 offsetMs;
    std::optional<qint64> takenMs;
};

struct WrongDateCase {
    const char *name;
    std::vector<Told> answers;
};

void PrintTo(const WrongDateCase &c, std::ostream *out) { *out << c.name; }

const QDateTime kStart = QDateTime(QDate(2026, 12, 18), QTime(10, 0), Qt::UTC);
const qint64 kTo1970 = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - kStart.toMSecsSinceEpoch();
const qint64 kTo2099 = QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - kStart.toMSecsSinceEpoch();
constexpr qint64 kThreeHours = 3 * 3600 * 1000;

class WrongDate : public ::testing::TestWithParam<WrongDateCase> {};

// No single answer moves the clock far from what the answers before it and this computer's own
// clock agree on; a jump answers agree on, in a row and over some seconds, is taken.
TEST_P(WrongDate, MovesTheClockOnlyWhenAnswersAgree) {
    BackendClock clock;
    std::vector<BackendClock::Bounds> kept;
    clock.onChanged([&kept](const BackendClock::Bounds &bounds) { kept.push_back(bounds); });
    for (const Told &answer : GetParam().answers) {
        const QDateTime sent = kStart.addMSecs(answer.atMs);
        const QDateTime arrived = sent.addMSecs(100);
        // The backend dates the answer halfway, to the second, as a Date header carries it.
        const QDateTime dated = QDateTime::fromSecsSinceEpoch(sent.addMSecs(50 + answer.offsetMs).toSecsSinceEpoch(), Qt::UTC);
        clock.observe(dated, sent, arrived);
        const std::string step = "after the answer at " + std::to_string(answer.atMs) + " ms";
        if (!answer.takenMs) {
            EXPECT_FALSE(clock.bounds().has_value()) << step;
            EXPECT_EQ(clock.now(arrived), arrived) << step;
            continue;
        }
        ASSERT_TRUE(clock.bounds().has_value()) << step;
        EXPECT_LE(clock.bounds()->low, *answer.takenMs) << step;
        EXPECT_GE(clock.bounds()->high, *answer.takenMs) << step;
        EXPECT_LE(qAbs(clock.now(arrived).msecsTo(arrived.addMSecs(*answer.takenMs))), 1000) << step;
    }
    // What is told to be kept is only ever what the clock took.
    for (const BackendClock::Bounds &bounds : kept) {
        EXPECT_LT(qAbs(bounds.middle()), kThreeHours + 2000) << bounds.low << " " << bounds.high;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WrongDate,
    ::testing::Values(
        // A Date before the program existed is no time of this system, however many say it.
        WrongDateCase{"dated_1970", {{0, kTo1970, std::nullopt}, {15000, kTo1970, std::nullopt}, {30000, kTo1970, std::nullopt},
                                     {45000, kTo1970, std::nullopt}, {60000, 0, 0}, {61000, kTo1970, 0}}},
        // One Date of 2099 among the backend's moves nothing, before the first true answer or after.
        WrongDateCase{"dated_2099_once", {{0, kTo2099, std::nullopt}, {1000, 0, 0}, {2000, kTo2099, 0}, {3000, 0, 0}}},
        WrongDateCase{"dated_2099_once_after_learning", {{0, 240000, 240000}, {1000, kTo2099, 240000}, {30000, 240000, 240000}}},
        // A burst of answers that met one fault is no confirmation: they come within a second.
        WrongDateCase{"dated_2099_in_one_burst", {{0, 0, 0}, {100, kTo2099, 0}, {200, kTo2099, 0}, {300, kTo2099, 0}, {400, kTo2099, 0}}},
        // An answer of the clock the answers agreed on drops a jump under way.
        WrongDateCase{"a_true_answer_between",
                      {{0, 0, 0}, {1000, kThreeHours, 0}, {6000, kThreeHours, 0}, {8000, 0, 0}, {12000, kThreeHours, 0},
                       {17000, kThreeHours, 0}}},
        // Answers that disagree among themselves confirm nothing.
        WrongDateCase{"jumps_that_disagree", {{0, 0, 0}, {1000, kThreeHours, 0}, {6000, -kThreeHours, 0}, {12000, kThreeHours, 0}}},
        // This computer's clock three hours behind: the answers agree, over seconds, and are taken.
        WrongDateCase{"a_computer_three_hours_behind",
                      {{0, kThreeHours, std::nullopt}, {5000, kThreeHours, std::nullopt}, {10000, kThreeHours, kThreeHours},
                       {11000, kThreeHours, kThreeHours}}},
        // ... and once its clock was set right, the answers agree on that after seconds.
        WrongDateCase{"a_clock_set_right",
                      {{0, kThreeHours, std::nullopt}, {5000, kThreeHours, std::nullopt}, {10000, kThreeHours, kThreeHours},
                       {20000, 0, kThreeHours}, {25000, 0, kThreeHours}, {30000, 0, 0}}},
        // A drift of minutes, or a clock set by a little, is followed at once.
        WrongDateCase{"small_drifts", {{0, 0, 0}, {1000, 90000, 90000}, {2000, -240000, -240000}, {3000, 300000, 300000}}}),
    [](const ::testing::TestParamInfo<WrongDateCase> &info) { return std::string(info.param.name); });

// Bounds kept from an earlier run are taken only when they are bounds a round trip gives and do
// not put the backend's time before the program existed.
TEST(BackendClockTest, KeptBoundsThatCanOnlyBeWrongAreNotTaken) {
    const QDateTime local = at("2026-12-18T10:00:00.000Z");
    struct Kept {
        BackendClock::Bounds bounds;
        bool taken;
    };
    const std::vector<Kept> kept{{{-60000, -59000}, true},
                                 {{kTo1970, kTo1970 + 1000}, false},
                                 {{kTo2099 - 1000, kTo2099}, true},  // a later time cannot be told wrong from its value
                                 {{-59000, -60000}, false},
                                 {{0, 3600 * 1000}, false}};
    for (const Kept &each : kept) {
        BackendClock clock;
        EXPECT_EQ(clock.assume(each.bounds, local), each.taken) << each.bounds.low << " " << each.bounds.high;
        EXPECT_EQ(clock.bounds().has_value(), each.taken);
    }
}

class BackendDate : public BackendTest {};

// The local backend dates every answer by its clock, as the hosted one does; the program's client
// learns from it how far this computer's clock is off.
TEST_F(BackendDate, TheClientLearnsTheBackendsClockFromItsAnswers) {
    FakeClock local;
    Clock::install(&local);
    const ShiftedClock backendsClock(local, -7 * 60 * 1000);
    backend.setClock(&backendsClock);
    signInAs(QStringLiteral("owner@example.com"));
    (void)awaitTask(client().from(QStringLiteral("companies")).select(QStringLiteral("id")).list());
    ASSERT_TRUE(client().clock().bounds().has_value());
    EXPECT_LE(client().clock().bounds()->low, -7 * 60 * 1000);
    EXPECT_GE(client().clock().bounds()->high, -7 * 60 * 1000);
    EXPECT_LE(qAbs(client().backendNow().msecsTo(backendsClock.now())), 1000);
    // A refusal is dated too: the backend's clock, set three minutes back meanwhile, is learnt from it.
    const ShiftedClock setBack(local, -10 * 60 * 1000);
    backend.setClock(&setBack);
    EXPECT_THROW((void)awaitTask(client().from(QStringLiteral("no_such_table")).select(QStringLiteral("id")).list()), std::exception);
    EXPECT_LE(qAbs(client().backendNow().msecsTo(setBack.now())), 1000);
    backend.setClock(nullptr);
    Clock::install(nullptr);
}

} // namespace
} // namespace tesmaro::test
