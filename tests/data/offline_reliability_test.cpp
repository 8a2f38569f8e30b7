// Ways in which queued or saved edits used to be lost, each against the local backend: failures
// that are no refusal of the data, other users' queued edits, a creation that failed once, a write
// applied late after its answer was lost, a store whose outbox cannot be read, log lines that
// quoted what they read, and an insert repeated after its answer was lost. Each must now end with
// the backend holding what the user did, or with the refused edits kept aside.
#include "data/backend/auth_client.h"
#include "tests/data/support/offline_repo_test.h"
#include "tests/support/message_log.h"
#include "tests/support/wait_factor.h"
#include "tests/support/wait_until.h"

#include <QStringList>

#include <chrono>
#include <ostream>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

Json reliabilityCreate(const std::string &quote, const char *user = nullptr) {
    Json entry{{"op", "create_quote"}, {"quote", idFor(quote)}, {"company", idFor("c-1")}, {"customer", nullptr}, {"title", "Banesa"}};
    if (user != nullptr) entry["user"] = user;
    return entry;
}

Json reliabilityUpdate(const std::string &quote, const std::string &title, const char *user = nullptr) {
    Json entry{{"op", "update_quote"}, {"quote", idFor(quote)}, {"values", {{"title", title}}}};
    if (user != nullptr) entry["user"] = user;
    return entry;
}

class ReliabilityTest : public OfflineRepoTest {
protected:
    void SetUp() override {
        OfflineRepoTest::SetUp();
        offline().setTimings(kReliabilityTimings);
    }

    static constexpr Offline::Timings kReliabilityTimings{.read = 2000ms,
                                                          .replay = 2000ms,
                                                          .period = std::chrono::hours(1),
                                                          .retryFirst = 20ms,
                                                          .retryMost = 100ms,
                                                          .statementLimit = 200ms};

    // The outbox as a previous run left it, loaded as at start.
    void startWith(const std::vector<Json> &entries) {
        prefs.values()[QStringLiteral("qm.outbox")] = QString::fromStdString(Json(entries).dump());
        awaitTask(offline().init());
    }

    [[nodiscard]] Json storedOutbox() {
        const auto found = prefs.values().find(QStringLiteral("qm.outbox"));
        return found == prefs.values().end() ? Json() : Json::parse(found->second.toStdString());
    }

    // The refused entries kept in the store, in the order they were refused.
    [[nodiscard]] std::vector<Json> keptAside() {
        std::vector<Json> groups;
        for (const auto &[key, value] : prefs.values()) {
            if (key.startsWith(QStringLiteral("qm.outbox.refused."))) groups.push_back(Json::parse(value.toStdString()));
        }
        return groups;
    }

    // The stored quotes of that id, given as the test's name of it or as the id itself.
    [[nodiscard]] std::vector<Json> quotesNamed(const std::string &id) {
        std::vector<Json> found;
        for (const Json &row : backend.tables().rows("quotes")) {
            const std::string stored = row.value("id", "");
            if (stored == id || withNames(stored) == id) found.push_back(row);
        }
        return found;
    }
};

// --- failures that are no refusal of the data keep the entry ------------------------------------

struct TransientFailure {
    const char *name;
    int status;
    Json body;
};

void PrintTo(const TransientFailure &c, std::ostream *out) { *out << c.name; }

class NotARefusal : public ReliabilityTest, public ::testing::WithParamInterface<TransientFailure> {};

