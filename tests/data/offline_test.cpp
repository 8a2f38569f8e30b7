// The offline layer against the local backend: reads with their local fallback, the cache, the
// outbox with its replay, and how failures are told apart.
#include "data/backend/backend_error.h"
#include "data/offline.h"
#include "data/platform/channel_error.h"
#include "tests/support/backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/message_log.h"
#include "server/local/quote_procedures.h"

#include <QSignalSpy>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace std::chrono_literals;

namespace tesmaro::test {
namespace {

// Outbox entries as the repository queues them, for company c-1; quotes and positions named as
// in the tests ("q-1", "i-2") stand for their uuids.
Json createQuote(const std::string &quote, const Json &title = nullptr) {
    // The title is null by default and the customer is null here, and both go out as null values
    // when replayed. There is no "user" key: the layer adds it on enqueue, so a test comparing
    // with a queued entry has to add it too.
    return {{"op", "create_quote"}, {"quote", idFor(quote)}, {"company", idFor("c-1")}, {"customer", nullptr}, {"title", title}};
}

Json updateQuote(const std::string &quote, const Json &values) {
    // The values become the body of a PATCH. If they contain "updated_at", the replay adds a
    // filter on that time to the request line; without it the line filters by id alone.
    return {{"op", "update_quote"}, {"quote", idFor(quote)}, {"values", values}};
}

// A position row of quote `quote` as the backend keeps it.
Json positionRow(const std::string &quote, const std::string &item, double price, int qty = 1) {
    // Every row gets the position "P1", whatever its item, so tests that need a certain order or
    // numbering cannot take it from here.
    return {{"id", idFor(item)}, {"quote_id", idFor(quote)}, {"company_id", idFor("c-1")}, {"name", "Dritare"},
            {"qty", qty},        {"unit_price", price},      {"position", "P1"}};
}

// The cost row takes half the price as its unit cost, so a price of 80 gives 40. Without cost the
// key is still present but null, which the replay passes on as a null p_cost.
Json upsertItem(const std::string &quote, const std::string &item, double price, bool withCost = true) {
    return {{"op", "upsert_item"},
            {"quote", idFor(quote)},
            {"row", positionRow(quote, item, price)},
            {"cost", withCost ? Json{{"item_id", idFor(item)}, {"company_id", idFor("c-1")}, {"unit_cost", price / 2}, {"bom", Json::array()}}
                              : Json()}};
}

Json itemValues(const std::string &quote, const std::string &item, const Json &values) {
    return {{"op", "item_values"}, {"quote", idFor(quote)}, {"item", idFor(item)}, {"values", values}};
}

Json deleteItem(const std::string &quote, const std::string &item) {
    return {{"op", "delete_item"}, {"quote", idFor(quote)}, {"item", idFor(item)}};
}

// An entry as an earlier version queued it, with the renumbering of the positions its user saw
// (named by their test names too), which the backend now does itself.
Json deleteItem(const std::string &quote, const std::string &item, Json renumber) {
    // The list is taken by value, so the names can be replaced by ids in place without touching
    // the caller's JSON.
    for (Json &each : renumber) each["id"] = idFor(each["id"].get<std::string>());
    Json entry = deleteItem(quote, item);
    entry["renumber"] = renumber;
    return entry;
}

// The replays run as the owner of company c-1; the offline layer files entries under the user it
// is given ("u-1" unless a test names another), whoever the backend's client is signed in as.
class OfflineTest : public BackendTest {
protected:
    // The company has to exist before the owner becomes its member. The offline layer is one
    // instance shared by the tests of a process, so it is reset here as well as in TearDown, and
    // gets its short waits before a test can start a request.
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        addMember(qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
        offline().reset();
        offline().setTimings(kOfflineTestTimings);
    }

    // Long enough for any loopback request on a busy machine; tests that need a time-out make
    // their request hang or shorten the wait themselves. The waits after a failure are short.
    static constexpr Offline::Timings kOfflineTestTimings{.read = 500ms,
                                                         .replay = 500ms,
                                                         .period = 1h,
                                                         .retryFirst = 20ms,
                                                         .retryMost = 100ms,
                                                         .statementLimit = 150ms};

    // Changes the three waits a test usually cares about and keeps the retry waits and the
    // statement limit of kOfflineTestTimings. All three arguments have the same type, so swapping
    // them compiles: the order is read, replay, period.
    [[nodiscard]] static Offline::Timings withWaits(std::chrono::milliseconds read, std::chrono::milliseconds replay,
                                                    std::chrono::milliseconds period) {
        Offline::Timings timings = kOfflineTestTimings;
        timings.read = read;
        timings.replay = replay;
        timings.period = period;
        return timings;
    }

    // The order matters: faults go first so that a run still under way is not held up by them,
    // then the run is waited for while the backend and the preferences still exist, and the layer
    // is reset before the base class takes its part down.
    void TearDown() override {
        backend.server().clearFaults();
        waitUntil([] { return !Offline::instance().syncing(); });
        offline().reset();
        BackendTest::TearDown();
    }

    [[nodiscard]] static Offline &offline() { return Offline::instance(); }

    // Sets the user of the offline layer alone; the backend's client keeps the owner signed in by
    // SetUp. Entries loaded earlier can go out once a user is set, so the order of signIn and
    // startWith decides when a replay begins.
    void signIn(const char *user = "u-1") { offline().setUserId(QString::fromUtf8(user)); }

    // The outbox as a previous run of the program left it, loaded as at start.
    void startWith(const std::vector<Json> &entries) {
        // Writes straight to the store and so bypasses enqueue: the entries carry no user unless
        // the test gives one. When init returns with a user signed in, the replay is under way but
        // not finished, so tests must wait before they look at its results.
        prefs.values()[QStringLiteral("qm.outbox")] = QString::fromStdString(Json(entries).dump());
        runTask(offline().init());
    }

