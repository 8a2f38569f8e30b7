// The repository's company scope and generic table access against the local backend.
#include "data/backend/backend_error.h"
#include "data/repo.h"
#include "tests/support/backend_test.h"

#include <QDateTime>
#include <QStringList>

#include <tuple>

namespace tesmaro::test {
namespace {

// Reads one column out of the answered rows, in row order, so that a test can compare order and
// content in one go. Strings are taken as they are and other values as their JSON text: 3 becomes
// "3" and null becomes "null". The rows are const, so each one must hold the column; a missing key
// is not added.
QStringList column(const std::vector<Json> &rows, const char *name) {
    QStringList values;
    for (const Json &row : rows) values << QString::fromStdString(row[name].is_string() ? row[name].get<std::string>() : row[name].dump());
    return values;
}

// The repository of company c-1, whose owner is signed in and is also the owner of company c-2,
// so that the backend lets the user reach the rows of both.
class RepoTest : public BackendTest {
protected:
    // The base class comes first because the steps below use its backend. The user must be signed
    // in before the memberships are added, since they need the id that signInAs answers. Being a
    // member of both companies matters: a c-2 row missing from an answer was then left out by the
    // repository's own filter, not refused by the backend.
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
        // The text has a fixed width and ends in Z, so it sorts as the moments do, past midnight
        // too: minute 1002 is 16 h 42 min after 08:00, that is 2026-03-02T00:42:00Z.
        return QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).addSecs(60 * minute).toString(Qt::ISODate).toStdString();
    }

    const std::string c1 = idFor("c-1");
    const std::string c2 = idFor("c-2");
    QString userId;
    // Built together with the fixture, before SetUp signs anyone in, so the repository has to find
    // the session when it is used, not when it is constructed.
    Repo repo{qidFor("c-1")};
};

TEST_F(RepoTest, RowsAreTheCompanysNewestFirstAtMost1000) {
    Json mine = Json::array();
    // Three rows more than one read answers. Newest first, a1002 leads, and the cut after 1000
    // rows drops the oldest, a0, a1 and a2, which leaves a3 as the last.
    for (int i = 0; i < 1003; ++i) {
        mine.push_back({{"company_id", c1}, {"code", "A" + std::to_string(i)}, {"name", "a" + std::to_string(i)}, {"created_at", minute(i)}});
    }
    backend.tables().insert("articles", mine);
    // The other company's row is the newest of all. If the company filter were missing, or applied
    // after the cut, this row would take a place among the 1000 and a3 would no longer be the
    // last.
    backend.tables().insert("articles", Json::array({{{"company_id", c2}, {"code", "X"}, {"name", "other"}, {"created_at", minute(2000)}}}));
    const std::vector<Json> rows = awaitTask(repo.rows("articles"));
    // Asserted, not just expected, because front and back below must not be called on an empty
    // list.
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows.front()["name"], "a1002");
    EXPECT_EQ(rows.back()["name"], "a3");
    EXPECT_FALSE(column(rows, "company_id").contains(qidFor("c-2")));
}

TEST_F(RepoTest, FavouritesFirstThenAscendingSortWithinEachGroup) {
    Json rows = Json::array();
    // Given in mixed order, so that the order of insertion cannot pass for the sorted one. Two
    // rows carry a null, one in each of the ordering columns.
    for (const auto &[name, favourite, sort] : std::vector<std::tuple<const char *, Json, Json>>{
             {"fav-2", true, 2}, {"plain-1", false, 1}, {"unset-0", nullptr, 0}, {"fav-1", true, 1}, {"plain-3", false, 3},
             {"fav-none", true, nullptr}}) {
        rows.push_back({{"company_id", c1}, {"code", name}, {"name", name}, {"is_favorite", favourite}, {"sort", sort}});
    }
    backend.tables().insert("glass_types", rows);
    const std::vector<Json> read =
        awaitTask(repo.rows("glass_types", {.order = "sort", .ascending = true, .orderFirst = "is_favorite"}));
    // The favourite column runs true, false, null, and the sort within it ascends with null at the
    // end. So fav-none closes the favourites, and unset-0 comes last of all although its sort, 0,
    // is the lowest.
    EXPECT_EQ(column(read, "name"), QStringList({"fav-1", "fav-2", "fav-none", "plain-1", "plain-3", "unset-0"}));
}

