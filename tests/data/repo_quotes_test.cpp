// Quotes through the repository: reads with their local copies, creation online and as a local
// draft, changes online and through the cache and the outbox, and the merged quote list.
#include "data/backend/backend_error.h"
#include "tests/data/support/offline_repo_test.h"
#include "tests/support/fake_clock.h"
#include "tests/support/shifted_clock.h"

#include <QRegularExpression>
#include <QStringList>

namespace tesmaro::test {
namespace {

// An outbox entry without the user the layer files it under.
Json quoteEntryOf(Json entry) {
    // The entry comes in by value, so dropping the key leaves the caller's outbox as it was. With
    // the user gone, a test can compare the whole entry with a literal and so also notice a field
    // too many.
    entry.erase("user");
    return entry;
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as which quotes
// are there.
QStringList idsOf(const std::vector<QuoteRow> &quotes) {
    QStringList ids;
    for (const QuoteRow &quote : quotes) ids << QString::fromStdString(quote.id);
    return ids;
}

// The same for a list in its cached JSON form. An element without a string id throws here, which
// fails the test instead of passing over the row.
QStringList idsOf(const Json &list) {
    QStringList ids;
    for (const Json &quote : list) ids << QString::fromStdString(quote["id"].get<std::string>());
    return ids;
}

// A quote of company c-1 as the backend holds it, id by its test name; each one made later is newer.
Json backendQuote(const char *id, const char *number, const Json &more = Json::object()) {
    // The counter lives as long as the test process, so the absolute time depends on how many
    // quotes earlier tests made; the first gets 08:01, the next 08:02. Tests can rely on the order
    // alone. Inside a braced list the calls run from left to right, so the quote written first is
    // the older one.
    static int made = 0;
    const std::string createdAt = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(60 * ++made).toString(Qt::ISODate).toStdString();
    Json row{{"id", idFor(id)}, {"company_id", idFor("c-1")}, {"number", number}, {"status", "draft"}, {"total", 0}, {"created_at", createdAt}};
    // Written after the defaults, so a test can replace any of them, for example put a quote under
    // another company or give it its own creation time.
    for (const auto &[key, value] : more.items()) row[key] = value;
    return row;
}

// Fixes the time on both sides, so that stamps can be compared as exact strings. The gap between
// the clocks shows whose time a stamp carries: 12:00 is this computer's, 12:03 the backend's.
class RepoQuotesTest : public OfflineRepoTest {
protected:
    void SetUp() override {
        OfflineRepoTest::SetUp();
        clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
        Clock::install(&clock);
        // The backend's clock runs three minutes ahead of this computer's.
        backend.setClock(&backendsClock);
    }
    void TearDown() override {
        // Both clocks are members of this class and are destroyed before the base classes'
        // members. The pointers to them are withdrawn first, so that nothing run during or after
        // the base's teardown reads a clock that is gone.
        Clock::install(nullptr);
        backend.setClock(nullptr);
        OfflineRepoTest::TearDown();
    }

    // Must stay declared before the shifted clock, which is built from it: members are initialised
    // in the order of declaration.
    FakeClock clock;
    // The shift is in milliseconds: 3 × 60 × 1000 = 180000, three minutes.
    ShiftedClock backendsClock{clock, 3 * 60 * 1000};
};

// --- reading ---------------------------------------------------------------------------------

TEST_F(RepoQuotesTest, TheListIsTheCompanysNewestFirstAndIsCached) {
    addCompany(qidFor("c-2"));
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Ana"}});
    // The other company's quote is made last and is therefore the newest. Without the filter by
    // company it would head the list.
    backend.tables().insert("quotes", Json::array({backendQuote("q-1", "Q-0001", {{"customer_id", idFor("k-1")}}), backendQuote("q-2", "Q-0002"),
                                                   backendQuote("q-x", "X-0001", {{"company_id", idFor("c-2")}})}));
    const std::vector<QuoteRow> quotes = awaitTask(repo.quotes());
    EXPECT_EQ(withNames(idsOf(quotes)), QStringList({"q-2", "q-1"}));
    ASSERT_TRUE(quotes[1].customer);
    EXPECT_EQ(quotes[1].customer->name, "Ana");
    EXPECT_EQ(lines().back().toStdString(),
              "GET /rest/v1/quotes?select=*%2Ccustomers%28*%29&company_id=eq.c-1&order=created_at.desc&limit=300");
    // The copy holds the backend's rows in the order read and with the customer embedded, so an
    // offline list can show the customer's name without a second lookup.
    EXPECT_EQ(withNames(idsOf(cached("quotes.c-1"))), QStringList({"q-2", "q-1"}));
    EXPECT_EQ(cached("quotes.c-1")[1]["customers"]["name"], "Ana");
}

TEST_F(RepoQuotesTest, OneCustomersQuotesAreTheBackendsRowsAndLeaveTheCachedListAlone) {
    backend.tables().insert("customers", Json::array({{{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Ana"}},
                                                      {{"id", idFor("k-2")}, {"company_id", cid}, {"name", "Besa"}}}));
    backend.tables().insert("quotes", Json::array({backendQuote("q-1", "Q-0001", {{"customer_id", idFor("k-1")}}),
                                                   backendQuote("q-2", "Q-0002", {{"customer_id", idFor("k-2")}})}));
    // This quote exists in the cache alone, not at the backend. It shows whether a read for one
    // customer overwrites the company's list, and later whether an offline answer really came from
    // that list.
    const Json sentinel = Json::array({backendQuote("q-old", "Q-OLD", {{"customer_id", idFor("k-1")}, {"created_at", "2026-01-01T00:00:00Z"}})});
    cache("quotes.c-1", sentinel);
    EXPECT_EQ(withNames(idsOf(awaitTask(repo.quotes(qidFor("k-1"))))), QStringList({"q-1"}));
    EXPECT_TRUE(lines().back().contains("&customer_id=eq.k-1&"));
    EXPECT_EQ(cached("quotes.c-1"), sentinel);

    cutOff();
    // Offline the customer's quotes are picked out of the company's cached list: q-old belongs to
    // k-1, and k-2 has none there, although the backend holds q-2 for that customer.
    EXPECT_EQ(withNames(idsOf(awaitTask(repo.quotes(qidFor("k-1"))))), QStringList({"q-old"}));
    EXPECT_TRUE(awaitTask(repo.quotes(qidFor("k-2"))).empty());
}

TEST_F(RepoQuotesTest, OfflineWithoutACopyTheListIsEmptyAndOneQuoteFails) {
    cutOff();
    // The two reads differ when there is nothing to fall back on: a list can be empty, but a
    // single quote has no empty form, so its network error reaches the caller.
    EXPECT_TRUE(awaitTask(repo.quotes()).empty());
    EXPECT_TRUE(Offline::isNetworkError(awaitFailure<BackendError>(repo.quote(qidFor("q-1")))));
}

TEST_F(RepoQuotesTest, OneQuoteIsCachedAlsoIntoTheList) {
    backend.tables().insert("quotes", Json::array({backendQuote("q-1", "Q-0001"), backendQuote("q-2", "Q-0002")}));
    awaitTask(repo.quotes());
    // The backend's rows now differ from the cached list in three ways: q-1 has a new title, q-2
    // is missing and q-3 is new. What the list holds afterwards therefore shows what reading a
    // single quote does to it.
    backend.tables().clear("quotes");
    backend.tables().insert("quotes", Json::array({backendQuote("q-1", "Q-0001", {{"title", "Renamed"}}), backendQuote("q-3", "Q-0003")}));
    EXPECT_EQ(awaitTask(repo.quote(qidFor("q-1"))).title, std::optional<std::string>("Renamed"));
    EXPECT_EQ(lines().back().toStdString(), "GET /rest/v1/quotes?select=*%2Ccustomers%28*%29&id=eq.q-1");
    EXPECT_EQ(cached("quote.q-1")["title"], "Renamed");
    // The row is replaced where it stands. The new q-1 was made after q-2, yet it stays second,
    // and q-2 stays although the backend no longer has it; reading one quote neither sorts nor
    // prunes the list.
    EXPECT_EQ(withNames(idsOf(cached("quotes.c-1"))), QStringList({"q-2", "q-1"}));
    EXPECT_EQ(cached("quotes.c-1")[1]["title"], "Renamed");

    awaitTask(repo.quote(qidFor("q-3")));
    // A quote the list does not know yet goes to the front.
    EXPECT_EQ(withNames(idsOf(cached("quotes.c-1"))), QStringList({"q-3", "q-2", "q-1"}));

    cutOff();
    EXPECT_EQ(awaitTask(repo.quote(qidFor("q-1"))).title, std::optional<std::string>("Renamed"));
}

// --- creating --------------------------------------------------------------------------------

TEST_F(RepoQuotesTest, OnlineTheBackendCreatesTheQuoteUnderTheClientsId) {
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Ana"}});
    const QString id = awaitTask(repo.createQuote(qidFor("k-1"), QStringLiteral("  Dritare  ")));
    // A random UUID, version 4: the third group starts with 4 and the fourth with 8, 9, a or b.
    // The client picks the id itself, so a quote made offline has its final id from the start.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")).match(id).hasMatch());
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].request.line(), "POST /rest/v1/rpc/create_quote_with_id");
    // The title goes out with its spaces; trimming happens in the local draft, not in what is
    // sent.
    EXPECT_EQ(backend.requests()[0].request.json(),
              Json({{"p_id", id.toStdString()}, {"p_company", cid}, {"p_customer", idFor("k-1")}, {"p_title", "  Dritare  "}}));
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(awaitTask(repo.quote(id)).number, "Q-0001");

    const QString plain = awaitTask(repo.createQuote(std::nullopt));
    // A missing customer or title is sent as an explicit null, so the procedure gets the same four
    // parameters in both cases.
    EXPECT_EQ(backend.requests().back().request.json(), Json({{"p_id", plain.toStdString()}, {"p_company", cid}, {"p_customer", nullptr}, {"p_title", nullptr}}));
}

TEST_F(RepoQuotesTest, ARefusalIsRaisedAndLeavesNoDraft) {
    // A refusal is an answer, unlike a lost connection. Falling back to a draft here would queue a
    // creation the backend has already turned down, so the error is raised, nothing is cached or
    // queued, and the client stays online.
    backend.onRpc("create_quote_with_id", [](const Json &, const HttpRequest &) -> Json {
        throw RestRefusal("42501", "new row violates row-level security policy");
    }, QStringList{"p_id", "p_company", "p_customer", "p_title"});
    const auto error = awaitFailure<BackendError>(repo.createQuote(std::nullopt, QStringLiteral("X")));
    EXPECT_EQ(error.status(), 403);
    EXPECT_TRUE(outbox().empty());
    EXPECT_TRUE(cached("quotes.c-1").is_null());
    EXPECT_TRUE(offline().online());
}

// No company has been read in this test, so language and VAT rate come from built-in defaults. The
// quote is read back while still cut off, which means from the cached draft.
TEST_F(RepoQuotesTest, OfflineADraftIsMadeAtOnceWithTheDefaults) {
    cutOff();
    const QString id = awaitTask(repo.createQuote(std::nullopt));
    const QuoteRow quote = awaitTask(repo.quote(id));
    EXPECT_EQ(quote.id, id.toStdString());
    EXPECT_EQ(quote.number, "OFFLINE");
    EXPECT_EQ(quote.status, "draft");
    EXPECT_EQ(quote.templateName, "plan");
    EXPECT_EQ(quote.publicToken, "");
    EXPECT_EQ(quote.language, "sq");
    EXPECT_EQ(quote.vatRate, 18);
    EXPECT_EQ(quote.notes, std::nullopt);
    EXPECT_EQ(quote.title, std::nullopt);
    EXPECT_FALSE(quote.customer);
    EXPECT_EQ(quote.total, 0);

    const Json draft = cached("quote." + id);
    QStringList keys;
    for (const auto &[key, value] : draft.items()) keys << QString::fromStdString(key);
    // The keys are compared in the order the draft holds them, so one added, dropped or moved
    // fails here.
    EXPECT_EQ(keys, QStringList({"id", "company_id", "number", "status", "customer_id", "customers", "title", "language", "vat_rate",
                                 "discount_pct", "subtotal", "discount", "vat", "total", "services", "template", "public_token",
                                 "notes", "valid_until", "created_at"}));
    // Without a period from the company a draft is valid for 15 days: 15 January + 15 = 30
    // January.
    EXPECT_EQ(draft["valid_until"], "2026-01-30");
    EXPECT_EQ(draft["created_at"], "2026-01-15T12:00:00.000Z");
    EXPECT_EQ(draft["company_id"], cid);
    EXPECT_EQ(draft["services"], Json::array());
    // An empty list is stored, not left out, so the positions of a new draft have a copy that can
    // be read offline.
    EXPECT_EQ(cached("items." + id), Json::array());
    EXPECT_EQ(withNames(idsOf(cached("quotes.c-1"))), QStringList({id}));

    ASSERT_EQ(outbox().size(), 1u);
    // The entry names the quote by the client's id, which later edits and the backend's row share,
    // so no id has to be exchanged after sending.
    EXPECT_EQ(quoteEntryOf(outbox()[0]), Json({{"op", "create_quote"}, {"quote", id.toStdString()}, {"company", cid}, {"customer", nullptr}, {"title", nullptr}}));
    EXPECT_TRUE(offline().hasPending(id));
}

TEST_F(RepoQuotesTest, OfflineTheDraftTakesTheCachedCompanyAndCustomer) {
    backend.tables().update("companies", "id", cid, {{"name", "Dritare"}, {"locale", "en"}, {"vat_rate", 20},
                                                     {"quote_terms", "Pagesa 50% paraprakisht"}, {"quote_valid_days", 30}});
    // With two customers in the list, and the second one asked for, the draft has to look the
    // customer up by id.
    backend.tables().insert("customers", Json::array({{{"id", idFor("k-1")}, {"company_id", cid}, {"name", "Ana"}},
                                                      {{"id", idFor("k-2")}, {"company_id", cid}, {"name", "Besa"}, {"city", "Vlorë"}}}));
    // These reads fill the cache the draft is made from. Without them it would get the defaults,
    // as in the test before.
    awaitTask(repo.company());
    awaitTask(repo.customers());
    cutOff();
    const QString id = awaitTask(repo.createQuote(qidFor("k-2"), QStringLiteral("Shtëpia")));
    const QuoteRow quote = awaitTask(repo.quote(id));
    EXPECT_EQ(quote.language, "en");
    EXPECT_EQ(quote.vatRate, 20);
    EXPECT_EQ(quote.notes, std::optional<std::string>("Pagesa 50% paraprakisht"));
    EXPECT_EQ(quote.title, std::optional<std::string>("Shtëpia"));
    ASSERT_TRUE(quote.customer);
    EXPECT_EQ(quote.customer->name, "Besa");
    EXPECT_EQ(cached("quote." + id)["customer_id"], idFor("k-2"));
    // The company's 30 days count from 15 January: 16 reach the 31st, the other 14 end on 14
    // February.
    EXPECT_EQ(cached("quote." + id)["valid_until"], "2026-02-14");

    // A customer that is not in the cached list is named by id only.
    const QString other = awaitTask(repo.createQuote(qidFor("k-9")));
    EXPECT_EQ(cached("quote." + other)["customer_id"], idFor("k-9"));
    EXPECT_TRUE(cached("quote." + other)["customers"].is_null());
}

// One title as the caller gives it, with what the draft shows and what the outbox keeps. The two
// differ on purpose in these cases: the queue carries the same untrimmed text an online creation
// would send.
struct TitleCase {
    const char *what;
    std::optional<QString> given;
    Json drafted;
    Json queued;
};

void PrintTo(const TitleCase &c, std::ostream *out) {
    *out << c.what;
}

class DraftTitle : public RepoQuotesTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(DraftTitle, IsTrimmedInTheDraftAndQueuedAsGiven) {
    cutOff();
    const QString id = awaitTask(repo.createQuote(std::nullopt, GetParam().given));
    EXPECT_EQ(cached("quote." + id)["title"], GetParam().drafted);
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0]["title"], GetParam().queued);
}

// A title with nothing left after trimming becomes null in the draft, while the queue still tells
// "   ", "" and no title apart.
INSTANTIATE_TEST_SUITE_P(Titles, DraftTitle,
                         ::testing::Values(TitleCase{"none", std::nullopt, nullptr, nullptr},
                                           TitleCase{"blank", QStringLiteral("   "), nullptr, "   "},
                                           TitleCase{"empty", QStringLiteral(""), nullptr, ""},
                                           TitleCase{"padded", QStringLiteral("  Dyer  "), "Dyer", "  Dyer  "}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(RepoQuotesTest, WhileAQuoteIsQueuedAnotherGoesStraightToTheBackendAndItsOwnEditsWait) {
    // Keeps the entries queued after the connection returns. Otherwise the first quote's creation
    // could be sent before the test looks at what waits and what does not.
    holdOutbox();
    cutOff();
    const QString first = awaitTask(repo.createQuote(std::nullopt));
    reconnect();
    backend.clearRequests();
    ASSERT_TRUE(offline().online());
    // Order is kept per quote: another quote does not wait for the queued one.
    const QString second = awaitTask(repo.createQuote(std::nullopt, QStringLiteral("Dytë")));
    EXPECT_EQ(lines(), QList<QByteArray>({"POST /rest/v1/rpc/create_quote_with_id"}));
    ASSERT_EQ(outbox().size(), 1u);
    // An edit of the queued quote waits behind its creation.
    backend.clearRequests();
    // Sent now, the change would find no row at the backend, because the quote's creation is still
    // queued. So it is queued as well, although the client is online.
    awaitTask(repo.updateQuote(first, {{"title", "Parë"}}));
    EXPECT_TRUE(backend.requests().empty());
    ASSERT_EQ(outbox().size(), 2u);
    EXPECT_EQ(outbox()[1]["quote"], first.toStdString());

    ASSERT_TRUE(release());
    // The second quote was created directly, the first when the outbox was released. The title
    // then found on the first shows that its edit was sent after its creation.
    EXPECT_EQ(quoteBackend.creations(), QStringList({second, first}));
    for (const Json &row : backend.tables().rows("quotes")) {
        if (row["id"] == first.toStdString()) EXPECT_EQ(row["title"], "Parë");
    }
}

// --- the merged list -------------------------------------------------------------------------

TEST_F(RepoQuotesTest, PendingDraftsComeFirstThenTheBackendsRowsWithLocalEditsKept) {
    backend.tables().insert("quotes", Json::array({backendQuote("q-a", "Q-0001", {{"vat_rate", 18}}), backendQuote("q-b", "Q-0002")}));
    // An offline edit works on a cached copy, so both reads have to come before the connection is
    // cut.
    awaitTask(repo.quotes());
    awaitTask(repo.quote(qidFor("q-a")));
    holdOutbox();
    cutOff();
    const QString draft1 = awaitTask(repo.createQuote(std::nullopt, QStringLiteral("one")));
    const QString draft2 = awaitTask(repo.createQuote(std::nullopt, QStringLiteral("two")));
    awaitTask(repo.updateQuote(qidFor("q-a"), {{"title", "edited offline"}}));
    EXPECT_EQ(withNames(idsOf(awaitTask(repo.quotes()))), QStringList({draft2, draft1, "q-b", "q-a"}));

    reconnect();
    // Added while local changes are pending, to show that the list still takes in new rows from
    // the backend, below the drafts.
    backend.tables().insert("quotes", backendQuote("q-c", "Q-0003"));
    const std::vector<QuoteRow> merged = awaitTask(repo.quotes());
    EXPECT_TRUE(offline().online());
    EXPECT_EQ(withNames(idsOf(merged)), QStringList({draft2, draft1, "q-c", "q-b", "q-a"}));
    // The backend's q-a has no such title yet. The local copy wins as long as its edit is queued,
    // or the user's change would vanish from the list until it is sent.
    EXPECT_EQ(merged[4].title, std::optional<std::string>("edited offline"));
    EXPECT_EQ(merged[0].number, "OFFLINE");
    // The merged list is what gets cached, so going offline again keeps both the drafts and q-c.
    EXPECT_EQ(idsOf(cached("quotes.c-1")), idsOf(merged));

    // With its edits sent, the backend's copy is read again.
    ASSERT_TRUE(release());
    const std::vector<QuoteRow> fresh = awaitTask(repo.quotes());
    // Two former drafts and three backend rows. The drafts were created under the ids they already
    // had, so they do not appear twice.
    EXPECT_EQ(fresh.size(), 5u);
    for (const QuoteRow &quote : fresh) EXPECT_NE(quote.number, "OFFLINE") << quote.id;
    EXPECT_EQ(awaitTask(repo.quote(qidFor("q-a"))).title, std::optional<std::string>("edited offline"));
}

TEST_F(RepoQuotesTest, AQuoteWithQueuedEditsIsReadFromItsCopy) {
    backend.tables().insert("quotes", backendQuote("q-1", "Q-0001"));
    awaitTask(repo.quote(qidFor("q-1")));
    holdOutbox();
    cutOff();
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"title", "local"}}));
    reconnect();
    backend.clearRequests();
    // Online, but the backend's row lacks the queued title, so the local copy answers and no
    // request is made.
    EXPECT_EQ(awaitTask(repo.quote(qidFor("q-1"))).title, std::optional<std::string>("local"));
    EXPECT_TRUE(backend.requests().empty());
}

