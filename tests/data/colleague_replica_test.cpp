// Two users of one company on one computer: each reads and writes through a replica of their own,
// an edit replayed late never overwrites a later one, a creation whose answer was lost is one
// quote, one failing quote holds up no other, and set-aside edits stay in the user's hands.
#include "data/backend/backend_error.h"
#include "tests/data/support/colleague_repo_test.h"

#include <QStringList>

namespace tesmaro::test {
namespace {

class ColleagueTest : public ColleagueRepoTest {
protected:
    ColleagueTest() : ColleagueRepoTest(QTime(9, 0)) {}

    void SetUp() override {
        ColleagueRepoTest::SetUp();
        backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}, {"status", "draft"},
                                           {"title", "Fillim"}, {"notes", "Shënim"}});
        backend.tables().insert("quotes", {{"id", idFor("q-2")}, {"company_id", cid}, {"number", "Q-0002"}, {"status", "draft"}});
        backend.tables().insert("quote_items", itemRow("i-1", "q-2", 0, 100, 1));
    }

    [[nodiscard]] Json quoteRow(const char *id) {
        for (const Json &row : backend.tables().rows("quotes")) {
            if (row["id"] == idFor(id)) return row;
        }
        return Json();
    }

};

TEST_F(ColleagueTest, AColleaguesUnsentEditIsNeitherShownNorReplayedOverANewerOne) {
    awaitTask(repo.quote(qidFor("q-1")));
    cutOff();
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "Nga pronari"}}));
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(outbox().size(), 1u);

    later();
    toColleague();
    reconnect();
    // The colleague sees the backend's quote, not the owner's unsent title.
    EXPECT_EQ(awaitTask(repo.quote(qidFor("q-1"))).title, "Fillim");
    for (const QuoteRow &quote : awaitTask(repo.quotes())) {
        if (quote.id == idFor("q-1")) EXPECT_EQ(quote.title, "Fillim");
    }
    // The owner's queued edit does not hold up the colleague, and the colleague sees their own title.
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "Nga shitësi"}}));
    EXPECT_EQ(quoteRow("q-1")["title"], "Nga shitësi");
    EXPECT_EQ(awaitTask(repo.quote(qidFor("q-1"))).title, "Nga shitësi");

    // The owner's older edit, replayed now, does not overwrite the newer one, and is not set aside:
    // the later edit stands, as it would have in the order they were made.
    toOwner();
    ASSERT_TRUE(waitSent());
    EXPECT_EQ(quoteRow("q-1")["title"], "Nga shitësi");
    EXPECT_TRUE(offline().setAside().empty());
    EXPECT_EQ(awaitTask(repo.quote(qidFor("q-1"))).title, "Nga shitësi");
}

TEST_F(ColleagueTest, AnOlderEditOfAnotherColumnStillAppliesOverANewerRow) {
    awaitTask(repo.quote(qidFor("q-1")));
    cutOff();
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"notes", "Shënim i pronarit"}}));
    ASSERT_TRUE(waitIdle());
    later();
    toColleague();
    reconnect();
    awaitTask(repo.quote(qidFor("q-1")));
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "Nga shitësi"}}));
    toOwner();
    ASSERT_TRUE(waitSent());
    const Json row = quoteRow("q-1");
    EXPECT_EQ(row["title"], "Nga shitësi");
    EXPECT_EQ(row["notes"], "Shënim i pronarit");
    EXPECT_TRUE(offline().setAside().empty());
}

TEST_F(ColleagueTest, APositionChangedLaterByAColleagueKeepsTheColleaguesValueAndTheOwnersOtherColumn) {
    awaitTask(repo.items(qidFor("q-2")));
    cutOff();
    awaitTask(repo.setItemPrice(qidFor("q-2"), qidFor("i-1"), 80));
    awaitTask(repo.setItemName(qidFor("q-2"), qidFor("i-1"), QStringLiteral("Dera")));
    ASSERT_TRUE(waitIdle());
    later();
    toColleague();
    reconnect();
    EXPECT_EQ(awaitTask(repo.items(qidFor("q-2")))[0].unitPrice, 100);
    awaitTask(repo.setItemPrice(qidFor("q-2"), qidFor("i-1"), 120));
    toOwner();
    ASSERT_TRUE(waitSent());
    // The colleague's later price stands; the owner's rename, which nobody changed later, applies.
    const Json item = backend.tables().rows("quote_items").at(0);
    EXPECT_EQ(item["unit_price"], 120);
    EXPECT_EQ(item["name"], "Dera");
    EXPECT_EQ(quoteRow("q-2")["total"], 120 * 1.18);
    EXPECT_TRUE(offline().setAside().empty());
}

TEST_F(ColleagueTest, CopiesOfAnotherCompanyAreNeverServed) {
    // A copy of another company's quote in this user's store (as a user of two companies has).
    cache("quote.q-9", {{"id", idFor("q-9")}, {"company_id", idFor("c-2")}, {"number", "OFFLINE"}, {"title", "E huaj"}});
    offline().setHeld(true);
    cutOff();
    EXPECT_THROW(awaitTask(repo.quote(qidFor("q-9"))), std::exception);
}

// --- a creation whose answer was lost ---------------------------------------------------------

