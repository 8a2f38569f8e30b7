// Two computers edit the same quote, one of them with a clock five minutes ahead or behind the
// true time: the program stamps its edits in the backend's time, learnt from the backend's
// answers (and kept for the next start), so the edit made later stands, whichever computer's
// clock is off and whichever edit reaches the backend first.
#include "data/backend/backend_client.h"
#include "tests/data/support/colleague_repo_test.h"
#include "tests/support/shifted_clock.h"

#include <ostream>

namespace tesmaro::test {
namespace {

constexpr qint64 kFiveMinutes = 5 * 60 * 1000;

struct SkewCase {
    const char *name;
    qint64 ownerShiftMs;  // the owner's computer's clock against the true time
    bool ownerFirst;      // the owner edits first, offline, and the edit arrives after the colleague's
    const char *stands;   // whose title and price the backend keeps: "owner" or "colleague"
};

void PrintTo(const SkewCase &c, std::ostream *out) { *out << c.name; }

class ClockSkew : public ColleagueRepoTest, public ::testing::WithParamInterface<SkewCase> {
protected:
    ClockSkew() : ColleagueRepoTest(QTime(11, 0)) {}

    void SetUp() override {
        ColleagueRepoTest::SetUp();
        backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}, {"status", "draft"},
                                           {"title", "Fillim"}});
        backend.tables().insert("quote_items", itemRow("i-1", "q-1", 0, 100, 1));
    }

    // The owner at the owner's computer, the colleague at a computer whose clock is true.
    void atOwners() {
        Clock::install(&ownersClock);
        toOwner();
    }
    void atColleagues() {
        Clock::install(&clock);
        toColleague();
    }
    // Reads the quote and edits it as `who`.
    void edit(const char *who) {
        awaitTask(repo.quote(qidFor("q-1")));
        awaitTask(repo.items(qidFor("q-1")));
        awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", std::string("Nga ") + who}}));
        awaitTask(repo.setItemPrice(qidFor("q-1"), qidFor("i-1"), std::string(who) == "owner" ? 80 : 120));
    }

    ShiftedClock ownersClock{clock, GetParam().ownerShiftMs};
};

TEST_P(ClockSkew, TheEditMadeLaterStands) {
    const SkewCase &c = GetParam();
    if (c.ownerFirst) {
        atOwners();
        awaitTask(repo.quote(qidFor("q-1")));
        cutOff();
        edit("owner");
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(outbox().size(), 2u);
        later();
        atColleagues();
        reconnect();
        edit("colleague");
        atOwners();
        ASSERT_TRUE(waitSent());
    } else {
        atColleagues();
        edit("colleague");
        later();
        atOwners();
        edit("owner");
        ASSERT_TRUE(outbox().empty());
    }
    const Json quote = backend.tables().rowsWhere("quotes", "id", Json(idFor("q-1"))).at(0);
    const Json item = backend.tables().rowsWhere("quote_items", "id", Json(idFor("i-1"))).at(0);
    const bool owner = std::string(c.stands) == "owner";
    EXPECT_EQ(quote["title"], owner ? "Nga owner" : "Nga colleague");
    EXPECT_EQ(item["unit_price"], owner ? 80 : 120);
    EXPECT_TRUE(offline().setAside().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Computers, ClockSkew,
    ::testing::Values(
        // Ahead, the owner's earlier edit would carry a time after the colleague's.
        SkewCase{"owner_ahead_edits_first_offline", kFiveMinutes, true, "colleague"},
        SkewCase{"owner_ahead_edits_later", kFiveMinutes, false, "owner"},
        // Behind, the owner's later edit would carry a time before the colleague's.
        SkewCase{"owner_behind_edits_later", -kFiveMinutes, false, "owner"},
        SkewCase{"owner_behind_edits_first_offline", -kFiveMinutes, true, "colleague"}),
    [](const ::testing::TestParamInfo<SkewCase> &info) { return std::string(info.param.name); });

class ClockKept : public ColleagueRepoTest {
protected:
    ClockKept() : ColleagueRepoTest(QTime(11, 0)) {}
};

// What the answers told of the backend's clock is kept for the next start: a computer ahead that
// starts without the backend stamps its edits in the backend's time all the same.
TEST_F(ClockKept, ARunThatStartsOfflineStampsWithWhatTheLastRunLearnt) {
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}, {"status", "draft"},
                                       {"title", "Fillim"}});
    const ShiftedClock ownersClock(clock, kFiveMinutes);
    Clock::install(&ownersClock);
    awaitTask(offline().init());
    awaitTask(repo.quote(qidFor("q-1")));
    ASSERT_TRUE(prefs.values().count(QString::fromLatin1(Offline::backendClockKey)) == 1);

    // A new start of the program, without the backend.
    const Offline::Timings timings = offline().timings();
    offline().reset();
    backend.connectClient();
    signInAs(QStringLiteral("owner@example.com"));
    offline().setTimings(timings);
    offline().setUserId(userId);
    cutOff();
    awaitTask(offline().init());
    ASSERT_TRUE(BackendClient::instance().clock().bounds().has_value());
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "Nga owner"}}));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(outbox().size(), 1u);

    // The colleague, at a computer with the true time, retitles it a minute later.
    later();
    Clock::install(&clock);
    toColleague();
    reconnect();
    awaitTask(repo.quote(qidFor("q-1")));
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "Nga colleague"}}));
    Clock::install(&ownersClock);
    toOwner();
    ASSERT_TRUE(waitSent());
    EXPECT_EQ(backend.tables().rowsWhere("quotes", "id", Json(idFor("q-1"))).at(0)["title"], "Nga colleague");
}


