// The repository's plain backend operations: production orders, dashboard figures, site
// measurements, sketch readings, members and the quote actions that always go to the backend.
#include "data/backend/backend_error.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace tesmaro::test {
namespace {

// A valid window design for the order items below, taken from Design itself so that it follows any
// change of the format.
Json designJson() {
    return Design::single(1000, 1200).toJson();
}

// The row with that id (a uuid, or a test's name for one).
Json findRow(const std::vector<Json> &rows, const std::string &id) {
    // Both ids go through withNames, so a test may pass either the short name, such as "m-1", or
    // the uuid that the backend generated.
    for (const Json &row : rows) {
        // A row without an id gives null here; the check for a string keeps get from throwing on
        // it.
        const Json value = row.value("id", Json());
        if (value.is_string() && withNames(value.get<std::string>()) == withNames(id)) return row;
    }
    // Becomes a JSON null. Callers that expect no row test is_null, and those that read a key from
    // it get null, so the comparison fails instead of the test crashing.
    return nullptr;
}

// The repository of company c-1, whose owner (also owner of company c-2) is signed in.
class RepoRecordsTest : public BackendTest {
protected:
    // The companies come before the memberships that refer to them, and the user must be signed in
    // first because the memberships need the id. Belonging to both companies matters: access
    // rights alone would then let rows of c-2 through, so the tests show that the repository
    // itself filters by company.
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        addCompany(qidFor("c-2"));
        userId = signInAs(QStringLiteral("owner@example.com"));
        addMember(qidFor("c-1"), userId);
        addMember(qidFor("c-2"), userId);
    }

    // A moment `minute` minutes after a fixed start.
    [[nodiscard]] static std::string minute(int minute) {
        // Gives a UTC text with a trailing Z: minute(1) is 2026-03-01T08:01:00Z. Distinct minutes
        // give rows a definite order by created_at.
        return QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).addSecs(60 * minute).toString(Qt::ISODate).toStdString();
    }

    const std::string c1 = idFor("c-1");
    const std::string c2 = idFor("c-2");
    // Empty until SetUp has signed the owner in.
    QString userId;
    // Built together with the fixture, before SetUp adds the company and signs in, so it must not
    // be called earlier than that. It is bound to c-1; a test that needs the other company makes
    // its own.
    Repo repo{qidFor("c-1")};
};

// --- orders ---------------------------------------------------------------------------------

TEST_F(RepoRecordsTest, OrdersAreTheCompanysNewestFirstWithTheirCustomer) {
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", c1}, {"name", "Ana"}});
    backend.tables().insert("quotes", {{"id", idFor("q-9")}, {"company_id", c1}});
    // The rows are stored oldest first, with an order of the other company in between. A result in
    // the order of storage, or without the company filter, would therefore not match: minute 3
    // comes first, then minute 1, and minute 2 is left out.
    backend.tables().insert("orders", Json::array({
                                          {{"id", idFor("o-1")}, {"company_id", c1}, {"number", "P-001"}, {"status", "new"}, {"customer_id", idFor("k-1")}, {"created_at", minute(1)}},
                                          {{"id", idFor("o-x")}, {"company_id", c2}, {"number", "X-001"}, {"status", "new"}, {"created_at", minute(2)}},
                                          {{"id", idFor("o-2")}, {"company_id", c1}, {"number", "P-002"}, {"status", "ready"}, {"customer_id", nullptr}, {"quote_id", idFor("q-9")}, {"created_at", minute(3)}},
                                      }));
    const std::vector<OrderRow> orders = awaitTask(repo.orders());
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].number, "P-002");
    EXPECT_EQ(orders[0].quoteId, std::optional<std::string>(idFor("q-9")));
    // A null customer_id leaves the embedded customer empty; the order itself is still listed.
    EXPECT_FALSE(orders[0].customer);
    EXPECT_EQ(orders[1].number, "P-001");
    ASSERT_TRUE(orders[1].customer);
    EXPECT_EQ(orders[1].customer->name, "Ana");
    // withNames puts the short names back in place of the uuids, so that the request can be
    // compared as fixed text. It pins that the filter, the order and the limit are applied by the
    // backend and not after loading.
    EXPECT_EQ(withNames(backend.requestLines().back()).toStdString(),
              "GET /rest/v1/orders?select=*%2Ccustomers%28*%29&company_id=eq.c-1&order=created_at.desc&limit=300");
}

