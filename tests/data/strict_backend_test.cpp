// The local backend is as strict as the hosted one: requests it must refuse, with the hosted
// backend's status and code, and rows that row security hides, each sent by the real client as a
// signed-in user, the anonymous role or with a bad token.
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "tests/support/backend_test.h"
#include "server/local/quote_procedures.h"

#include <QRegularExpression>

#include <functional>

namespace tesmaro::test {
namespace {

// Who sends the request.
enum class Sender { Owner, Sales, Accountant, Stranger, Inactive, Anonymous, Expired, Forged };

struct StrictCase {
    const char *name;
    Sender sender;
    QByteArray method;
    // The path and query; "{k-mine}" and the like stand for the uuids of those names.
    QByteArray target;
    const char *body;          // JSON, or nullptr for none
    HttpHeaders headers;
    int status;                // the hosted backend's answer
    const char *code;          // its error code, empty for a success
    int rows = -1;             // rows in a successful answer (a list), -1 when not looked at
    const char *unchanged = nullptr;  // a customer whose name must still be "Ana"/"Theirs"
};

void PrintTo(const StrictCase &c, std::ostream *out) {
    *out << c.name;
}

// The text with every "{name}" written as the uuid of that name; other text stays as it is.
QByteArray withFixtureIds(const QByteArray &text) {
    static const QRegularExpression braced(QStringLiteral("\\{([a-z0-9-]+)\\}"));
    QString out = QString::fromUtf8(text);
    QRegularExpressionMatch match;
    while ((match = braced.match(out)).hasMatch()) out.replace(match.capturedStart(), match.capturedLength(), qidFor(match.captured(1).toStdString()));
    return out.toUtf8();
}

const HttpHeaders kOneRow{{"Accept", "application/vnd.pgrst.object+json"}};
const HttpHeaders kRepresentation{{"Prefer", "return=representation"}};
const HttpHeaders kMerge{{"Prefer", "resolution=merge-duplicates"}};

// Two companies, "mine" with its owner, a sales member, an accountant and a switched-off member,
// and "theirs" with its own customer and quote; one user belongs to no company.
class StrictBackend : public BackendTest, public ::testing::WithParamInterface<StrictCase> {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-mine"));
        addCompany(qidFor("c-theirs"));
        const QString owner = auth.addUser(QStringLiteral("owner@example.com"), QStringLiteral("owner-pass-1"));
        addMember(qidFor("c-mine"), owner, QStringLiteral("owner"));
        addMember(qidFor("c-mine"), auth.addUser(QStringLiteral("sales@example.com"), QStringLiteral("sales-pass-1")),
                  QStringLiteral("sales"));
        addMember(qidFor("c-mine"), auth.addUser(QStringLiteral("books@example.com"), QStringLiteral("books-pass-1")),
                  QStringLiteral("accountant"));
        addMember(qidFor("c-mine"), auth.addUser(QStringLiteral("gone@example.com"), QStringLiteral("gone-pass-1")),
                  QStringLiteral("owner"), false);
        auth.addUser(QStringLiteral("stranger@example.com"), QStringLiteral("stranger-pass-1"));
        auto &t = backend.tables();
        t.insert("customers", Json::array({{{"id", idFor("k-mine")}, {"company_id", idFor("c-mine")}, {"name", "Ana"}},
                                           {{"id", idFor("k-theirs")}, {"company_id", idFor("c-theirs")}, {"name", "Theirs"}}}));
        t.insert("quotes", Json::array({{{"id", idFor("q-mine")}, {"company_id", idFor("c-mine")}, {"customer_id", idFor("k-mine")}},
                                        {{"id", idFor("q-theirs")}, {"company_id", idFor("c-theirs")}, {"customer_id", idFor("k-theirs")}}}));
        t.insert("articles", {{"id", idFor("a-mine")}, {"company_id", idFor("c-mine")}, {"code", "DOR"}, {"name", "Dorezë"}});
        t.insert("article_costs", {{"company_id", idFor("c-mine")}, {"article_id", idFor("a-mine")}, {"cost_price", 4.5}});
    }

    QuoteProcedures procedures{backend};

