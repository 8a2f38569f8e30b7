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
    next.assume({-60000, -59000});
    EXPECT_EQ(text(next.now(at("2026-12-18T10:00:00.000Z"))), QStringLiteral("2026-12-18T09:59:00.500Z"));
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