// A proxy or a captive portal on the way dates one answer 1970 or 2099. The program's clock does
// not take it, in that run or the next: the owner's edit made after the colleague's stands, and
// one made offline before the colleague's does not win over it.
struct ProxyDateCase {
    const char *name;
    QDateTime date;
    bool restart;     // the program starts again between the answer and the owner's edit
    bool ownerFirst;  // the owner edits first, offline; else the colleague first, the owner later
    const char *stands;
};

void PrintTo(const ProxyDateCase &c, std::ostream *out) { *out << c.name; }

const QDateTime k1970 = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime k2099 = QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC);

class WrongDateAnswer : public ColleagueRepoTest, public ::testing::WithParamInterface<ProxyDateCase> {
protected:
    WrongDateAnswer() : ColleagueRepoTest(QTime(11, 0)) {}

    void SetUp() override {
        ColleagueRepoTest::SetUp();
        backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}, {"status", "draft"},
                                           {"title", "Fillim"}});
    }

    // A new start of the program, the backend's clock as the last run kept it.
    void restart() {
        const Offline::Timings timings = offline().timings();
        offline().reset();
        backend.connectClient();
        signInAs(QStringLiteral("owner@example.com"));
        offline().setTimings(timings);
        offline().setUserId(userId);
        awaitTask(offline().init());
    }
    void retitle(const char *who) {
        awaitTask(repo.quote(qidFor("q-1")));
        awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", std::string("Nga ") + who}}));
    }
    [[nodiscard]] Json title() { return backend.tables().rowsWhere("quotes", "id", Json(idFor("q-1"))).at(0)["title"]; }
    // The difference kept for the next start, in milliseconds; none when nothing is kept.
    [[nodiscard]] std::optional<qint64> kept() {
        const auto found = prefs.values().find(QString::fromLatin1(Offline::backendClockKey));
        if (found == prefs.values().end()) return std::nullopt;
        const Json bounds = Json::parse(found->second.toStdString());
        return (bounds["low"].get<qint64>() + bounds["high"].get<qint64>()) / 2;
    }
};