// --- changing --------------------------------------------------------------------------------

// One request: the backend brings the amounts up to date with the discount itself.
TEST_F(RepoQuotesTest, OnlineAChangeIsSetWithItsAmountsInOneRequest) {
    backend.tables().insert("quotes", backendQuote("q-1", "Q-0001", {{"vat_rate", 18}}));
    // Position 0 at a price of 100, quantity 2. The amounts below follow: 200, less 10 % = 20,
    // leaves 180; 18 % VAT on that is 32.4, together 212.4.
    backend.tables().insert("quote_items", itemRow("i-1", "q-1", 0, 100, 2));
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"discount_pct", 10}}));
    // Set only over a row no later edit has written, so that a send applied late cannot undo one.
    EXPECT_EQ(lines(), QList<QByteArray>({"PATCH /rest/v1/quotes?id=eq.q-1&or=%28updated_at.is.null%2Cupdated_at.lte."
                                          "%222026-01-15T12%3A00%3A00.000Z%22%29&select=id"}));
    const Json body = backend.requests()[0].request.json();
    EXPECT_EQ(body["discount_pct"], 10);
    // No answer has come in this test yet from which to learn the backend's time, so the stamp is
    // this computer's 12:00. The offline test below reads first and gets 12:03.
    EXPECT_EQ(body["updated_at"], "2026-01-15T12:00:00.000Z");
    const Json stored = backend.tables().rows("quotes")[0];
    EXPECT_EQ(stored["subtotal"], 200);
    EXPECT_EQ(stored["discount"], 20);
    EXPECT_EQ(stored["vat"], 32.4);
    EXPECT_EQ(stored["total"], 212.4);
    EXPECT_TRUE(outbox().empty());
}