TEST_F(RepoRecordsTest, OrdersStopAt300) {
    Json rows = Json::array();
    // The numbers run from 0 to 304 and each is one minute newer than the last. Newest first with
    // a limit of 300 keeps 304 down to 5, so the front shows that the oldest rows are the ones cut
    // off.
    for (int i = 0; i < 305; ++i) rows.push_back({{"company_id", c1}, {"number", std::to_string(i)}, {"status", "new"}, {"created_at", minute(i)}});
    backend.tables().insert("orders", rows);
    const std::vector<OrderRow> orders = awaitTask(repo.orders());
    ASSERT_EQ(orders.size(), 300u);
    EXPECT_EQ(orders.front().number, "304");
}

// A missing order is an error and not an empty result: asking for a single row that does not exist
// is answered with 406 and PGRST116.
TEST_F(RepoRecordsTest, OneOrderIsASingleRowAndAMissingOneFails) {
    backend.tables().insert("orders", {{"id", idFor("o-1")}, {"company_id", c1}, {"number", "P-001"}, {"status", "new"}});
    EXPECT_EQ(awaitTask(repo.order(qidFor("o-1"))).number, "P-001");
    const auto error = awaitFailure<BackendError>(repo.order(qidFor("o-404")));
    EXPECT_EQ(error.status(), 406);
    EXPECT_EQ(error.code(), "PGRST116");
}

TEST_F(RepoRecordsTest, OrderItemsComeBySortWithUnitsBySerial) {
    backend.tables().insert("orders", Json::array({{{"id", idFor("o-1")}, {"company_id", c1}}, {{"id", idFor("o-9")}, {"company_id", c1}}}));
    // Stored against the expected order, with an item of another order added: sort 1 comes before
    // sort 0, and oi-9 must not appear. The units below are reversed in the same way, serial 2
    // before 1.
    backend.tables().insert("order_items", Json::array({
                                               {{"id", idFor("oi-2")}, {"company_id", c1}, {"order_id", idFor("o-1")}, {"sort", 1}, {"position", "P2"}, {"kind", "window"}, {"status", "new"}, {"qty", 1}, {"design", designJson()}},
                                               {{"id", idFor("oi-1")}, {"company_id", c1}, {"order_id", idFor("o-1")}, {"sort", 0}, {"position", "P1"}, {"kind", "window"}, {"status", "new"}, {"qty", 2}, {"design", designJson()}},
                                               {{"id", idFor("oi-9")}, {"company_id", c1}, {"order_id", idFor("o-9")}, {"sort", 0}, {"position", "P1"}, {"kind", "window"}, {"status", "new"}, {"qty", 1}, {"design", designJson()}},
                                           }));
    backend.tables().insert("units", Json::array({
                                         {{"id", idFor("u-2")}, {"company_id", c1}, {"order_item_id", idFor("oi-1")}, {"serial", 2}, {"code", "B"}, {"status", "new"}},
                                         {{"id", idFor("u-1")}, {"company_id", c1}, {"order_item_id", idFor("oi-1")}, {"serial", 1}, {"code", "A"}, {"status", "new"}},
                                     }));
    const std::vector<OrderItem> items = awaitTask(repo.orderItems(qidFor("o-1")));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].position, "P1");
    EXPECT_EQ(items[1].position, "P2");
    // Guards the two reads below, as an item may come without units.
    ASSERT_EQ(items[0].units.size(), 2u);
    EXPECT_EQ(items[0].units[0].code, "A");
    EXPECT_EQ(items[0].units[1].code, "B");
}

// --- dashboard ------------------------------------------------------------------------------