TEST_P(WrongDateAnswer, IsNotTakenAndTheLaterEditStands) {
    const ProxyDateCase &c = GetParam();
    awaitTask(offline().init());
    if (!c.ownerFirst) {
        toColleague();
        retitle("colleague");
        later();
        toOwner();
    }
    awaitTask(repo.quote(qidFor("q-1")));
    backend.fault("GET", "/rest/v1/", Fault::redate(c.date, 1));
    awaitTask(repo.quote(qidFor("q-1")));
    EXPECT_LE(qAbs(BackendClient::instance().backendNow().msecsTo(clock.now())), 1000);
    if (const std::optional<qint64> stored = kept()) EXPECT_LE(qAbs(*stored), 2000);
    if (c.restart) restart();
    EXPECT_LE(qAbs(BackendClient::instance().backendNow().msecsTo(clock.now())), 1000);
    if (c.ownerFirst) {
        cutOff();
        retitle("owner");
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(outbox().size(), 1u);
        later();
        reconnect();
        toColleague();
        retitle("colleague");
        toOwner();
        ASSERT_TRUE(waitSent());
    } else {
        retitle("owner");
        ASSERT_TRUE(outbox().empty());
    }
    EXPECT_EQ(title(), std::string("Nga ") + c.stands);
    EXPECT_TRUE(offline().setAside().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, WrongDateAnswer,
    ::testing::Values(ProxyDateCase{"dated_1970_then_the_owner_edits_later", k1970, false, false, "owner"},
                      ProxyDateCase{"dated_1970_then_a_restart", k1970, true, false, "owner"},
                      ProxyDateCase{"dated_2099_before_going_offline", k2099, false, true, "colleague"},
                      ProxyDateCase{"dated_2099_then_a_restart_offline", k2099, true, true, "colleague"}),
    [](const ::testing::TestParamInfo<ProxyDateCase> &info) { return std::string(info.param.name); });

class RealOffset : public WrongDateAnswer {};

// A computer whose clock is three hours behind: the answers, over seconds, agree on it, and it is
// learnt and kept, so that the owner's edit made after the colleague's stands.
TEST_F(RealOffset, ThreeHoursAgreedOnByTheAnswersIsLearnt) {
    constexpr qint64 kThreeHours = 3 * 3600 * 1000;
    toColleague();
    retitle("colleague");
    later();
    toOwner();
    const ShiftedClock ownersClock(clock, -kThreeHours);
    Clock::install(&ownersClock);
    restart();
    awaitTask(repo.quote(qidFor("q-1")));
    // One answer is not yet enough: the computer's own time.
    EXPECT_EQ(BackendClient::instance().backendNow(), ownersClock.now());
    EXPECT_FALSE(kept().has_value());
    for (int i = 0; i < 2; ++i) {
        clock.setNow(clock.now().addSecs(5));
        awaitTask(repo.quote(qidFor("q-1")));
    }
    EXPECT_LE(qAbs(BackendClient::instance().backendNow().msecsTo(clock.now())), 1000);
    ASSERT_TRUE(kept().has_value());
    EXPECT_LE(qAbs(*kept() - kThreeHours), 1000);
    retitle("owner");
    EXPECT_EQ(title(), "Nga owner");

    // Kept for the next start, which stamps in the backend's time before any answer.
    restart();
    EXPECT_LE(qAbs(BackendClient::instance().backendNow().msecsTo(clock.now())), 1000);
}

// What an earlier version kept was what one answer told, perhaps a proxy's Date: it is not taken,
// and a kept difference that puts the backend before the program existed is not either. The owner
// starts offline and edits; the colleague's real later edit stands.
TEST_F(RealOffset, AKeptClockThatMayBeAWrongDatesIsNotTaken) {
    const qint64 to2099 = clock.now().msecsTo(k2099);
    const qint64 to1970 = clock.now().msecsTo(k1970);
    awaitTask(offline().init());
    awaitTask(repo.quote(qidFor("q-1")));
    for (const Json &stored : {Json{{"low", to2099}, {"high", to2099 + 1000}}, Json{{"low", to1970}, {"high", to1970 + 1000}, {"agreed", true}}}) {
        SCOPED_TRACE(stored.dump());
        prefs.values()[QString::fromLatin1(Offline::backendClockKey)] = QString::fromStdString(stored.dump());
        cutOff();
        restart();
        EXPECT_FALSE(BackendClient::instance().clock().bounds().has_value());
        EXPECT_EQ(BackendClient::instance().backendNow(), clock.now());
        awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "Nga owner"}}));
        ASSERT_TRUE(waitIdle());
        later();
        reconnect();
        toColleague();
        retitle("colleague");
        toOwner();
        ASSERT_TRUE(waitSent());
        EXPECT_EQ(title(), "Nga colleague");
        EXPECT_TRUE(offline().setAside().empty());
    }
}

} // namespace
} // namespace tesmaro::test