    // Returns null if the key was never written or has been removed, and an empty array once a run
    // has saved an emptied outbox. Tests that compare with Json::array() therefore also prove that
    // the save took place.
    [[nodiscard]] Json stored() {
        const auto found = prefs.values().find(QStringLiteral("qm.outbox"));
        return found == prefs.values().end() ? Json() : Json::parse(found->second.toStdString());
    }

    // Waits for the end of a run, not for its success: entries may be left. After a failure the
    // first retry is due in as little as 20 ms, so checks of the state in between should follow at
    // once.
    [[nodiscard]] bool waitIdle() {
        return waitUntil([] { return !Offline::instance().syncing(); });
    }

    [[nodiscard]] bool waitEmpty() {
        // An empty outbox alone is not enough, as the run may still be at work after its last
        // entry. Both conditions have to hold in the same look.
        return waitUntil([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); });
    }

    // The request lines, with the ids of the test's names written as those names.
    [[nodiscard]] QList<QByteArray> lines() const { return withNames(backend.requestLines()); }

    // Holds the cache and the outbox. It belongs to the test, not to the offline layer, so its
    // values outlive offline().reset(), which is how a restart of the program is imitated.
    FakePreferences prefs;
    QuoteProcedures procedures{backend};
};

// --- reads -------------------------------------------------------------------------------

QCoro::Task<Json> quotesRemote(Attempt attempt) {
    // The request is made through the attempt and not through a client of its own, which lets the
    // layer give it up when the read's time is over.
    const std::vector<Json> rows = co_await attempt.from("quotes").select("*").list();
    co_return Json(rows);
}

// Stands in for the local fallback and counts its calls, so tests can tell a read that never asked
// for the copy from one that found none. A null copy becomes nullopt, meaning that nothing is
// stored locally.
QCoro::Task<std::optional<Json>> localCopy(Json copy, int *calls) {
    ++*calls;
    co_return copy.is_null() ? std::nullopt : std::optional<Json>(copy);
}

TEST_F(OfflineTest, ReadThatTimesOutServesTheLocalCopyAndTurnsOfflineOnce) {
    // The read limit is cut to 150 ms because the hanging request never answers: the time-out is
    // what ends this read.
    offline().setTimings(withWaits(150ms, 500ms, 1h));
    backend.fault("GET", "/rest/v1/quotes", Fault::hang());
    QSignalSpy changed(&offline(), &Offline::changed);
    int localCalls = 0;
    const Json result = runTask(offline().read<Json>(quotesRemote, [&] { return localCopy("copy", &localCalls); }));
    EXPECT_EQ(result, "copy");
    EXPECT_EQ(localCalls, 1);
    EXPECT_FALSE(offline().online());
    EXPECT_EQ(changed.count(), 1);
    // The request was given up, not left open.
    EXPECT_TRUE(waitUntil([&] {
        const auto log = backend.requests();
        return log.size() == 1 && log[0].state == LoggedRequest::State::Abandoned;
    }, 2000ms));
}

TEST_F(OfflineTest, ReadRefusedForAnotherReasonRaisesAndLeavesTheFlag) {
    offline().setTimings(withWaits(150ms, 500ms, 1h));
    // A 400 is an answer from a backend that was reached, so the read must neither hide it behind
    // the local copy nor turn the layer offline.
    backend.fault("GET", "/rest/v1/quotes", Fault::respond(400, {{"code", "22P02"}, {"message", "invalid input syntax"}}));
    int localCalls = 0;
    const auto error =
        runFailure<BackendError>(offline().read<Json>(quotesRemote, [&] { return localCopy("copy", &localCalls); }));
    EXPECT_EQ(error.status(), 400);
    EXPECT_EQ(localCalls, 0);
    EXPECT_TRUE(offline().online());

    // Also while offline: the flag stays off.
    backend.server().clearFaults();
    // The two faults are used up in order: the first hangs one request and takes the layer
    // offline, the second answers the next one with a 400. The refusal must then not be taken for
    // a sign of being online again.
    backend.fault("GET", "/rest/v1/quotes", Fault::hang(1));
    backend.fault("GET", "/rest/v1/quotes", Fault::respond(400, {{"message", "bad"}}));
    runTask(offline().read<Json>(quotesRemote, [&] { return localCopy("copy", &localCalls); }));
    ASSERT_FALSE(offline().online());
    runFailure<BackendError>(offline().read<Json>(quotesRemote, [&] { return localCopy("copy", &localCalls); }));
    EXPECT_FALSE(offline().online());
}

TEST_F(OfflineTest, ReadWithoutLocalCopyRaisesTheRemoteFailureWithTheFlagOff) {
    // The closed connection is a network failure, so the local copy is asked for. As there is
    // none, the caller gets the original transport error and not an empty result.
    backend.fault("GET", "/rest/v1/quotes", Fault::close());
    int localCalls = 0;
    const auto error =
        runFailure<BackendError>(offline().read<Json>(quotesRemote, [&] { return localCopy(nullptr, &localCalls); }));
    EXPECT_TRUE(error.isTransport());
    EXPECT_EQ(localCalls, 1);
    EXPECT_FALSE(offline().online());
}

TEST_F(OfflineTest, ReadThatSucceedsWhileOfflineTurnsOnAndStartsASynchronisation) {
    signIn();
    // The fault answers one request with 503, which counts as a network failure: the entry stays
    // queued and the flag goes off, instead of the entry being set aside. That is the state the
    // read below has to lead out of.
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::respond(503, {{"message", "unavailable"}}, 1));
    runTask(offline().enqueue(createQuote("q-1")));
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(offline().online());
    ASSERT_EQ(offline().outbox().size(), 1u);