TEST_P(NotARefusal, KeepsTheEntryUntilTheBackendAppliesIt) {
    const TransientFailure &c = GetParam();
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::respond(c.status, c.body, 2));
    startWith({reliabilityCreate("q-1"), reliabilityUpdate("q-1", "Kuzhina")});
    ASSERT_TRUE(waitSent()) << Json(outbox()).dump();
    const std::vector<Json> quotes = quotesNamed("q-1");
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes[0]["title"], "Kuzhina");
    EXPECT_TRUE(keptAside().empty());
    EXPECT_EQ(storedOutbox(), Json::array());
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, NotARefusal,
    ::testing::Values(
        TransientFailure{"deadlock", 500, {{"code", "40P01"}, {"message", "deadlock detected"}}},
        TransientFailure{"serialisation", 500, {{"code", "40001"}, {"message", "could not serialize access"}}},
        TransientFailure{"statement_timeout", 500, {{"code", "57014"}, {"message", "canceling statement due to statement timeout"}}},
        TransientFailure{"gateway_401_without_code", 401, {{"message", "Unauthorized"}}},
        TransientFailure{"forbidden_without_code", 403, {{"message", "Forbidden"}}},
        TransientFailure{"procedure_not_deployed", 404,
                       {{"code", "PGRST202"}, {"message", "Could not find the function public.create_quote_with_id"}}},
        TransientFailure{"connection_errors", 503, {{"code", "08006"}, {"message", "connection failure"}}}),
    [](const ::testing::TestParamInfo<TransientFailure> &info) { return std::string(info.param.name); });

// --- refusals of the data set the entry aside, with the later edits of its quote ----------------

class DataRefusal : public ReliabilityTest, public ::testing::WithParamInterface<TransientFailure> {};

TEST_P(DataRefusal, SetsTheEntryAsideWithItsQuotesLaterEditsAndNothingElse) {
    const TransientFailure &c = GetParam();
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::respond(c.status, c.body, 1));
    startWith({reliabilityCreate("q-1"), reliabilityCreate("q-2"), reliabilityUpdate("q-1", "Kuzhina"),
               reliabilityUpdate("q-2", "Banja")});
    ASSERT_TRUE(waitSent());
    EXPECT_TRUE(quotesNamed("q-1").empty());
    ASSERT_EQ(quotesNamed("q-2").size(), 1u);
    EXPECT_EQ(quotesNamed("q-2")[0]["title"], "Banja");

    const std::vector<Json> aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(aside[0]["entries"].size(), 2u);
    EXPECT_EQ(aside[0]["entries"][0]["op"], "create_quote");
    EXPECT_EQ(aside[0]["entries"][1], reliabilityUpdate("q-1", "Kuzhina"));
    EXPECT_EQ(aside[0]["refusal"]["status"], c.status);
    EXPECT_EQ(aside[0]["refusal"]["code"], c.body["code"]);
    EXPECT_EQ(offline().unsavedCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, DataRefusal,
    ::testing::Values(
        TransientFailure{"missing_parent", 409, {{"code", "23503"}, {"message", "violates foreign key constraint"}}},
        TransientFailure{"missing_value", 400, {{"code", "23502"}, {"message", "null value in column"}}},
        TransientFailure{"malformed_value", 400, {{"code", "22P02"}, {"message", "invalid input syntax for type uuid"}}},
        TransientFailure{"unknown_column_in_body", 400, {{"code", "PGRST204"}, {"message", "Could not find the column"}}},
        TransientFailure{"unknown_column_in_filter", 400, {{"code", "42703"}, {"message", "column does not exist"}}},
        TransientFailure{"row_security", 403, {{"code", "42501"}, {"message", "new row violates row-level security policy"}}},
        TransientFailure{"not_one_row", 406, {{"code", "PGRST116"}, {"message", "JSON object requested, multiple (or no) rows returned"}}}),
    [](const ::testing::TestParamInfo<TransientFailure> &info) { return std::string(info.param.name); });

TEST_F(ReliabilityTest, AnUpdateThatReachesNoRowIsNoSuccess) {
    // The quote is hidden from this user, as row security hides it: the update changes nothing.
    startWith({reliabilityUpdate("q-9", "Kuzhina")});
    ASSERT_TRUE(waitSent());
    const std::vector<Json> aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0]["refusal"]["code"], "no_row");
    EXPECT_EQ(quoteBackend.recalcs(), QStringList());
}

// --- other users' queued edits hold nobody up ---------------------------------------------------