TEST_F(RepoRecordsTest, DashboardCountsOpenAndWonQuotesActiveAndReadyOrdersAndCustomers) {
    // Draft, sent and viewed are open: 100.5 + 200, and the viewed quote without a total adds
    // nothing, which gives 3 quotes worth 300.5. Accepted and converted are won: 1000 + 250.25 =
    // 1250.25. The rejected quote and the 5000 of the other company count nowhere.
    backend.tables().insert("quotes", Json::array({
                                          {{"company_id", c1}, {"status", "draft"}, {"total", 100.5}},
                                          {{"company_id", c1}, {"status", "sent"}, {"total", 200}},
                                          {{"company_id", c1}, {"status", "accepted"}, {"total", 1000}},
                                          {{"company_id", c1}, {"status", "converted"}, {"total", 250.25}},
                                          {{"company_id", c1}, {"status", "rejected"}, {"total", 99}},
                                          {{"company_id", c1}, {"status", "viewed"}},
                                          {{"company_id", c2}, {"status", "draft"}, {"total", 5000}},
                                      }));
    // Active means neither done nor cancelled, so new and ready make 2. The ready order is counted
    // a second time as ready.
    backend.tables().insert("orders", Json::array({
                                          {{"company_id", c1}, {"status", "new"}},
                                          {{"company_id", c1}, {"status", "ready"}},
                                          {{"company_id", c1}, {"status", "done"}},
                                          {{"company_id", c1}, {"status", "cancelled"}},
                                          {{"company_id", c2}, {"status", "ready"}},
                                      }));
    backend.tables().insert("customers", Json::array({{{"company_id", c1}, {"name", "A"}},
                                                      {{"company_id", c1}, {"name", "B"}},
                                                      {{"company_id", c2}, {"name", "C"}}}));
    const Json figures = awaitTask(repo.dashboard());
    EXPECT_EQ(figures, Json({{"customers", 2},
                             {"quotes_open", 3},
                             {"quotes_open_value", 300.5},
                             {"quotes_won_value", 1250.25},
                             {"orders_active", 2},
                             {"orders_ready", 1}}));
    // Counted on the server; of the quotes only the open and won ones are read, for their totals.
    EXPECT_EQ(withNames(backend.requestLines()),
              QList<QByteArray>({"GET /rest/v1/quotes?select=status%2Ctotal&company_id=eq.c-1"
                                 "&status=in.%28draft%2Csent%2Cviewed%2Caccepted%2Cconverted%29&order=id.asc&limit=1000",
                                 "GET /rest/v1/orders?select=id&company_id=eq.c-1&status=not.in.%28done%2Ccancelled%29&limit=0",
                                 "GET /rest/v1/orders?select=id&company_id=eq.c-1&status=eq.ready&limit=0",
                                 "GET /rest/v1/customers?select=id&company_id=eq.c-1&limit=0"}));
}

// JSON numbers compare equal across types, 0 and 0.0 alike, so comparing values would not notice a
// changed type. The types are therefore checked on their own; with no quotes to add up, a sum
// could easily turn into an integer.
TEST_F(RepoRecordsTest, DashboardOfAnEmptyCompanyHasIntegerCountsAndDoubleSums) {
    const Json figures = awaitTask(repo.dashboard());
    for (const char *count : {"customers", "quotes_open", "orders_active", "orders_ready"}) {
        // Names the key in a failure, which the line number alone cannot do inside a loop.
        SCOPED_TRACE(count);
        EXPECT_TRUE(figures[count].is_number_integer());
        EXPECT_EQ(figures[count], 0);
    }
    for (const char *sum : {"quotes_open_value", "quotes_won_value"}) {
        SCOPED_TRACE(sum);
        EXPECT_TRUE(figures[sum].is_number_float());
        EXPECT_EQ(figures[sum].get<double>(), 0.0);
    }
}

struct MeasurementCase {
    const char *what;
    Json visit;
    // Either 1 or 0, as each case stores a single visit.
    int counted;
};

void PrintTo(const MeasurementCase &c, std::ostream *out) {
    *out << c.what;
}

// The fixture is already a GoogleTest test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class NewMeasurements : public RepoRecordsTest, public ::testing::WithParamInterface<MeasurementCase> {};

TEST_P(NewMeasurements, CountOnlyMeasurementsSentInWithoutAQuote) {
    // Needed by the case whose visit is already quoted and refers to this quote; the other cases
    // ignore it.
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", c1}});
    backend.tables().insert("visits", GetParam().visit);
    EXPECT_EQ(awaitTask(repo.newMeasurements()), GetParam().counted);
}