    QSignalSpy changed(&offline(), &Offline::changed);
    int localCalls = 0;
    runTask(offline().read<Json>(quotesRemote, [&] { return localCopy("copy", &localCalls); }));
    EXPECT_TRUE(offline().online());
    EXPECT_EQ(localCalls, 0);
    ASSERT_TRUE(waitEmpty());
    EXPECT_GE(changed.count(), 2);  // the flag, then the sent entry
    EXPECT_EQ(backend.tables().rows("quotes").size(), 1u);
}

// Takes 400 ms, well past the 100 ms its test allows, and then writes to the cache with its
// attempt. The flag is set after put returns, so waiting for it proves that put dropped the late
// value without throwing. The pointer must stay valid until then, long after the read itself has
// returned.
QCoro::Task<Json> slowRemote(Attempt attempt, bool *finished) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(400ms);
    co_await timer;
    co_await Offline::instance().put("quote.q-1", "remote", attempt);
    *finished = true;
    co_return Json("remote");
}

TEST_F(OfflineTest, ALateAnswerOfATimedOutReadNeverOverwritesNewerLocalData) {
    offline().setTimings(withWaits(100ms, 500ms, 1h));
    bool finished = false;
    int localCalls = 0;
    const Json result = runTask(
        offline().read<Json>([&](Attempt a) { return slowRemote(a, &finished); }, [&] { return localCopy("copy", &localCalls); }));
    EXPECT_EQ(result, "copy");
    // This put has no attempt and is therefore written unconditionally. It happens between the
    // time-out at 100 ms and the late answer at 400 ms, so a late write that got through would
    // replace it.
    runTask(offline().put("quote.q-1", "edited here"));
    ASSERT_TRUE(waitUntil([&] { return finished; }, 2000ms));
    EXPECT_EQ(runTask(offline().get("quote.q-1")), Json("edited here"));
}

// Sends its first request only after 300 ms. With a read limit of 100 ms the attempt is over by
// then, and the request must not leave the program.
QCoro::Task<Json> remoteThatAsksLate(Attempt attempt) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(300ms);
    co_await timer;
    co_return co_await quotesRemote(attempt);
}

TEST_F(OfflineTest, ATimedOutReadSendsNothingMore) {
    offline().setTimings(withWaits(100ms, 500ms, 1h));
    int localCalls = 0;
    runTask(offline().read<Json>(remoteThatAsksLate, [&] { return localCopy("copy", &localCalls); }));
    // The condition is never true, so this is a pause that keeps the event loop running. It ends
    // about 500 ms after the start of the read, past the 300 ms at which the late request would
    // have been made.
    waitUntil([] { return false; }, 400ms);
    EXPECT_TRUE(lines().isEmpty());
}

// Makes no request and so needs no attempt. The text "Connection refused" is one the layer counts
// as a network failure, so a failing call would turn the flag off and a successful one would turn
// it on.
QCoro::Task<Json> remoteRefusedLate(Attempt, std::chrono::milliseconds wait, bool fails) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(wait);
    co_await timer;
    if (fails) throw std::runtime_error("Connection refused");
    co_return Json("remote");
}

// A read still under way when the layer starts anew (the next test of a shard, a new sign-in)
// ends without turning the flag of the new start.
TEST_F(OfflineTest, AReadThatEndsAfterAResetLeavesTheFlagAsTheResetSetIt) {
    int localCalls = 0;
    // The task starts running when it is created, so the read is already under way when reset is
    // called and fails 50 ms later. Its caller still gets the local copy, but the flag stays on.
    QCoro::Task<Json> failing = offline().read<Json>([](Attempt a) { return remoteRefusedLate(a, 50ms, true); },
                                                     [&] { return localCopy("copy", &localCalls); });
    offline().reset();
    EXPECT_EQ(runTask(std::move(failing)), Json("copy"));
    EXPECT_TRUE(offline().online());

    // Fails right away, so it is over before the pending 50 ms read ends. The assertion returns
    // from the lambda only; a failure here does not stop the test itself.
    const auto goOffline = [&] {
        runTask(offline().read<Json>([](Attempt a) { return remoteRefusedLate(a, 0ms, true); },
                                     [&] { return localCopy("copy", &localCalls); }));
        ASSERT_FALSE(offline().online());
    };
    // The opposite case. The read starts while offline, so its answer would normally turn the flag
    // on. After the reset the layer is taken offline again, and the answer from before the reset
    // still reaches its caller but must leave the flag off.
    goOffline();
    QCoro::Task<Json> answered = offline().read<Json>([](Attempt a) { return remoteRefusedLate(a, 50ms, false); },
                                                      [&] { return localCopy("copy", &localCalls); });
    offline().reset();
    goOffline();
    EXPECT_EQ(runTask(std::move(answered)), Json("remote"));
    EXPECT_FALSE(offline().online());
}

// --- cache ---------------------------------------------------------------------------------

TEST_F(OfflineTest, CacheKeepsJsonUnderItsPrefix) {
    // Pins the stored form, prefix and compact JSON, since values written by one start of the
    // program are read by the next. A missing key gives nullopt, which differs from a stored null.
    runTask(offline().put("quote.q-1", {{"id", "q-1"}, {"total", 12.5}}));
    EXPECT_EQ(prefs.values()[QStringLiteral("qm.c.quote.q-1")], QStringLiteral(R"({"id":"q-1","total":12.5})"));
    EXPECT_EQ(runTask(offline().get("quote.q-1")), Json({{"id", "q-1"}, {"total", 12.5}}));
    EXPECT_EQ(runTask(offline().get("quote.q-2")), std::nullopt);
}