TEST_F(ReliabilityTest, AnotherUsersQueuedEditsNeitherStopTheRunNorTurnWritesIntoTheOutbox) {
    backend.tables().insert("quotes", {{"id", idFor("q-2")}, {"company_id", cid}, {"title", "Zyra"}});
    backend.tables().insert("quotes", {{"id", idFor("q-3")}, {"company_id", cid}, {"title", "Dhoma"}});
    offline().setUserId(QStringLiteral("u-2"));
    // u-1's edit waits for u-1; u-2's edit queued behind it goes out now.
    startWith({reliabilityCreate("q-1", "u-1"), reliabilityUpdate("q-2", "Sallon", "u-2")});
    ASSERT_TRUE(waitUntil([&] { return outbox().size() == 1 && !offline().syncing(); }, 5000));
    EXPECT_EQ(quotesNamed("q-2")[0]["title"], "Sallon");
    EXPECT_EQ(outbox()[0]["user"], "u-1");
    EXPECT_TRUE(quotesNamed("q-1").empty());

    // And u-2's own writes go straight to the backend.
    backend.clearRequests();
    awaitTask(repo.updateQuote(qidFor("q-3"), {{"title", "Studio"}}));
    EXPECT_EQ(quotesNamed("q-3")[0]["title"], "Studio");
    EXPECT_EQ(outbox().size(), 1u);
    EXPECT_TRUE(lines().value(0).startsWith("PATCH /rest/v1/quotes?id=eq.q-3&or=%28updated_at.is.null%2Cupdated_at.lte."));

    offline().setUserId(QStringLiteral("u-1"));
    ASSERT_TRUE(waitSent());
    EXPECT_EQ(quotesNamed("q-1").size(), 1u);
}

// --- a creation that fails once keeps the whole offline quote ----------------------------------

TEST_F(ReliabilityTest, AQuoteMadeOfflineWhoseCreationFailedOnceReachesTheBackendWhole) {
    cutOff();
    const ItemMeta meta{.system = "s-1", .glass = "g-1", .colorIn = "white", .colorOut = "white", .kind = "window"};
    const QString quoteId = awaitTask(repo.createQuote(std::nullopt, QStringLiteral("Shtëpia")));
    const QString item = awaitTask(repo.saveItem(Design::single(1200, 1400), {}, meta, QStringLiteral("Dritare"), 2, 150, quoteId));
    awaitTask(repo.updateQuote(quoteId, {{"notes", "Kati 2"}}));
    ASSERT_TRUE(waitIdle());

    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id",
                  Fault::respond(500, {{"code", "40001"}, {"message", "could not serialize access"}}, 1));
    reconnect();
    awaitTask(offline().sync());
    ASSERT_TRUE(waitSent());

    const std::vector<Json> quotes = quotesNamed(quoteId.toStdString());
    ASSERT_EQ(quotes.size(), 1u);
    EXPECT_EQ(quotes[0]["notes"], "Kati 2");
    const std::vector<Json> items = backend.tables().rows("quote_items");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["id"], item.toStdString());
    EXPECT_EQ(items[0]["quote_id"], quoteId.toStdString());
    const std::vector<QuoteRow> listed = awaitTask(repo.quotes());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, quoteId.toStdString());
}

TEST_F(ReliabilityTest, ARefusedCreationTakesItsPositionsAndChangesAsideInsteadOfLeavingThemOrphaned) {
    cutOff();
    const ItemMeta meta{.system = "s-1", .glass = "g-1", .colorIn = "white", .colorOut = "white", .kind = "window"};
    const QString quoteId = awaitTask(repo.createQuote(qidFor("k-gone"), QStringLiteral("Shtëpia")));
    awaitTask(repo.saveItem(Design::single(1200, 1400), {}, meta, QStringLiteral("Dritare"), 2, 150, quoteId));
    awaitTask(repo.updateQuote(quoteId, {{"notes", "Kati 2"}}));
    ASSERT_TRUE(waitIdle());

    // The customer was deleted meanwhile: the backend refuses the quote.
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id",
                  Fault::respond(409, {{"code", "23503"}, {"message", "violates foreign key constraint \"quotes_customer_id_fkey\""}}));
    reconnect();
    awaitTask(offline().sync());
    ASSERT_TRUE(waitSent());

    EXPECT_TRUE(backend.tables().rows("quotes").empty());
    EXPECT_TRUE(backend.tables().rows("quote_items").empty()) << "a position without its quote";
    const std::vector<Json> aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    QStringList ops;
    for (const Json &entry : aside[0]["entries"]) ops << QString::fromStdString(entry["op"].get<std::string>());
    EXPECT_EQ(ops, QStringList({"create_quote", "upsert_item", "update_quote"}));
    EXPECT_EQ(offline().unsavedCount(), 3u);
}

