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

} // namespace
} // namespace tesmaro::test