TEST_F(OfflineTest, CacheWriteFailuresAreIgnoredAndUnreadableValuesRaise) {
    // The two directions differ on purpose in what they report: a failed write costs no more than
    // a cached copy and is swallowed, while a stored value that does not parse raises FormatError
    // rather than passing for a missing one.
    prefs.setFailingWrites(true);
    EXPECT_NO_THROW(runTask(offline().put("quote.q-1", "x")));
    prefs.setFailingWrites(false);
    prefs.values()[QStringLiteral("qm.c.quote.q-1")] = QStringLiteral("{not json");
    EXPECT_THROW(runTask(offline().get("quote.q-1")), FormatError);
}

// --- failures told apart --------------------------------------------------------------------

struct OfflineErrorCase {
    const char *name;
    std::exception_ptr error;
    bool network;
};

// GoogleTest calls this to print the parameter in its messages; otherwise it would print the raw
// bytes of the struct.
void PrintTo(const OfflineErrorCase &c, std::ostream *out) { *out << c.name; }

class NetworkErrors : public ::testing::TestWithParam<OfflineErrorCase> {};

TEST_P(NetworkErrors, AreToldFromRefusals) {
    EXPECT_EQ(Offline::isNetworkError(GetParam().error), GetParam().network);
}

// The exception is stored with its static type E. Pass the concrete type, never a reference to a
// base class, or the part that tells the errors apart is sliced off.
template <typename E>
std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

// The code is empty by default, so that cases such as 408 or 503 show the status alone deciding.
BackendError refusal(int status, const char *code = "", const char *message = "refused") {
    return BackendError::refusal(status, QString::fromUtf8(code), QString::fromUtf8(message));
}

// The borders of the rule: 502, 503 and 504 are worth another try but 500 is not; a 401 counts
// only when the token has expired, told by code or by message; phrases match anywhere in the text
// but with exact case, so "Connection closed" counts and "connection closed" does not. A failure
// of the local store is never a network failure.
INSTANTIATE_TEST_SUITE_P(
    Offline, NetworkErrors,
    ::testing::Values(
        OfflineErrorCase{"timeout", error(BackendError::timeout(12000ms)), true},
        OfflineErrorCase{"transport", error(BackendError::transport("Transport failure: SSL handshake failed")), true},
        OfflineErrorCase{"closed_anywhere_in_the_text", error(std::runtime_error("socket: Connection closed by peer")), true},
        OfflineErrorCase{"host_lookup", error(std::runtime_error("Failed host lookup: 'x'")), true},
        OfflineErrorCase{"xmlhttprequest", error(std::runtime_error("XMLHttpRequest error.")), true},
        OfflineErrorCase{"failed_to_fetch", error(std::runtime_error("TypeError: Failed to fetch")), true},
        OfflineErrorCase{"unreachable", error(std::runtime_error("Network is unreachable")), true},
        OfflineErrorCase{"refused", error(std::runtime_error("Connection refused")), true},
        OfflineErrorCase{"phrases_are_case_sensitive", error(std::runtime_error("connection closed")), false},
        OfflineErrorCase{"duplicate_key", error(refusal(409, "23505", "duplicate key value violates unique constraint")), false},
        OfflineErrorCase{"bad_request", error(refusal(400, "22P02")), false},
        OfflineErrorCase{"forbidden", error(refusal(403, "42501", "permission denied")), false},
        OfflineErrorCase{"server_error", error(refusal(500, "XX000")), false},
        OfflineErrorCase{"request_timeout_408", error(refusal(408)), true},
        OfflineErrorCase{"rate_limit_429", error(refusal(429)), true},
        OfflineErrorCase{"bad_gateway_502", error(refusal(502)), true},
        OfflineErrorCase{"unavailable_503", error(refusal(503)), true},
        OfflineErrorCase{"gateway_timeout_504", error(refusal(504)), true},
        OfflineErrorCase{"expired_token", error(refusal(401, "PGRST301", "JWT expired")), true},
        OfflineErrorCase{"expired_token_by_message", error(refusal(401, "", "JWT expired")), true},
        OfflineErrorCase{"wrong_api_key", error(refusal(401, "", "Invalid API key")), false},
        OfflineErrorCase{"store_failure", error(ChannelError("preferences", ChannelError::Kind::Failed, "disk I/O error")), false},
        OfflineErrorCase{"not_an_exception", error(42), false}),
    [](const ::testing::TestParamInfo<OfflineErrorCase> &info) { return std::string(info.param.name); });

// --- outbox --------------------------------------------------------------------------------

TEST_F(OfflineTest, EnqueueStoresTheEntryUnderTheUserAndTellsTheListeners) {
    signIn();
    // With the backend refusing, the entry cannot be sent and stays where the checks below can see
    // it, in memory and in the store.
    backend.refuse();
    QSignalSpy changed(&offline(), &Offline::changed);
    runTask(offline().enqueue(createQuote("q-1", "Shtëpia")));
    ASSERT_TRUE(waitIdle());
    EXPECT_GE(changed.count(), 1);
    Json expected = createQuote("q-1", "Shtëpia");
    expected["user"] = "u-1";
    EXPECT_EQ(stored(), Json::array({expected}));
    EXPECT_EQ(offline().outbox(), std::vector<Json>{expected});
    EXPECT_TRUE(offline().hasPending(qidFor("q-1")));
    EXPECT_FALSE(offline().hasPending(qidFor("q-2")));
}