// --- a write applied late cannot overtake a newer one ------------------------------------------

TEST_F(ReliabilityTest, AnUpdateAppliedLateAfterItsTimeOutDoesNotOvertakeTheNextEdit) {
    // Stretched in the sanitizer build, where a replay of the slowed code can take 150 ms itself.
    Offline::Timings timings = kReliabilityTimings;
    timings.replay = scaledWait(150ms);
    timings.statementLimit = scaledWait(600ms);
    offline().setTimings(timings);
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"title", "Banesa"}});
    // The first update is applied by the backend 350 ms after it arrived, long after the client
    // gave up on it.
    backend.fault("PATCH", "/rest/v1/quotes", Fault::delay(static_cast<int>(scaledWait(350ms).count()), 1));
    startWith({reliabilityUpdate("q-1", "older"), reliabilityUpdate("q-1", "newer")});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(outbox().size(), 2u);

    // The user presses "Try now" at once; then the outbox drains by itself.
    awaitTask(offline().sync());
    ASSERT_TRUE(waitSent());
    QTest::qWait(scaledWait(500));  // any late write has landed by now
    EXPECT_EQ(quotesNamed("q-1")[0]["title"], "newer");
}

TEST_F(ReliabilityTest, AWriteSentStraightThatTimedOutIsNotOvertakenByTheNextEdit) {
    Offline::Timings timings = kReliabilityTimings;
    timings.statementLimit = 600ms;
    offline().setTimings(timings);
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", cid}, {"number", "Q-0001"}, {"status", "draft"},
                                       {"total", 0}, {"title", "Banesa"}});
    awaitTask(repo.quote(qidFor("q-1")));  // cached, as the quote editor has it
    // The client gives up after 150 ms; the backend applies the change at 350 ms.
    client().setTimeLimit(150ms);
    backend.fault("PATCH", "/rest/v1/quotes", Fault::delay(350, 1));
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "older"}}));
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "newer"}}));
    ASSERT_TRUE(waitSent());
    QTest::qWait(400);
    EXPECT_EQ(quotesNamed("q-1")[0]["title"], "newer");
}

// --- a store whose outbox cannot be read --------------------------------------------------------

TEST_F(ReliabilityTest, AnOutboxThatCannotBeReadAtStartIsNeverWrittenOver) {
    const Json earlier = Json::array({reliabilityCreate("q-1")});
    prefs.values()[QStringLiteral("qm.outbox")] = QString::fromStdString(earlier.dump());
    prefs.setFailingReads(true);
    offline().setUserId(std::nullopt);  // nothing is sent meanwhile
    awaitTask(offline().init());
    EXPECT_TRUE(offline().storeTrouble());

    cutOff();
    EXPECT_ANY_THROW(awaitTask(offline().enqueue(reliabilityCreate("q-2"))));
    EXPECT_EQ(Json::parse(prefs.values()[QStringLiteral("qm.outbox")].toStdString()), earlier) << "written over";

    // Readable again: the earlier entries go first, the new one after them, and both are sent.
    prefs.setFailingReads(false);
    awaitTask(offline().enqueue(reliabilityCreate("q-3")));
    EXPECT_FALSE(offline().storeTrouble());
    const Json stored = storedOutbox();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0]["quote"], idFor("q-1"));
    EXPECT_EQ(stored[1]["quote"], idFor("q-2"));
    EXPECT_EQ(stored[2]["quote"], idFor("q-3"));
    reconnect();
    ASSERT_TRUE(release());
    EXPECT_EQ(backend.tables().rows("quotes").size(), 3u);
}

// --- no log line quotes what it read ------------------------------------------------------------

struct QuietLogCase {
    const char *name;
    std::function<void(ReliabilityTest &)> act;
};

void PrintTo(const QuietLogCase &c, std::ostream *out) { *out << c.name; }