// The first case counts, and each later one changes a single condition of it. A null quote_id and
// an absent one must be treated alike. The ids come from idFor, because the table is built outside
// the fixture, where c1 is not available. The descriptions contain spaces and commas, which test
// names may not, hence the numbered names.
INSTANTIATE_TEST_SUITE_P(
    Visits, NewMeasurements,
    ::testing::Values(
        MeasurementCase{"sent, no quote", {{"company_id", idFor("c-1")}, {"kind", "measurement"}, {"sent_at", "2026-01-10T08:00:00Z"}, {"quote_id", nullptr}}, 1},
        MeasurementCase{"sent, quote missing as a key", {{"company_id", idFor("c-1")}, {"kind", "measurement"}, {"sent_at", "2026-01-10T08:00:00Z"}}, 1},
        MeasurementCase{"sent, already quoted", {{"company_id", idFor("c-1")}, {"kind", "measurement"}, {"sent_at", "2026-01-10T08:00:00Z"}, {"quote_id", idFor("q-1")}}, 0},
        MeasurementCase{"not sent yet", {{"company_id", idFor("c-1")}, {"kind", "measurement"}, {"sent_at", nullptr}, {"quote_id", nullptr}}, 0},
        MeasurementCase{"an installation", {{"company_id", idFor("c-1")}, {"kind", "installation"}, {"sent_at", "2026-01-10T08:00:00Z"}, {"quote_id", nullptr}}, 0},
        MeasurementCase{"another company", {{"company_id", idFor("c-2")}, {"kind", "measurement"}, {"sent_at", "2026-01-10T08:00:00Z"}, {"quote_id", nullptr}}, 0}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// --- sketch readings ------------------------------------------------------------------------

TEST_F(RepoRecordsTest, SketchReadsAreStoredOpenListedAndClosed) {
    // Two quotes, so that the listing for q-1 can be seen to leave out the reading of q-2.
    backend.tables().insert("quotes", Json::array({{{"id", idFor("q-1")}, {"company_id", c1}}, {{"id", idFor("q-2")}, {"company_id", c1}}}));
    const Json result{{"positions", Json::array({{{"width", 1200}, {"height", 1400}}})}};
    const QString first = awaitTask(repo.saveSketchRead("aGVsbG8=", qidFor("q-1"), result));
    const QString second = awaitTask(repo.saveSketchRead("d29ybGQ=", qidFor("q-1"), Json::object()));
    const QString other = awaitTask(repo.saveSketchRead("b3RoZXI=", qidFor("q-2"), Json::object()));
    // The caller passes no company; the repository adds its own.
    EXPECT_EQ(findRow(backend.tables().rows("sketch_reads"), first.toStdString())["company_id"], c1);
    EXPECT_EQ(backend.requests().front().request.line(), "POST /rest/v1/sketch_reads?select=id");

    std::vector<Json> open = awaitTask(repo.openSketchReads(qidFor("q-1")));
    ASSERT_EQ(open.size(), 2u);
    // The newest reading comes first, so the second one saved leads the list.
    EXPECT_EQ(open[0]["id"], second.toStdString());
    EXPECT_EQ(open[1]["id"], first.toStdString());
    EXPECT_EQ(open[1]["result"], result);
    EXPECT_EQ(open[1]["photo"], "aGVsbG8=");
    QStringList keys;
    for (const auto &[key, value] : open[1].items()) keys << QString::fromStdString(key);
    // The keys arrive in the order in which they were selected. Status, quote and company are not
    // sent back, since the request has already fixed them.
    EXPECT_EQ(keys, QStringList({"id", "result", "photo", "created_at"}));

    // The flag decides how a reading is closed: false stores "dropped" and true stores "done".
    // Either way it leaves the open list but stays in the table.
    awaitTask(repo.closeSketchRead(second, false));
    awaitTask(repo.closeSketchRead(other, true));
    open = awaitTask(repo.openSketchReads(qidFor("q-1")));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]["id"], first.toStdString());
    const std::vector<Json> stored = backend.tables().rows("sketch_reads");
    EXPECT_EQ(findRow(stored, second.toStdString())["status"], "dropped");
    EXPECT_EQ(findRow(stored, other.toStdString())["status"], "done");
}

// --- members --------------------------------------------------------------------------------