    void sendAs(Sender sender) {
        const auto tokenOf = [&](const char *email) {
            const TestAuth::Session session = auth.sessionFor(QString::fromLatin1(email));
            client().setSession(session.userId, session.accessToken);
        };
        switch (sender) {
        case Sender::Owner: tokenOf("owner@example.com"); break;
        case Sender::Sales: tokenOf("sales@example.com"); break;
        case Sender::Accountant: tokenOf("books@example.com"); break;
        case Sender::Stranger: tokenOf("stranger@example.com"); break;
        case Sender::Inactive: tokenOf("gone@example.com"); break;
        case Sender::Anonymous: client().clearSession(); break;
        case Sender::Expired:
            tokenOf("owner@example.com");
            auth.expireAccessTokens();
            break;
        case Sender::Forged: client().setSession(qidFor("forger"), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.forged.sig")); break;
        }
    }

    [[nodiscard]] std::string customerName(const char *id) {
        for (const Json &row : backend.tables().rows("customers")) {
            if (row["id"] == idFor(id)) return row["name"].get<std::string>();
        }
        return {};
    }
};

TEST_P(StrictBackend, AnswersAsTheHostedBackend) {
    const StrictCase &c = GetParam();
    sendAs(c.sender);
    BackendRequest request;
    request.method = c.method;
    request.target = withFixtureIds(c.target);
    if (c.body != nullptr) request.body = withFixtureIds(c.body);
    request.headers = c.headers;
    if (*c.code == '\0') {
        const BackendResponse response = awaitTask(client().send(request));
        EXPECT_EQ(response.status, c.status);
        if (c.rows >= 0) {
            const Json body = BackendClient::parseBody(response);
            ASSERT_TRUE(body.is_array()) << body.dump();
            EXPECT_EQ(int(body.size()), c.rows) << body.dump();
        }
    } else {
        const auto error = awaitFailure<BackendError>(client().send(request));
        EXPECT_TRUE(error.isRefusal());
        EXPECT_EQ(error.status(), c.status) << error.what();
        EXPECT_EQ(error.code(), QString::fromLatin1(c.code)) << error.what();
    }
    if (c.unchanged != nullptr) {
        EXPECT_EQ(customerName(c.unchanged), std::string(c.unchanged) == "k-mine" ? "Ana" : "Theirs");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StrictBackend,
    ::testing::Values(
        // --- the schema ---
        StrictCase{"unknown_table", Sender::Owner, "GET", "/rest/v1/widgets", nullptr, {}, 404, "PGRST205"},
        StrictCase{"internal_table", Sender::Owner, "GET", "/rest/v1/platform_admins", nullptr, {}, 404, "PGRST205"},
        StrictCase{"unknown_column_in_body", Sender::Owner, "POST", "/rest/v1/customers",
                   R"({"company_id":"{c-mine}","name":"Besa","colour":"red"})", {}, 400, "PGRST204"},
        StrictCase{"unknown_column_in_filter", Sender::Owner, "GET", "/rest/v1/customers?colour=eq.red", nullptr, {}, 400, "42703"},
        StrictCase{"unknown_column_in_select", Sender::Owner, "GET", "/rest/v1/customers?select=id%2Ccolour", nullptr, {}, 400, "42703"},
        StrictCase{"unknown_column_in_order", Sender::Owner, "GET", "/rest/v1/customers?order=colour.asc", nullptr, {}, 400, "42703"},
        StrictCase{"unknown_relation", Sender::Owner, "GET", "/rest/v1/customers?select=*%2Cwidgets%28*%29", nullptr, {}, 400, "PGRST200"},
        StrictCase{"malformed_uuid_in_filter", Sender::Owner, "GET", "/rest/v1/quotes?id=eq.q-1", nullptr, {}, 400, "22P02"},
        StrictCase{"malformed_uuid_in_body", Sender::Owner, "POST", "/rest/v1/customers", R"({"company_id":"c-1","name":"Besa"})",
                   {}, 400, "22P02"},
        StrictCase{"text_for_a_number", Sender::Owner, "PATCH", "/rest/v1/quotes?id=eq.{q-mine}", R"({"discount_pct":"ten"})",
                   {}, 400, "22P02"},
        StrictCase{"fraction_for_an_integer", Sender::Owner, "POST", "/rest/v1/quote_items",
                   R"({"quote_id":"{q-mine}","company_id":"{c-mine}","position":"P1","qty":1.5})", {}, 400, "22P02"},
        StrictCase{"no_timestamp", Sender::Owner, "PATCH", "/rest/v1/quotes?id=eq.{q-mine}", R"({"sent_at":"yesterday"})",
                   {}, 400, "22007"},
        StrictCase{"missing_required_value", Sender::Owner, "POST", "/rest/v1/customers", R"({"company_id":"{c-mine}"})",
                   {}, 400, "23502"},
        StrictCase{"missing_parent", Sender::Owner, "POST", "/rest/v1/quote_items",
                   R"({"quote_id":"{q-nowhere}","company_id":"{c-mine}","position":"P1"})", {}, 409, "23503"},
        StrictCase{"duplicate_key", Sender::Owner, "POST", "/rest/v1/customers", R"({"id":"{k-mine}","company_id":"{c-mine}","name":"Ana"})",
                   {}, 409, "23505"},
        StrictCase{"deleting_a_row_still_referred_to", Sender::Owner, "DELETE", "/rest/v1/customers?id=eq.{k-mine}", nullptr,
                   {}, 409, "23503", -1, "k-mine"},
        StrictCase{"on_conflict_naming_no_key", Sender::Owner, "POST", "/rest/v1/customers?on_conflict=name",
                   R"({"company_id":"{c-mine}","name":"Ana"})", kMerge, 400, "42P10"},
        StrictCase{"bulk_insert_with_other_keys", Sender::Owner, "POST", "/rest/v1/customers",
                   R"([{"company_id":"{c-mine}","name":"A"},{"company_id":"{c-mine}","name":"B","city":"Vlorë"}])", {}, 400, "PGRST102"},
        StrictCase{"update_without_filter", Sender::Owner, "PATCH", "/rest/v1/customers", R"({"name":"All"})", {}, 400, "21000"},
        StrictCase{"one_row_of_none", Sender::Owner, "GET", "/rest/v1/quotes?id=eq.{q-theirs}", nullptr, kOneRow, 406, "PGRST116"},
        StrictCase{"one_row_of_four", Sender::Owner, "GET", "/rest/v1/memberships?select=id", nullptr, kOneRow, 406, "PGRST116"},
        StrictCase{"unknown_procedure", Sender::Owner, "POST", "/rest/v1/rpc/archive_quote", R"({"p_quote":"{q-mine}"})",
                   {}, 404, "PGRST202"},
        StrictCase{"procedure_with_other_parameters", Sender::Owner, "POST", "/rest/v1/rpc/recalc_quote",
                   R"({"quote":"{q-mine}"})", {}, 404, "PGRST202"},
        // --- row security ---
        StrictCase{"another_companys_rows_are_not_read", Sender::Owner, "GET", "/rest/v1/customers", nullptr, {}, 200, "", 1},
        StrictCase{"another_companys_row_is_not_changed", Sender::Owner, "PATCH", "/rest/v1/customers?id=eq.{k-theirs}",
                   R"({"name":"Mine now"})", kRepresentation, 200, "", 0, "k-theirs"},
        StrictCase{"another_companys_row_is_not_deleted", Sender::Owner, "DELETE", "/rest/v1/customers?id=eq.{k-theirs}", nullptr,
                   {}, 204, "", -1, "k-theirs"},
        StrictCase{"no_insert_into_another_company", Sender::Owner, "POST", "/rest/v1/customers",
                   R"({"company_id":"{c-theirs}","name":"Besa"})", {}, 403, "42501"},
        StrictCase{"no_moving_a_row_to_another_company", Sender::Owner, "PATCH", "/rest/v1/customers?id=eq.{k-mine}",
                   R"({"company_id":"{c-theirs}"})", {}, 403, "42501"},
        StrictCase{"no_procedure_on_another_companys_quote", Sender::Owner, "POST", "/rest/v1/rpc/recalc_quote",
                   R"({"p_quote":"{q-theirs}"})", {}, 403, "42501"},
        StrictCase{"no_quote_created_for_another_company", Sender::Owner, "POST", "/rest/v1/rpc/create_quote_with_id",
                   R"({"p_id":"{q-new}","p_company":"{c-theirs}","p_customer":null,"p_title":null})", {}, 403, "42501"},
        StrictCase{"a_member_writes_the_companys_rows", Sender::Sales, "PATCH", "/rest/v1/customers?id=eq.{k-mine}",
                   R"({"name":"Ana Vila"})", kRepresentation, 200, "", 1},
        StrictCase{"costs_are_hidden_from_sales", Sender::Sales, "GET", "/rest/v1/article_costs", nullptr, {}, 200, "", 0},
        StrictCase{"costs_are_read_by_the_accountant", Sender::Accountant, "GET", "/rest/v1/article_costs", nullptr, {}, 200, "", 1},
        // Cost rows are keyed by what they cost, without an id of their own.
        StrictCase{"cost_rows_have_no_id_to_order_by", Sender::Accountant, "GET", "/rest/v1/article_costs?order=id.asc", nullptr,
                   {}, 400, "42703"},
        StrictCase{"cost_rows_page_by_their_key", Sender::Accountant, "GET",
                   "/rest/v1/article_costs?order=article_id.asc&limit=1000", nullptr, {}, 200, "", 1},
        StrictCase{"the_catalogue_is_kept_by_owner_and_admin", Sender::Sales, "POST", "/rest/v1/articles",
                   R"({"company_id":"{c-mine}","code":"X","name":"X"})", {}, 403, "42501"},
        StrictCase{"production_rows_are_the_backends", Sender::Owner, "POST", "/rest/v1/orders", R"({"company_id":"{c-mine}"})",
                   {}, 403, "42501"},
        StrictCase{"a_switched_off_member_sees_nothing", Sender::Inactive, "GET", "/rest/v1/customers", nullptr, {}, 200, "", 0},
        StrictCase{"a_user_without_company_sees_nothing", Sender::Stranger, "GET", "/rest/v1/quotes", nullptr, {}, 200, "", 0},
        StrictCase{"the_key_alone_reads_nothing", Sender::Anonymous, "GET", "/rest/v1/customers", nullptr, {}, 200, "", 0},
        StrictCase{"the_key_alone_inserts_nothing", Sender::Anonymous, "POST", "/rest/v1/customers",
                   R"({"company_id":"{c-mine}","name":"Besa"})", {}, 401, "42501"},
        StrictCase{"the_key_alone_calls_no_procedure", Sender::Anonymous, "POST", "/rest/v1/rpc/recalc_quote",
                   R"({"p_quote":"{q-mine}"})", {}, 401, "42501"},
        StrictCase{"an_expired_token", Sender::Expired, "GET", "/rest/v1/customers", nullptr, {}, 401, "PGRST303"},
        StrictCase{"a_token_the_backend_never_issued", Sender::Forged, "GET", "/rest/v1/customers", nullptr, {}, 401, "PGRST301"}),
    [](const ::testing::TestParamInfo<StrictCase> &info) { return std::string(info.param.name); });

TEST_F(StrictBackend, TheAnonymousRoleMayCallTheCustomerPortalsProcedures) {
    backend.onRpc("portal_quote", [](const Json &params, const HttpRequest &) { return params; });
    client().clearSession();
    EXPECT_EQ(awaitTask(client().rpc("portal_quote", {{"p_token", "t-1"}})), Json({{"p_token", "t-1"}}));
}

// The hosted backend answers at most its row cap of rows, pages by offset or Range, and counts
// in Content-Range.
class RowCap : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        owner = signInAs(QStringLiteral("owner@example.com"));
        addMember(qidFor("c-1"), owner);
        Json rows = Json::array();
        for (int i = 0; i < 1201; ++i) rows.push_back({{"company_id", idFor("c-1")}, {"name", "K" + std::to_string(i)}});
        backend.tables().insert("customers", rows);
    }