class QuietLogs : public ReliabilityTest, public ::testing::WithParamInterface<QuietLogCase> {
public:
    using ReliabilityTest::startWith;
    using ReliabilityTest::prefs;
    using ReliabilityTest::backend;
};

constexpr const char *kSecret = "SECRET-7f3a";

TEST_P(QuietLogs, NameTheKindOfFailureButNotWhatWasRead) {
    MessageLog log;
    GetParam().act(*this);
    ASSERT_FALSE(log.messages().isEmpty()) << "nothing was logged";
    for (const QString &message : log.messages()) {
        EXPECT_FALSE(message.contains(QLatin1String(kSecret))) << message.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reliability, QuietLogs,
    ::testing::Values(
        QuietLogCase{"damaged_stored_session",
                     [](ReliabilityTest &t) {
                         auto &self = static_cast<QuietLogs &>(t);
                         // A character the parser stops at inside the token: its message quotes
                         // the token up to there.
                         self.prefs.values()[QStringLiteral("qm.auth.session")] =
                             QStringLiteral(R"({"access_token":"a","refresh_token":")") + QLatin1String(kSecret) +
                             QStringLiteral("\n\",\"expires_in\":3600}");
                         AuthClient client;
                         awaitTask(client.initialize());
                     }},
        QuietLogCase{"refused_value",
                     [](ReliabilityTest &t) {
                         auto &self = static_cast<QuietLogs &>(t);
                         self.backend.fault("POST", "/rest/v1/rpc/create_quote_with_id",
                                            Fault::respond(400, {{"code", "22P02"},
                                                                 {"message", std::string("invalid input syntax for type uuid: \"") + kSecret + "\""}},
                                                           1));
                         self.startWith({reliabilityCreate("q-1")});
                         EXPECT_TRUE(waitUntil([] { return Offline::instance().outbox().empty(); }, 5000));
                     }},
        QuietLogCase{"unreadable_stored_outbox",
                     [](ReliabilityTest &t) {
                         auto &self = static_cast<QuietLogs &>(t);
                         self.prefs.values()[QStringLiteral("qm.outbox")] = QStringLiteral("[{\"op\":\"") + QLatin1String(kSecret);
                         awaitTask(Offline::instance().init());
                     }}),
    [](const ::testing::TestParamInfo<QuietLogCase> &info) { return std::string(info.param.name); });

// --- an insert repeated after its answer was lost is stored once -------------------------------

TEST_F(ReliabilityTest, ACustomerWhoseAnswerWasLostIsStoredOnce) {
    backend.fault("POST", "/rest/v1/customers", Fault::lose(1));
    const Customer saved = awaitTask(repo.saveCustomer({{"name", "Ana"}, {"phone", "069 000"}}));
    EXPECT_EQ(saved.name, "Ana");
    const std::vector<Json> rows = backend.tables().rows("customers");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["id"], saved.id);
    EXPECT_EQ(rows[0]["company_id"], cid);
}

TEST_F(ReliabilityTest, ASaveRepeatedByTheUserWithTheSameIdIsStoredOnce) {
    // Every answer is lost: the user sees an error and saves again, with the id of the first try.
    backend.fault("POST", "/rest/v1/customers", Fault::lose());
    const QString id = Repo::newId();
    EXPECT_ANY_THROW(awaitTask(repo.saveCustomer({{"id", id.toStdString()}, {"name", "Ana"}})));
    backend.server().clearFaults();
    const Customer saved = awaitTask(repo.saveCustomer({{"id", id.toStdString()}, {"name", "Ana"}}));
    EXPECT_EQ(saved.id, id.toStdString());
    EXPECT_EQ(backend.tables().rows("customers").size(), 1u);
}

TEST_F(ReliabilityTest, AnIdOfAnotherCompanysRowIsNoEarlierSave) {
    addCompany(qidFor("c-2"));
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", idFor("c-2")}, {"name", "Besa"}});
    EXPECT_ANY_THROW(awaitTask(repo.saveCustomer({{"id", idFor("k-1")}, {"name", "Ana"}})));
    ASSERT_EQ(backend.tables().rows("customers").size(), 1u);
    EXPECT_EQ(backend.tables().rows("customers")[0]["name"], "Besa");
}

} // namespace
} // namespace tesmaro::test