TEST_F(RepoRecordsTest, MembershipChangesTouchOnlyThisCompanysRow) {
    const std::string ana = auth.addUser("ana@example.com", "ana-pass-1").toStdString();
    const std::string besa = auth.addUser("besa@example.com", "besa-pass-1").toStdString();
    // The same user belongs to both companies, and a second user to the first. A change that
    // filtered by user alone would hit m-2, and one that filtered by company alone would hit m-3.
    backend.tables().insert("memberships", Json::array({
                                               {{"id", idFor("m-1")}, {"company_id", c1}, {"user_id", ana}, {"role", "sales"}, {"is_active", true}},
                                               {{"id", idFor("m-2")}, {"company_id", c2}, {"user_id", ana}, {"role", "sales"}, {"is_active", true}},
                                               {{"id", idFor("m-3")}, {"company_id", c1}, {"user_id", besa}, {"role", "field"}, {"is_active", true}},
                                           }));
    awaitTask(repo.updateMembership(QString::fromStdString(ana), "admin", false));
    std::vector<Json> rows = backend.tables().rows("memberships");
    EXPECT_EQ(findRow(rows, "m-1")["role"], "admin");
    EXPECT_EQ(findRow(rows, "m-1")["is_active"], false);
    EXPECT_EQ(findRow(rows, "m-2")["role"], "sales");
    EXPECT_EQ(findRow(rows, "m-3")["role"], "field");

    awaitTask(repo.removeMember(QString::fromStdString(ana)));
    // The vector is a copy of the table, so it has to be read again after the removal.
    rows = backend.tables().rows("memberships");
    EXPECT_TRUE(findRow(rows, "m-1").is_null());
    EXPECT_FALSE(findRow(rows, "m-2").is_null());
    EXPECT_FALSE(findRow(rows, "m-3").is_null());
}

TEST_F(RepoRecordsTest, DeleteMyAccountCallsItsProcedureWithoutParameters) {
    // Stays empty if the procedure is never called, which keeps that apart from a call with an
    // empty object. The comparison at the end needs the second.
    std::optional<Json> seen;
    backend.onRpc("delete_my_account", [&](const Json &params, const HttpRequest &) {
        seen = params;
        return Json();
    }, QStringList{});
    awaitTask(repo.deleteMyAccount());
    EXPECT_EQ(seen, std::optional<Json>(Json::object()));
}

// --- quote actions that always go to the backend ---------------------------------------------

struct StatusCase {
    const char *status;
    const char *stamped;  // the timestamp column set with it, or null
};

void PrintTo(const StatusCase &c, std::ostream *out) {
    *out << c.status;
}

class QuoteStatus : public RepoRecordsTest, public ::testing::WithParamInterface<StatusCase> {};

// Looks at the request itself and not only at the stored row, so that a column sent without need
// is noticed too.
TEST_P(QuoteStatus, SetsTheStatusAndStampsOnlyItsOwnColumn) {
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", c1}, {"status", "draft"}});
    // A second of slack on both sides keeps rounding of the clock from failing the test.
    const auto before = QDateTime::currentDateTimeUtc().addSecs(-1);
    awaitTask(repo.setQuoteStatus(qidFor("q-1"), GetParam().status));
    const Json body = backend.requests().back().request.json();
    QStringList keys;
    for (const auto &[key, value] : body.items()) keys << QString::fromStdString(key);
    // The lists compare in order: the status first, then the timestamp where the case has one.
    QStringList expected{"status"};
    if (GetParam().stamped) expected << GetParam().stamped;
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(body["status"], GetParam().status);
    if (GetParam().stamped) {
        const QString text = QString::fromStdString(body[GetParam().stamped].get<std::string>());
        // The stamp must be marked as UTC. A local time sent without a zone would be shifted by
        // the local offset when it is read back.
        EXPECT_TRUE(text.endsWith(u'Z')) << text.toStdString();
        const QDateTime stamp = QDateTime::fromString(text, Qt::ISODateWithMs);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, QDateTime::currentDateTimeUtc().addSecs(1));
    }
    EXPECT_EQ(backend.tables().rows("quotes")[0]["status"], GetParam().status);
}

// Viewed and rejected have no timestamp that the client sets, so their request holds the status
// alone.
INSTANTIATE_TEST_SUITE_P(Statuses, QuoteStatus,
                         ::testing::Values(StatusCase{"viewed", nullptr}, StatusCase{"sent", "sent_at"},
                                           StatusCase{"accepted", "accepted_at"}, StatusCase{"rejected", nullptr}),
                         [](const auto &info) { return std::string(info.param.status); });