TEST_F(ColleagueTest, ANewQuoteWhoseAnswerWasLostIsOneQuoteAndNoError) {
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::lose(1));
    const QString id = awaitTask(repo.createQuote(std::nullopt, QStringLiteral("E re")));
    // Sent again; the duplicate of its own id is the first send, which landed.
    EXPECT_EQ(withNames(backend.requestLines()).count("POST /rest/v1/rpc/create_quote_with_id"), 2);
    EXPECT_TRUE(outbox().empty());
    int mine = 0;
    for (const Json &row : backend.tables().rows("quotes")) mine += row["id"] == id.toStdString() ? 1 : 0;
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(backend.tables().rows("quotes").size(), 3u);
}

// --- one failing quote ------------------------------------------------------------------------

TEST_F(ColleagueTest, AnEntryThatKeepsFailingHoldsUpOnlyItsQuoteAndIsSetAsideAtTheLimit) {
    Offline::Timings timings = offline().timings();
    timings.retryFirst = std::chrono::milliseconds(5);
    timings.retryMost = std::chrono::milliseconds(20);
    timings.triesBeforeSetAside = 3;
    offline().setTimings(timings);
    awaitTask(repo.quote(qidFor("q-1")));
    awaitTask(repo.items(qidFor("q-2")));
    // The backend fails the first quote's change every time, without refusing its data.
    backend.fault("PATCH", "/rest/v1/quotes", Fault::respond(500, {{"code", "XX000"}, {"message", "internal error"}}));
    holdOutbox();
    cutOff();
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "Mbetet"}}));
    awaitTask(repo.setItemName(qidFor("q-2"), qidFor("i-1"), QStringLiteral("Kalon")));
    reconnect();
    offline().setHeld(false);
    ASSERT_TRUE(waitSent());
    // The other quote's change went through; the failing one was tried three times, then set aside.
    EXPECT_EQ(backend.tables().rows("quote_items").at(0)["name"], "Kalon");
    EXPECT_EQ(quoteRow("q-1")["title"], "Fillim");
    const std::vector<Json> aside = offline().ownSetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0]["refusal"]["code"], "XX000");
    EXPECT_EQ(aside[0]["entries"].size(), 1u);
    EXPECT_EQ(aside[0]["entries"][0]["op"], "update_quote");
    int patches = 0;
    for (const QByteArray &line : backend.requestLines()) patches += line.startsWith("PATCH /rest/v1/quotes") ? 1 : 0;
    EXPECT_EQ(patches, 3);
}

// --- set-aside edits --------------------------------------------------------------------------

struct SetAsideCase {
    const char *what;
    bool retry;  // "Try again", else "Discard"
};

void PrintTo(const SetAsideCase &c, std::ostream *out) {
    *out << c.what;
}

class SetAsideQuote : public ColleagueTest, public ::testing::WithParamInterface<SetAsideCase> {};

TEST_P(SetAsideQuote, AQuoteWhoseCreationWasRefusedStaysListedAndOpensUntilTheUserDecides) {
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id",
                  Fault::respond(409, {{"code", "23503"}, {"message", "insert or update violates foreign key constraint"}}, 1));
    cutOff();
    const QString id = awaitTask(repo.createQuote(std::nullopt, QStringLiteral("Pa lidhje")));
    awaitTask(repo.updateQuote(id, {{"notes", "Shënim"}}));
    reconnect();
    awaitTask(offline().tryNow());
    ASSERT_TRUE(waitSent());
    ASSERT_EQ(offline().ownSetAside().size(), 1u);
    EXPECT_EQ(offline().ownSetAside()[0]["entries"].size(), 2u);

    // Listed first, marked, and it opens with its positions.
    std::vector<QuoteRow> quotes = awaitTask(repo.quotes());
    ASSERT_EQ(quotes.size(), 3u);
    EXPECT_EQ(quotes[0].id, id.toStdString());
    EXPECT_TRUE(quotes[0].unsaved);
    EXPECT_FALSE(quotes[1].unsaved);
    const QuoteRow opened = awaitTask(repo.quote(id));
    EXPECT_EQ(opened.number, "OFFLINE");
    EXPECT_EQ(opened.notes, "Shënim");
    EXPECT_TRUE(opened.unsaved);
    EXPECT_TRUE(awaitTask(repo.items(id)).empty());

    // The colleague does not see it.
    toColleague();
    EXPECT_EQ(awaitTask(repo.quotes()).size(), 2u);
    EXPECT_TRUE(offline().ownSetAside().empty());
    toOwner();

    const QString key = QString::fromStdString(offline().ownSetAside()[0]["key"].get<std::string>());
    if (GetParam().retry) {
        awaitTask(offline().retrySetAside(key));
        ASSERT_TRUE(waitSent());
        EXPECT_TRUE(offline().ownSetAside().empty());
        bool stored = false;
        for (const Json &row : backend.tables().rows("quotes")) {
            if (row["id"] != id.toStdString()) continue;
            stored = true;
            EXPECT_EQ(row["notes"], "Shënim");
        }
        EXPECT_TRUE(stored);
        quotes = awaitTask(repo.quotes());
        ASSERT_EQ(quotes.size(), 3u);
        EXPECT_FALSE(quotes[0].unsaved);
        EXPECT_NE(awaitTask(repo.quote(id)).number, "OFFLINE");
    } else {
        awaitTask(offline().discardSetAside(key));
        EXPECT_TRUE(offline().ownSetAside().empty());
        EXPECT_EQ(prefs.values().count(key), 0u);
        EXPECT_EQ(awaitTask(repo.quotes()).size(), 2u);
        EXPECT_EQ(backend.tables().rows("quotes").size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Decisions, SetAsideQuote,
                         ::testing::Values(SetAsideCase{"try again", true}, SetAsideCase{"discard", false}));

} // namespace
} // namespace tesmaro::test