TEST_F(OfflineTest, SyncWithAnEmptyOutboxDoesNothingAlsoWhileOffline) {
    offline().setTimings(withWaits(150ms, 500ms, 1h));
    signIn();
    backend.fault("GET", "/rest/v1/quotes", Fault::hang(1));
    int localCalls = 0;
    runTask(offline().read<Json>(quotesRemote, [&] { return localCopy("copy", &localCalls); }));
    ASSERT_FALSE(offline().online());
    // Drops the hanging read from the log, so an empty log afterwards speaks for sync alone. A
    // user is signed in, so it is the empty outbox that keeps sync from sending.
    backend.clearRequests();
    QSignalSpy changed(&offline(), &Offline::changed);
    runTask(offline().sync());
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_FALSE(offline().online());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(OfflineTest, CreationIsReplayedBeforeTheUpdateOfTheSameQuote) {
    signIn();
    // One hanging PATCH splits the replay in two: the creation succeeds and is taken out of the
    // stored outbox before the update fails. Were the outbox saved only at the end of a run, the
    // creation would be sent twice.
    backend.fault("PATCH", "/rest/v1/quotes", Fault::hang(1));
    startWith({createQuote("q-1"), updateQuote("q-1", {{"title", "Banesa"}, {"updated_at", "2025-03-01T10:00:00Z"}})});
    ASSERT_TRUE(waitIdle());
    // The update hung and timed out: the creation is done, only the update is left.
    EXPECT_EQ(stored(), Json::array({updateQuote("q-1", {{"title", "Banesa"}, {"updated_at", "2025-03-01T10:00:00Z"}})}));
    // The update applies only over a row no later edit has written.
    EXPECT_EQ(lines(), QList<QByteArray>({"POST /rest/v1/rpc/create_quote_with_id",
                                          "PATCH /rest/v1/quotes?id=eq.q-1&or=%28updated_at.is.null%2Cupdated_at.lte.%222025-03-01T10%3A00%3A00Z%22%29&select=id"}));
    EXPECT_FALSE(offline().online());

    // Nothing in the test starts the second run; the layer's own retry does. After a time-out the
    // statement limit, 150 ms here, also holds back the next send, so a long one would make this
    // wait fail.
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(stored(), Json::array());
    EXPECT_TRUE(offline().online());
    EXPECT_EQ(backend.tables().rows("quotes").at(0)["title"], "Banesa");
}

TEST_F(OfflineTest, ARefusedEntryIsSetAsideWithTheLaterEditsOfItsQuoteAndTheNextQuoteFollows) {
    MessageLog log;
    signIn();
    // Code 23503 with a 409 is a refusal that a retry would not cure, so the entry must leave the
    // queue. The fault serves one request, which lets the creation of q-2 through.
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id",
                  Fault::respond(409, {{"code", "23503"}, {"message", "insert or update violates foreign key constraint \"quotes_customer_id_fkey\""}}, 1));
    const Json update = updateQuote("q-1", {{"title", "Banesa"}});
    // The update of q-1 is queued behind the creation of q-2, which shows that later edits are
    // gathered by quote and not by being next in line. Sent on its own, it would address a quote
    // that was never created.
    startWith({createQuote("q-1"), createQuote("q-2"), update});
    ASSERT_TRUE(waitEmpty());
    // The log names the kind of refusal, not the backend's message.
    EXPECT_EQ(log.startingWith("OFFLINE set aside "), QStringList({"OFFLINE set aside create_quote: HTTP 409 23503"}));
    ASSERT_EQ(backend.tables().rows("quotes").size(), 1u);
    EXPECT_EQ(backend.tables().rows("quotes")[0]["id"], idFor("q-2"));
    EXPECT_EQ(stored(), Json::array());

    const std::vector<Json> aside = offline().setAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0]["entries"], Json::array({createQuote("q-1"), update}));
    EXPECT_EQ(aside[0]["refusal"]["status"], 409);
    EXPECT_EQ(aside[0]["refusal"]["code"], "23503");
    // Counts entries, not records: the one record set aside holds the creation and the update,
    // hence 2.
    EXPECT_EQ(offline().unsavedCount(), 2u);
    // Stored under a key of its own, the same as in memory.
    QStringList keys;
    for (const auto &[key, value] : prefs.values()) {
        if (key.startsWith("qm.outbox.refused.")) {
            keys << key;
            Json stored = Json::parse(value.toStdString());
            // The stored value does not contain its own key, while the record in memory does, so
            // the key is added before the two are compared.
            stored["key"] = key.toStdString();
            EXPECT_EQ(stored, aside[0]);
        }
    }
    EXPECT_EQ(keys.size(), 1);

    // Acknowledged, it stays stored and is no longer counted.
    runTask(offline().acknowledgeUnsaved());
    EXPECT_EQ(offline().unsavedCount(), 0u);
    EXPECT_EQ(Json::parse(prefs.values()[keys[0]].toStdString())["seen"], true);
}

TEST_F(OfflineTest, AnEntryOfUnknownOpIsSetAsideWithoutARequest) {
    signIn();
    // The unknown entry names its quote by the plain text "q-1", while createQuote uses the uuid
    // for that name. To the layer these are different quotes, so the creation is not set aside
    // along with the entry before it.
    startWith({{{"op", "archive_quote"}, {"quote", "q-1"}}, createQuote("q-1")});
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(lines(), QList<QByteArray>({"POST /rest/v1/rpc/create_quote_with_id"}));
    EXPECT_EQ(stored(), Json::array());
    ASSERT_EQ(offline().setAside().size(), 1u);
    EXPECT_EQ(offline().setAside()[0]["entries"].size(), 1u);
    // No request was made, so this code comes from the layer itself and not from an answer of the
    // backend.
    EXPECT_EQ(offline().setAside()[0]["refusal"]["code"], "malformed_entry");
}