    QString owner;
};

struct CapCase {
    const char *name;
    QByteArray target;
    HttpHeaders headers;
    int status;
    std::size_t rows;
    QByteArray contentRange;
};

void PrintTo(const CapCase &c, std::ostream *out) {
    *out << c.name;
}

class RowCaps : public RowCap, public ::testing::WithParamInterface<CapCase> {};

TEST_P(RowCaps, AnswerAtMostTheCap) {
    const CapCase &c = GetParam();
    HttpRequest request;
    request.method = "GET";
    request.target = c.target;
    request.headers = c.headers;
    const HttpResponse response = backend.tables().handle(request, Caller::user(owner));
    EXPECT_EQ(response.status, c.status) << response.body.toStdString();
    const Json body = Json::parse(response.body.toStdString(), nullptr, false);
    if (c.status < 400) {
        EXPECT_EQ(body.size(), c.rows);
    }
    QByteArray range;
    for (const auto &[name, value] : response.headers) {
        if (name == "Content-Range") range = value;
    }
    EXPECT_EQ(range, c.contentRange);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, RowCaps,
    ::testing::Values(
        CapCase{"no_limit", "/rest/v1/customers?select=id", {}, 200, 1000, "0-999/*"},
        CapCase{"a_limit_above_the_cap", "/rest/v1/customers?select=id&limit=5000", {}, 200, 1000, "0-999/*"},
        CapCase{"the_second_page", "/rest/v1/customers?select=id&order=id.asc&limit=1000&offset=1000", {}, 200, 201, "1000-1200/*"},
        CapCase{"past_the_end", "/rest/v1/customers?select=id&limit=1000&offset=2000", {}, 200, 0, "*/*"},
        CapCase{"a_range", "/rest/v1/customers?select=id", {{"Range", "1000-1999"}}, 200, 201, "1000-1200/*"},
        CapCase{"counted", "/rest/v1/customers?select=id", {{"Prefer", "count=exact"}}, 206, 1000, "0-999/1201"},
        CapCase{"counted_all", "/rest/v1/customers?select=id&name=eq.K7", {{"Prefer", "count=exact"}}, 200, 1, "0-0/1"},
        CapCase{"counted_past_the_end", "/rest/v1/customers?select=id&offset=5000", {{"Prefer", "count=exact"}}, 416, 0, ""}),
    [](const ::testing::TestParamInfo<CapCase> &info) { return std::string(info.param.name); });

TEST_F(RowCap, ATestMaySetAnotherCap) {
    backend.setRowCap(50);
    EXPECT_EQ(awaitTask(client().from("customers").select("id").list()).size(), 50u);
}

} // namespace
} // namespace tesmaro::test