TEST_F(RepoRecordsTest, QuoteTotalAndConversionCallTheirProcedures) {
    Json totalParams;
    // The handlers write into locals of the test through references, so those locals must live
    // until the last call has been awaited.
    backend.onRpc("set_quote_total", [&](const Json &params, const HttpRequest &) {
        totalParams = params;
        return Json();
    }, QStringList{"p_quote", "p_total"});
    Json orderParams;
    backend.onRpc("quote_to_order", [&orderParams](const Json &params, const HttpRequest &) {
        orderParams = params;
        // The answer contains the quote's id, which shows that the result of quoteToOrder comes
        // from the procedure and is not made up by the client.
        return Json("order-of-" + params["p_quote"].get<std::string>());
    }, QStringList{"p_quote", "p_order"});
    awaitTask(repo.setQuoteTotal(qidFor("q-1"), 1234.5));
    EXPECT_EQ(totalParams, Json({{"p_quote", idFor("q-1")}, {"p_total", 1234.5}}));
    EXPECT_EQ(awaitTask(repo.quoteToOrder(qidFor("q-1"), qidFor("o-1"))), "order-of-" + qidFor("q-1"));
    // The order's id is the caller's, so that a repeat answers the same order.
    EXPECT_EQ(orderParams, Json({{"p_quote", idFor("q-1")}, {"p_order", idFor("o-1")}}));
    // Without one, each call makes its own.
    awaitTask(repo.quoteToOrder(qidFor("q-1")));
    // The text form of a uuid has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(orderParams["p_order"].get<std::string>().size(), 36u);
    EXPECT_NE(orderParams["p_order"], Json(idFor("o-1")));
}

// These actions have no queue to fall back on, so a connection that fails must reach the caller as
// a transport error instead of passing for a success.
TEST_F(RepoRecordsTest, QuoteActionsRaiseNetworkFailures) {
    backend.refuse();
    EXPECT_TRUE(awaitFailure<BackendError>(repo.setQuoteStatus("q-1", "sent")).isTransport());
    EXPECT_TRUE(awaitFailure<BackendError>(repo.quoteToOrder("q-1")).isTransport());
}

TEST_F(RepoRecordsTest, SavingQuoteTextsOfOneLanguageKeepsTheOthers) {
    // SetUp has already added both companies, so their rows are updated and not inserted.
    backend.tables().update("companies", "id", c1,
                            {{"name", "Dritare"},
                             {"quote_texts", {{"sq", {{"intro", "Përshëndetje"}, {"terms", "Kushtet"}}},
                                              {"sr", {{"intro", "Zdravo"}, {"terms", "Uslovi"}}},
                                              {"en", {{"intro", "old"}, {"terms", "old"}}}}}});
    backend.tables().update("companies", "id", c2, {{"name", "Other"}, {"quote_texts", nullptr}});
    // The texts of all languages share one column, so a save that wrote just its own language
    // would wipe out the rest. The checks on sq and sr below guard against that.
    awaitTask(repo.saveQuoteTexts("en", "Hello", "Terms"));
    const Json texts = backend.tables().rows("companies")[0]["quote_texts"];
    EXPECT_EQ(texts["sq"], Json({{"intro", "Përshëndetje"}, {"terms", "Kushtet"}}));
    EXPECT_EQ(texts["sr"], Json({{"intro", "Zdravo"}, {"terms", "Uslovi"}}));
    EXPECT_EQ(texts["en"], Json({{"intro", "Hello"}, {"terms", "Terms"}}));
    // The other company's texts are still null, though the same user owns it.
    EXPECT_TRUE(backend.tables().rows("companies")[1]["quote_texts"].is_null());

    Repo other{qidFor("c-2")};
    // Starts from a null column, which must be treated as an empty object. The empty terms are
    // stored as an empty text and not left out.
    awaitTask(other.saveQuoteTexts("sq", "Tekst", ""));
    EXPECT_EQ(backend.tables().rows("companies")[1]["quote_texts"], Json({{"sq", {{"intro", "Tekst"}, {"terms", ""}}}}));
}

// --- ids and local totals --------------------------------------------------------------------

TEST(RepoNewId, IsALowerCaseVersion4UuidAndNeverRepeats) {
    // The 4 that opens the third group is the version, and 8, 9, a or b at the start of the fourth
    // marks the variant. Capital letters do not match.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = Repo::newId();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so it reaches 2000 only if no id came twice.
    EXPECT_EQ(seen.size(), 2000);
}