TEST_F(OfflineTest, AnEntryQueuedDuringARunIsSentByTheSameRun) {
    signIn();
    offline().setTimings(withWaits(500ms, 2s, 1h));
    // The delay holds the first request for 200 ms, so the enqueue below falls into the running
    // replay. The replay limit of 2 s is far above that and cannot end the request first.
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::delay(200, 1));
    startWith({createQuote("q-1")});
    ASSERT_TRUE(offline().syncing());
    runTask(offline().enqueue(updateQuote("q-1", {{"title", "Zyra"}})));
    ASSERT_EQ(offline().outbox().size(), 2u);
    // Nothing else starts a run (the timer waits an hour), so the run under way sends both.
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(lines(), QList<QByteArray>({"POST /rest/v1/rpc/create_quote_with_id", "PATCH /rest/v1/quotes?id=eq.q-1&select=id"}));
}

TEST_F(OfflineTest, ASecondTriggerDuringARunReturnsAtOnce) {
    signIn();
    offline().setTimings(withWaits(500ms, 2s, 1h));
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::delay(200, 1));
    startWith({createQuote("q-1")});
    ASSERT_TRUE(offline().syncing());
    // The task must be ready as soon as the call returns: sync does not wait for the run in
    // progress. The single request at the end shows that it did not start a second run either.
    QCoro::Task<> second = offline().sync();
    EXPECT_TRUE(second.isReady());
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(lines(), QList<QByteArray>({"POST /rest/v1/rpc/create_quote_with_id"}));
}

TEST_F(OfflineTest, HasPendingLooksAtTheQuoteOfEveryEntry) {
    // No user is signed in, so nothing is sent and both entries stay for the checks. The last
    // check uses the id of an item: an entry counts for its quote, not for the position it
    // changes.
    startWith({createQuote("q-1"), itemValues("q-3", "i-1", {{"name", "Derë"}})});
    EXPECT_TRUE(offline().hasPending(qidFor("q-1")));
    EXPECT_TRUE(offline().hasPending(qidFor("q-3")));
    EXPECT_FALSE(offline().hasPending(qidFor("i-1")));
}

// The replay table: which requests each entry makes, in order.
struct ReplayCase {
    const char *name;
    Json entry;
    std::vector<const char *> lines;
};

void PrintTo(const ReplayCase &c, std::ostream *out) { *out << c.name; }

// Mixes in WithParamInterface because OfflineTest is already a GoogleTest fixture; TestWithParam
// would bring in a second Test base.
class Replay : public OfflineTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(Replay, SendsTheRequestsOfItsOp) {
    const ReplayCase &c = GetParam();
    // The rows are put into the tables directly, so they add nothing to the request log that is
    // compared below.
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", idFor("c-1")}, {"total", 0}});
    backend.tables().insert("quote_items", Json::array({positionRow("q-1", "i-1", 100, 2), positionRow("q-1", "i-2", 50),
                                                        positionRow("q-1", "i-3", 30)}));
    signIn();
    startWith({c.entry});
    // If the outbox does not empty, the message shows the requests made and the entries left,
    // which tells a refused entry from one that is still being retried.
    ASSERT_TRUE(waitEmpty()) << lines().join('\n').toStdString() << Json(offline().outbox()).dump();
    QList<QByteArray> expected;
    for (const char *line : c.lines) expected << line;
    EXPECT_EQ(lines(), expected);
    EXPECT_TRUE(offline().online());
}

// Each entry is a single request. Changed item values go through the same procedure as a whole
// position, with or without a cost, and an entry that still carries a renumbering makes the same
// one request as a plain deletion.
INSTANTIATE_TEST_SUITE_P(
    Offline, Replay,
    ::testing::Values(
        ReplayCase{"create_quote", createQuote("q-9"), {"POST /rest/v1/rpc/create_quote_with_id"}},
        ReplayCase{"update_quote", updateQuote("q-1", {{"notes", "Kati 2"}}), {"PATCH /rest/v1/quotes?id=eq.q-1&select=id"}},
        ReplayCase{"upsert_item", upsertItem("q-1", "i-4", 80), {"POST /rest/v1/rpc/save_quote_item"}},
        ReplayCase{"upsert_item_without_cost", upsertItem("q-1", "i-4", 80, false), {"POST /rest/v1/rpc/save_quote_item"}},
        ReplayCase{"item_values",
                   itemValues("q-1", "i-2", {{"unit_price", 60}}),
                   {"POST /rest/v1/rpc/save_quote_item"}},
        ReplayCase{"delete_item", deleteItem("q-1", "i-1"), {"POST /rest/v1/rpc/delete_quote_item"}},
        ReplayCase{"delete_item_with_an_earlier_renumbering",
                   deleteItem("q-1", "i-1", Json::array({{{"id", "i-2"}, {"position", "P1"}, {"sort", 0}},
                                                         {{"id", "i-3"}, {"position", "P2"}, {"sort", 1}}})),
                   {"POST /rest/v1/rpc/delete_quote_item"}}),
    [](const ::testing::TestParamInfo<ReplayCase> &info) { return std::string(info.param.name); });