TEST_F(RepoQuotesTest, OnlineARefusalIsRaisedAndNothingIsQueued) {
    backend.tables().insert("quotes", backendQuote("q-1", "Q-0001"));
    // Gives the change a local copy to spoil: the check at the end shows that a refused value does
    // not get into it.
    awaitTask(repo.quote(qidFor("q-1")));
    // The backend refuses a value its column cannot take.
    EXPECT_EQ(awaitFailure<BackendError>(repo.updateQuote(qidFor("q-1"), {{"discount_pct", "x"}})).code(), "22P02");
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(cached("quote.q-1")["discount_pct"], 0);
}

TEST_F(RepoQuotesTest, OfflineTheTotalsAreRecalculatedLocallyToTheCent) {
    backend.tables().insert("quotes", backendQuote("q-1", "Q-0001", {{"vat_rate", 18}, {"discount_pct", 0},
                                                                      {"services", {{{"kind", "transport"}, {"name", "Transport"}, {"price", 30}}}}}));
    backend.tables().insert("quote_items", Json::array({itemRow("i-1", "q-1", 0, 100, 2), itemRow("i-2", "q-1", 1, 50.5, 1)}));
    awaitTask(repo.quote(qidFor("q-1")));
    // The positions must be cached too, because the local totals are summed from them.
    ASSERT_EQ(awaitTask(repo.items(qidFor("q-1"))).size(), 2u);
    cutOff();
    awaitTask(repo.updateQuote(qidFor("q-1"), {{"discount_pct", 10}}));
    const QuoteRow quote = awaitTask(repo.quote(qidFor("q-1")));
    // Positions 2 × 100 + 50.5 = 250.5, plus the service, which has no quantity and counts once,
    // at 30. The discount is 28.05, leaving 252.45; VAT is 45.441, rounded to 45.44; the total is
    // 297.89.
    EXPECT_DOUBLE_EQ(quote.subtotal, 280.5);
    EXPECT_DOUBLE_EQ(quote.discount, 28.05);
    EXPECT_DOUBLE_EQ(quote.vat, 45.44);
    EXPECT_DOUBLE_EQ(quote.total, 297.89);
    EXPECT_DOUBLE_EQ(quote.discountPct, 10);
    // Reading the single quote had put it into the list, and the edit updates that copy as well,
    // so list and quote show the same total.
    EXPECT_EQ(cached("quotes.c-1")[0]["total"], 297.89);
    // The entry carries the changed value and its stamp but not the recalculated amounts, which
    // the backend works out itself when the change arrives.
    ASSERT_EQ(outbox().size(), 1u);
    // Stamped in the backend's time, as its answers told it (to within their second).
    EXPECT_EQ(quoteEntryOf(outbox()[0]),
              Json({{"op", "update_quote"}, {"quote", idFor("q-1")}, {"values", {{"discount_pct", 10}, {"updated_at", "2026-01-15T12:03:00.500Z"}}}}));
}