TEST_F(RepoTest, EqualityFiltersApplyTogetherWithTheCompany) {
    // Each row after the first fails exactly one condition: the unit, the kind or the company.
    // Dropping any one of the three filters would therefore bring one more name into the answer.
    backend.tables().insert("articles", Json::array({
                                            {{"company_id", c1}, {"code", "1"}, {"name", "hit"}, {"kind", "hardware"}, {"unit", "pcs"}},
                                            {{"company_id", c1}, {"code", "2"}, {"name", "other unit"}, {"kind", "hardware"}, {"unit", "m"}},
                                            {{"company_id", c1}, {"code", "3"}, {"name", "other kind"}, {"kind", "gasket"}, {"unit", "pcs"}},
                                            {{"company_id", c2}, {"code", "4"}, {"name", "other company"}, {"kind", "hardware"}, {"unit", "pcs"}},
                                        }));
    const std::vector<Json> rows = awaitTask(repo.rows("articles", {.eq = {{"kind", "hardware"}, {"unit", "pcs"}}}));
    EXPECT_EQ(column(rows, "name"), QStringList({"hit"}));
}

TEST_F(RepoTest, RowsEmbedRelatedRows) {
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", c1}, {"name", "Ana"}, {"phone", "069"}});
    // One quote has a customer and the later one has none. The later one is answered first, and
    // its missing customer must not drop the quote from the answer.
    backend.tables().insert("quotes", Json::array({{{"id", idFor("q-1")}, {"company_id", c1}, {"customer_id", idFor("k-1")}, {"created_at", minute(1)}},
                                                   {{"id", idFor("q-2")}, {"company_id", c1}, {"customer_id", nullptr}, {"created_at", minute(2)}}}));
    backend.tables().insert("orders", {{"id", idFor("o-1")}, {"company_id", c1}});
    backend.tables().insert("order_items", {{"id", idFor("oi-1")}, {"company_id", c1}, {"order_id", idFor("o-1")}, {"position", "P1"}});
    // This item hangs on an order of c-1 but belongs to c-2 itself. It is left out below because
    // the filter looks at the item's own company_id, not at that of its order.
    backend.tables().insert("order_items", {{"id", idFor("oi-2")}, {"company_id", c2}, {"order_id", idFor("o-1")}, {"position", "P1"}});
    backend.tables().insert("units", Json::array({{{"order_item_id", idFor("oi-1")}, {"company_id", c1}, {"code", "U2"}, {"serial", 2}},
                                                  {{"order_item_id", idFor("oi-1")}, {"company_id", c1}, {"code", "U1"}, {"serial", 1}},
                                                  {{"order_item_id", idFor("oi-2")}, {"company_id", c2}, {"code", "U7"}, {"serial", 7}}}));
    // A quote points to one customer, so the embedded value is an object, or null without a
    // customer. An item is pointed to by many units, so there the value is an array.
    const std::vector<Json> quotes = awaitTask(repo.rows("quotes", {.select = "id, customers(name, phone)"}));
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_EQ(quotes[0], Json({{"id", idFor("q-2")}, {"customers", nullptr}}));
    EXPECT_EQ(quotes[1], Json({{"id", idFor("q-1")}, {"customers", {{"name", "Ana"}, {"phone", "069"}}}}));
    const std::vector<Json> items = awaitTask(repo.rows("order_items", {.select = "id, units(serial)"}));
    ASSERT_EQ(items.size(), 1u);
    // The units stand in the order they were inserted, 2 before 1, not sorted by serial. Unit 7
    // belongs to the other item and must not show up here.
    EXPECT_EQ(items[0]["units"], Json::parse(R"([{"serial":2},{"serial":1}])"));
}

TEST_F(RepoTest, InsertStoresTheRepositorysCompanyOverAForeignOne) {
    const Json row = awaitTask(repo.insert("customers", {{"name", "Besa"}, {"company_id", c2}}));
    EXPECT_EQ(row["company_id"], c1);
    EXPECT_EQ(row["name"], "Besa");
    EXPECT_TRUE(row["id"].is_string() && !row["id"].get<std::string>().empty());
    EXPECT_TRUE(row["created_at"].is_string());
    // Read straight from the backend's tables, past the repository's filter, so a row stored under
    // the wrong company would be seen here too.
    const std::vector<Json> stored = backend.tables().rows("customers");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["company_id"], c1);
    EXPECT_EQ(stored[0]["id"], row["id"]);
}