TEST_F(OfflineTest, ReplayedRequestsCarryTheEntrysValues) {
    signIn();
    // The second position is added and deleted again, so the quote ends with i-2 at 50 alone, and
    // the total below shows whether the deletion was counted. Leaving the cost out of one upsert
    // covers the null p_cost as well.
    startWith({createQuote("q-1", "Banesa"), upsertItem("q-1", "i-2", 50, false), upsertItem("q-1", "i-1", 80),
               deleteItem("q-1", "i-1")});
    ASSERT_TRUE(waitEmpty());
    const auto log = backend.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].request.json(), Json({{"p_id", idFor("q-1")}, {"p_company", idFor("c-1")}, {"p_customer", nullptr}, {"p_title", "Banesa"}}));
    EXPECT_EQ(log[1].request.json(),
              Json({{"p_quote", idFor("q-1")}, {"p_item", upsertItem("q-1", "i-2", 50, false)["row"]}, {"p_cost", nullptr}}));
    EXPECT_EQ(log[2].request.json(), Json({{"p_quote", idFor("q-1")},
                                           {"p_item", upsertItem("q-1", "i-1", 80)["row"]},
                                           {"p_cost", upsertItem("q-1", "i-1", 80)["cost"]}}));
    EXPECT_EQ(log[3].request.json(), Json({{"p_quote", idFor("q-1")}, {"p_item", idFor("i-1")}}));
    EXPECT_EQ(backend.tables().rows("quotes").at(0)["total"], 59);  // 50 and the company's 18 % VAT
    EXPECT_EQ(backend.tables().rows("quote_items").size(), 1u);
    // Two saved positions and one deletion each recalculate the quote once; the creation does not.
    EXPECT_EQ(procedures.recalcs(), 3);
}

// A change of discount and VAT rate queued offline is one request when it is replayed, and leaves
// the quote's amounts as the backend computes them from its positions.
TEST_F(OfflineTest, AReplayedDiscountAndVatChangeLeavesTheQuotesAmountsRight) {
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", idFor("c-1")}, {"vat_rate", 18}});
    backend.tables().insert("quote_items", Json::array({positionRow("q-1", "i-1", 100, 2), positionRow("q-1", "i-2", 50)}));
    signIn();
    // The quote starts with a VAT rate of 18, so the amounts below come out right only if both new
    // values are used.
    startWith({updateQuote("q-1", {{"discount_pct", 50}, {"vat_rate", 20}})});
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(lines(), QList<QByteArray>({"PATCH /rest/v1/quotes?id=eq.q-1&select=id"}));
    const Json quote = backend.tables().rows("quotes").at(0);
    // The positions give 2 x 100 + 50 = 250. Half of that is the discount, 125, and 20 % VAT on
    // the remaining 125 is 25, which makes 150. With the old rate of 18 the VAT would be 22.5.
    EXPECT_EQ(quote["subtotal"], 250);
    EXPECT_EQ(quote["discount"], 125);
    EXPECT_EQ(quote["vat"], 25);
    EXPECT_EQ(quote["total"], 150);
    // The PATCH works out the amounts as part of the change, so no position procedure has to run a
    // recalculation after it.
    EXPECT_EQ(procedures.recalcs(), 0);
}

// --- start-up and the timer -----------------------------------------------------------------

TEST_F(OfflineTest, InitLoadsTheStoredOutboxAndSendsItAtOnce) {
    signIn();
    startWith({createQuote("q-1")});
    // Still queued although the run has begun: an entry leaves the outbox after the backend has
    // answered, and init does not wait for that.
    EXPECT_EQ(offline().outbox().size(), 1u);
    EXPECT_TRUE(offline().syncing());
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(backend.tables().rows("quotes").size(), 1u);
}

TEST_F(OfflineTest, InitWithoutAStoredOutboxStartsEmpty) {
    runTask(offline().init());
    EXPECT_TRUE(offline().outbox().empty());
    EXPECT_TRUE(lines().isEmpty());
}

TEST_F(OfflineTest, PendingEditsSurviveARestart) {
    signIn();
    backend.refuse();
    runTask(offline().enqueue(createQuote("q-1")));
    runTask(offline().enqueue(updateQuote("q-1", {{"title", "Banesa"}})));
    ASSERT_TRUE(waitIdle());

    // The run has to be over before this, which the waitIdle above ensures. The backend must be
    // back and the user signed in before init, because init starts the replay and the entries were
    // filed under "u-1".
    offline().reset();  // a new start of the program
    ASSERT_TRUE(backend.resume());
    offline().setTimings(withWaits(500ms, 500ms, 1h));
    signIn();
    runTask(offline().init());
    ASSERT_TRUE(waitEmpty());
    ASSERT_EQ(backend.tables().rows("quotes").size(), 1u);
    EXPECT_EQ(backend.tables().rows("quotes")[0]["title"], "Banesa");
}

TEST_F(OfflineTest, TheTimerSendsWhatAFailedRunLeft) {
    signIn();
    offline().setTimings(withWaits(500ms, 500ms, 100ms));
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::respond(503, {{"message", "unavailable"}}, 1));
    startWith({createQuote("q-1")});
    // No enqueue, no read, no call of sync: only the timer tries again.
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(backend.tables().rows("quotes").size(), 1u);
    // The failed request and the one repeated after it; more would mean that the entry was sent
    // again after it had succeeded.
    EXPECT_EQ(lines().size(), 2);
}

// A stored outbox that is not a JSON list of objects.
class UnreadableOutbox : public OfflineTest, public ::testing::WithParamInterface<const char *> {};

// The text is moved, not lost: it is kept unchanged under a key of its own and the outbox key is
// removed, so the next start does not stumble over it again.
TEST_P(UnreadableOutbox, IsSetAsideAndTheOutboxStartsEmpty) {
    const QString text = QString::fromUtf8(GetParam());
    prefs.values()[QStringLiteral("qm.outbox")] = text;
    signIn();
    EXPECT_NO_THROW(runTask(offline().init()));
    EXPECT_TRUE(offline().outbox().empty());
    EXPECT_EQ(prefs.values().count(QStringLiteral("qm.outbox")), 0u);
    QStringList aside;
    for (const auto &[key, value] : prefs.values()) {
        if (key.startsWith(QStringLiteral("qm.outbox.unreadable."))) aside << value;
    }
    EXPECT_EQ(aside, QStringList({text}));

    // The program goes on: a new edit is queued and sent.
    runTask(offline().enqueue(createQuote("q-1")));
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(backend.tables().rows("quotes").size(), 1u);
}