TEST_F(RepoQuotesTest, OfflineAQuoteThatIsNotCachedCannotBeChanged) {
    cutOff();
    try {
        awaitTask(repo.updateQuote(qidFor("q-404"), {{"title", "x"}}));
        FAIL() << "no failure";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "offline: quote not cached");
    }
    // Without a copy there is nothing to apply the change to, so it fails as a whole and is not
    // left in the queue for later.
    EXPECT_TRUE(outbox().empty());
}

TEST_F(RepoQuotesTest, ServicesAreSavedAsTheirJsonInOrder) {
    backend.tables().insert("quotes", backendQuote("q-1", "Q-0001", {{"vat_rate", 18}}));
    // Different quantities show that a service counts as price times quantity. The quote has no
    // positions, so its total comes from the services alone.
    awaitTask(repo.saveServices(qidFor("q-1"), {QuoteService{.kind = "transport", .name = "Transport", .qty = 1, .unit = "paushall", .price = 40},
                                                        QuoteService{.kind = "install", .name = "Montim", .qty = 3, .unit = "copë", .price = 25}}));
    const Json body = backend.requests()[0].request.json();
    EXPECT_EQ(body["services"], Json::array({QuoteService{.kind = "transport", .name = "Transport", .qty = 1, .unit = "paushall", .price = 40}.toJson(),
                                             QuoteService{.kind = "install", .name = "Montim", .qty = 3, .unit = "copë", .price = 25}.toJson()}));
    EXPECT_EQ(backend.tables().rows("quotes")[0]["total"], 135.7);  // (40 + 75) × 1.18
}

} // namespace
} // namespace tesmaro::test