TEST_F(RepoTest, InsertAnswersTheBackendsDefaults) {
    const Json row = awaitTask(repo.insert("colors", {{"code", "9016"}, {"name", "RAL 9016"}}));
    // The insert did not send is_active, so its value shows that the answer is the row as stored,
    // not an echo of what was sent.
    EXPECT_EQ(row["is_active"], true);
}

TEST_F(RepoTest, InsertFailsUnlessExactlyOneRowComesBack) {
    // The insert succeeds by its status but answers an empty array where one object is expected,
    // which is a wrong result type and not a refusal. The fault serves one request, so the second
    // insert meets the next one.
    backend.fault("POST", "/rest/v1/customers", Fault::respond(201, Json::array(), 1));
    EXPECT_THROW(awaitTask(repo.insert("customers", {{"name", "A"}})), ResultTypeError);

    backend.fault("POST", "/rest/v1/customers",
                  Fault::respond(406, {{"code", "PGRST116"},
                                       {"message", "JSON object requested, multiple (or no) rows returned"},
                                       {"details", "The result contains 2 rows"},
                                       {"hint", nullptr}},
                                 1));
    // Here the backend itself refuses, so the failure is a BackendError that keeps the status and
    // the code for the caller to tell cases apart.
    const auto error = awaitFailure<BackendError>(repo.insert("customers", {{"name", "B"}}));
    EXPECT_TRUE(error.isRefusal());
    EXPECT_EQ(error.status(), 406);
    EXPECT_EQ(error.code(), "PGRST116");
}

TEST_F(RepoTest, UpdateAndRemoveAddressTheRowByIdAlone) {
    // Both rows belong to c-2 while the repository is that of c-1. The changes still reach them,
    // because update and remove add no company condition; what may be changed is left to the
    // backend's rules.
    backend.tables().insert("expenses", Json::array({{{"id", idFor("e-1")}, {"company_id", c2}, {"category", "rent"}, {"amount", 10}},
                                                     {{"id", idFor("e-2")}, {"company_id", c2}, {"category", "rent"}, {"amount", 20}}}));
    awaitTask(repo.update("expenses", qidFor("e-1"), {{"amount", 15}}));
    awaitTask(repo.remove("expenses", qidFor("e-2")));
    // The whole request lines are compared, so an added company filter would fail here even if the
    // stored rows came out the same.
    EXPECT_EQ(withNames(backend.requestLines()),
              QList<QByteArray>({"PATCH /rest/v1/expenses?id=eq.e-1", "DELETE /rest/v1/expenses?id=eq.e-2"}));
    const std::vector<Json> stored = backend.tables().rows("expenses");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["amount"], 15);
    // An update sends the given values without the repository's company, otherwise this row would
    // have moved to c-1.
    EXPECT_EQ(stored[0]["company_id"], c2);
}

TEST_F(RepoTest, UpsertKeepsAnOmittedColumn) {
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", c1}, {"name", "Ana"}, {"phone", "+355 69 111"}});
    // The id exists, so the row is merged: the name is replaced and the phone, which is not sent,
    // stays.
    awaitTask(repo.upsert("customers", {{"id", idFor("k-1")}, {"name", "Ana Vila"}}, "id"));
    // No row has this id, so one is inserted, and the company given by the caller gives way to the
    // repository's, as on insert.
    awaitTask(repo.upsert("customers", {{"id", idFor("k-2")}, {"name", "Besa"}, {"company_id", c2}}, "id"));
    const std::vector<Json> stored = backend.tables().rows("customers");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["phone"], "+355 69 111");
    EXPECT_EQ(stored[0]["name"], "Ana Vila");
    EXPECT_EQ(stored[1]["company_id"], c1);
    EXPECT_EQ(stored[1]["name"], "Besa");
}