struct RecalcCase {
    const char *what;
    Json quote;
    Json items;
    // The line totals expected for the items, in the same order.
    std::vector<double> lines;
    // Filled by position in the table, so the order of these four must not change.
    double subtotal, discount, vat, total;
};

void PrintTo(const RecalcCase &c, std::ostream *out) {
    *out << c.what;
}

class RecalcLocal : public ::testing::TestWithParam<RecalcCase> {};

TEST_P(RecalcLocal, MatchesToTheCent) {
    const RecalcCase &c = GetParam();
    // A copy that can be changed, because recalcLocal writes line_total into the items it is
    // given.
    std::vector<Json> items(c.items.begin(), c.items.end());
    const Json result = Repo::recalcLocal(c.quote, items);
    EXPECT_DOUBLE_EQ(result["subtotal"].get<double>(), c.subtotal);
    EXPECT_DOUBLE_EQ(result["discount"].get<double>(), c.discount);
    EXPECT_DOUBLE_EQ(result["vat"].get<double>(), c.vat);
    EXPECT_DOUBLE_EQ(result["total"].get<double>(), c.total);
    // Stops before the loop if the table and the items differ in length, since the loop indexes
    // both.
    ASSERT_EQ(items.size(), c.lines.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_DOUBLE_EQ(items[i]["line_total"].get<double>(), c.lines[i]) << i;
    // Every other key stays as it was, in its place.
    Json unchanged = result;
    // Puts the quote's own four values back, or null where it had none, so that the comparison
    // covers the remaining keys. The original gets the same treatment below; otherwise a quote
    // without these keys would never match.
    for (const char *key : {"subtotal", "discount", "vat", "total"}) unchanged[key] = c.quote.value(key, Json());
    Json original = c.quote;
    for (const char *key : {"subtotal", "discount", "vat", "total"}) original[key] = c.quote.value(key, Json());
    EXPECT_EQ(unchanged, original);
}

// The first case: 200 + 50.5 and a service of 30, counted once for want of a qty, make 280.5. Ten
// per cent off is 28.05 and leaves 252.45; 18 % VAT on that is 45.441, so 45.44, and the total is
// 297.89. The fourth: 299.97 less 15 % gives 254.97, and services of 20.01 and 5 bring it to
// 279.98. There 10.005 is multiplied before rounding; rounding it first would add a cent. Half
// cents use 0.125, which a double holds exactly.
INSTANTIATE_TEST_SUITE_P(
    Totals, RecalcLocal,
    ::testing::Values(
        RecalcCase{"two positions, a service without qty, 10 % off, 18 % VAT",
                   {{"id", "q-1"}, {"discount_pct", 10}, {"vat_rate", 18}, {"services", {{{"name", "Montim"}, {"price", 30}}}}, {"total", 1}},
                   {{{"id", "i-1"}, {"unit_price", 100}, {"qty", 2}}, {{"id", "i-2"}, {"unit_price", 50.5}, {"qty", 1}}},
                   {200, 50.5}, 280.5, 28.05, 45.44, 297.89},
        RecalcCase{"a half cent is rounded away from zero",
                   {{"id", "q-1"}, {"vat_rate", 0}},
                   {{{"unit_price", 0.125}, {"qty", 1}}},
                   {0.13}, 0.13, 0, 0, 0.13},
        RecalcCase{"a negative half cent too",
                   {{"id", "q-1"}},
                   {{{"unit_price", -0.125}, {"qty", 1}}},
                   {-0.13}, -0.13, 0, 0, -0.13},
        RecalcCase{"a position's own discount, service quantities and null rates",
                   {{"id", "q-1"}, {"discount_pct", nullptr}, {"vat_rate", nullptr},
                    {"services", {{{"price", 10.005}, {"qty", 2}}, {{"price", 5}, {"qty", nullptr}}}}},
                   {{{"unit_price", 99.99}, {"qty", 3}, {"discount_pct", 15}}},
                   {254.97}, 279.98, 0, 0, 279.98},
        RecalcCase{"nothing to sum", {{"id", "q-1"}, {"vat_rate", 18}, {"discount_pct", 5}}, Json::array(), {}, 0, 0, 0, 0}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace tesmaro::test