// Covers cut-off JSON, a single object instead of a list, a list of numbers, a list with one entry
// that is no object, and plain text. In the fourth case the whole text is set aside, the valid
// entry included.
INSTANTIATE_TEST_SUITE_P(Offline, UnreadableOutbox,
                         ::testing::Values("[{\"op\":\"create_quote\"", "{\"op\":\"create_quote\"}", "[1, 2]",
                                           "[{\"op\":\"create_quote\",\"quote\":\"q-1\"}, \"x\"]", "garbage"));

// --- renewed tokens, users and failures to save ---------------------------------------------

QCoro::Task<> countRefresh(int *calls) {
    ++*calls;
    co_return;
}

TEST_F(OfflineTest, AnExpiredTokenKeepsTheEntryAndIsRenewedBeforeTheNextRun) {
    MessageLog log;
    signIn();
    int refreshes = 0;
    offline().setTokenRefresher([&refreshes] { return countRefresh(&refreshes); });
    // An expired token counts as a network failure: the entry stays queued and the flag goes off,
    // and nothing is set aside. The refresher is not called in the failed run itself but at the
    // start of the next one.
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id",
                  Fault::respond(401, {{"code", "PGRST301"}, {"message", "JWT expired"}}, 1));
    startWith({createQuote("q-1")});
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(offline().outbox().size(), 1u);
    EXPECT_FALSE(offline().online());
    EXPECT_EQ(refreshes, 0);

    // The next run, after a short wait, renews the token first.
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(offline().setAside().empty());

    // Renewed once: later runs do not renew again.
    runTask(offline().enqueue(createQuote("q-2")));
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(OfflineTest, NothingIsSentWhileSignedOut) {
    // Loaded without a user, so the entry stays queued, and an explicit sync sends nothing either.
    startWith({createQuote("q-1")});
    runTask(offline().sync());
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(offline().outbox().size(), 1u);

    signIn();  // an entry without a user goes out under whoever signs in
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(backend.tables().rows("quotes").size(), 1u);
}

// Every entry is one request now (a quote's change brings its amounts with it): the one under way
// when the user signs out is done, and nothing after it goes out.
TEST_F(OfflineTest, SigningOutDuringAReplayStopsTheRunBeforeItsNextRequest) {
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", idFor("c-1")}});
    signIn();
    offline().setTimings(withWaits(500ms, 2s, 1h));
    // The delay keeps the first PATCH open for 200 ms, so the sign-out below happens while it is
    // under way and before the second entry has its turn.
    backend.fault("PATCH", "/rest/v1/quotes", Fault::delay(200, 1));
    startWith({updateQuote("q-1", {{"title", "Dera"}}), updateQuote("q-1", {{"notes", "Kati 2"}})});
    ASSERT_TRUE(offline().syncing());
    offline().setUserId(std::nullopt);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lines(), QList<QByteArray>({"PATCH /rest/v1/quotes?id=eq.q-1&select=id"}));
    ASSERT_EQ(offline().outbox().size(), 1u);
    // The answered entry is removed, in memory and in the store, even though its user has signed
    // out meanwhile. Otherwise it would be sent again at the next sign-in.
    EXPECT_EQ(offline().outbox()[0]["values"], Json({{"notes", "Kati 2"}}));
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(OfflineTest, AFailedSaveIsRaisedAndStillEndsTheRun) {
    signIn();
    backend.refuse();
    // Two failures at once: the entry can be neither sent nor saved. The caller is told of the
    // failed save, yet the entry stays in memory and the run comes to its end.
    prefs.setFailingWrites(true);
    EXPECT_THROW(runTask(offline().enqueue(createQuote("q-1"))), ChannelError);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(offline().outbox().size(), 1u);  // queued in memory all the same

    EXPECT_TRUE(offline().storeTrouble());

    ASSERT_TRUE(backend.resume());
    // The next run sends the entry; saving the shorter outbox fails and is raised to whoever
    // started the run (here the retry timer, which logs it).
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(backend.tables().rows("quotes").size(), 1u);
    EXPECT_TRUE(offline().storeTrouble());

    prefs.setFailingWrites(false);
    // The first save that succeeds clears the trouble, and as the whole outbox is written each
    // time, it also replaces the outdated stored state.
    runTask(offline().enqueue(createQuote("q-2")));
    EXPECT_FALSE(offline().storeTrouble());
    ASSERT_TRUE(waitEmpty());
    EXPECT_EQ(stored(), Json::array());
    EXPECT_EQ(backend.tables().rows("quotes").size(), 2u);
}

TEST_F(OfflineTest, ATimedOutReplayIsAbortedBeforeItsNextRequest) {
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", idFor("c-1")}});
    Offline::Timings timings = withWaits(500ms, 150ms, 1h);
    timings.statementLimit = 10s;  // no second send within the test
    offline().setTimings(timings);
    signIn();
    // The answer would come after 400 ms, but the replay may take 150 ms, so the request is given
    // up while the backend still holds it.
    backend.fault("PATCH", "/rest/v1/quotes", Fault::delay(400, 1));
    startWith({updateQuote("q-1", {{"title", "Dera"}})});
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(offline().online());
    EXPECT_EQ(offline().outbox().size(), 1u);
    // A pause well past the 400 ms of the delay, so that a late answer, or a request following
    // from it, would show in the log.
    waitUntil([] { return false; }, 500ms);
    // Nothing went out after the time was up, and the request under way was given up.
    EXPECT_EQ(lines(), QList<QByteArray>({"PATCH /rest/v1/quotes?id=eq.q-1&select=id"}));
    EXPECT_EQ(backend.requests()[0].state, LoggedRequest::State::Abandoned);
}

} // namespace
} // namespace tesmaro::test