TEST_F(RepoTest, UpsertOnTwoColumnsMergesIntoTheCompanysRow) {
    backend.tables().insert("company_assets", Json::array({
                                                  {{"company_id", c1}, {"kind", "logo"}, {"data", "old"}, {"mime", "image/png"}},
                                                  {{"company_id", c2}, {"kind", "logo"}, {"data", "theirs"}, {"mime", nullptr}},
                                              }));
    // The conflict columns include company_id, which the caller does not pass; the repository
    // supplies it. The pair c-1 and logo then finds the first row, while the second shares only
    // the kind and is left alone.
    awaitTask(repo.upsert("company_assets", {{"kind", "logo"}, {"data", "new"}}, "company_id,kind"));
    const std::vector<Json> stored = backend.tables().rows("company_assets");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["data"], "new");
    EXPECT_EQ(stored[0]["mime"], "image/png");
    EXPECT_EQ(stored[1]["data"], "theirs");
}

TEST_F(RepoTest, RpcAnswersTheTypeTheCallerAsksFor) {
    // Filled by the handler through a reference, to check below that the parameters arrive
    // unchanged.
    Json seen;
    backend.onRpc("invoice_from_quote", [&](const Json &params, const HttpRequest &) {
        seen = params;
        return Json("inv-1");
    }, QStringList{"p_quote"});
    backend.onRpc("invite_member", [](const Json &, const HttpRequest &) {
        return Json({{"joined", false}, {"emailed", true}});
    }, QStringList{"p_email"});
    backend.onRpc("admin_overview", [](const Json &, const HttpRequest &) { return Json::array({1, 2}); }, QStringList{});
    // Answers null, which suits a call made without a result type but not one that asks for a
    // list.
    backend.onRpc("recalc_quote", [](const Json &, const HttpRequest &) { return Json(); }, QStringList{"p_quote"});

    EXPECT_EQ(awaitTask(repo.rpc<QString>("invoice_from_quote", {{"p_quote", "q-1"}})), "inv-1");
    EXPECT_EQ(seen, Json({{"p_quote", "q-1"}}));
    EXPECT_EQ(awaitTask(repo.rpc<Json>("invite_member", {{"p_email", "a@b.al"}})),
              Json({{"joined", false}, {"emailed", true}}));
    EXPECT_EQ(awaitTask(repo.rpc<std::vector<Json>>("admin_overview")).size(), 2u);
    EXPECT_NO_THROW(awaitTask(repo.rpc("recalc_quote", {{"p_quote", "q-1"}})));

    EXPECT_THROW(awaitTask(repo.rpc<QString>("invite_member", {{"p_email", "a@b.al"}})), ResultTypeError);
    // Asking for Json does not mean accepting any value: a bare string is turned down where the
    // object of invite_member passes.
    EXPECT_THROW(awaitTask(repo.rpc<Json>("invoice_from_quote", {{"p_quote", "q-1"}})), ResultTypeError);
    EXPECT_THROW(awaitTask(repo.rpc<std::vector<Json>>("recalc_quote", {{"p_quote", "q-1"}})), ResultTypeError);
}

TEST_F(RepoTest, RpcRefusalCarriesTheBackendsMessage) {
    backend.onRpc("set_quote_total", [](const Json &, const HttpRequest &) -> Json {
        throw RestRefusal("P0001", "quote is converted");
    }, QStringList{"p_quote", "p_total"});
    // The call asks for no result, yet a refusal must still reach the caller as a failure, with
    // the code and the message thrown by the handler.
    const auto error = awaitFailure<BackendError>(repo.rpc("set_quote_total", {{"p_quote", "q-1"}, {"p_total", 10}}));
    EXPECT_TRUE(error.isRefusal());
    EXPECT_EQ(error.code(), "P0001");
    EXPECT_STREQ(error.what(), "quote is converted");
}

TEST_F(RepoTest, UserIdFollowsTheSignedInSession) {
    // SetUp has signed the owner in, so the session is cleared first. The same repository object
    // then follows each change, which shows that it keeps no copy of the user id.
    client().clearSession();
    EXPECT_EQ(repo.userId(), std::nullopt);
    client().setSession("u-1", "token");
    EXPECT_EQ(repo.userId(), std::optional<QString>("u-1"));
    client().clearSession();
    EXPECT_EQ(repo.userId(), std::nullopt);
}

} // namespace
} // namespace tesmaro::test
