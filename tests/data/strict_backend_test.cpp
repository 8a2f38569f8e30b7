// The local backend is as strict as the hosted one: requests it must refuse, with the hosted
// backend's status and code, and rows that row security hides, each sent by the real client as a
// signed-in user, the anonymous role or with a bad token.
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "tests/support/backend_test.h"
#include "server/local/company_procedures.h"
#include "server/local/quote_procedures.h"
#include "server/local/root_procedures.h"

#include <QRegularExpression>

#include <functional>

namespace tesmaro::test {
namespace {

// Who sends the request.
enum class Sender { Owner, Sales, Accountant, Production, Field, Partner, Both, Stranger, Inactive, Anonymous, Expired, Forged };

// One request and the answer it must get. The texts of target and body go through withFixtureIds
// before sending, so cases name rows by their fixture names.
struct StrictCase {
    // Also the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, as GoogleTest demands.
    const char *name;
    Sender sender;
    QByteArray method;
    // The path and query; "{k-mine}" and the like stand for the uuids of those names.
    QByteArray target;
    const char *body;          // JSON, or nullptr for none
    // Sent besides whatever the client adds itself; most often a Prefer or Accept header from the
    // constants below.
    HttpHeaders headers;
    int status;                // the hosted backend's answer
    // Also chooses how the test waits: an empty code expects an answer, any other text expects a
    // BackendError.
    const char *code;          // its error code, empty for a success
    int rows = -1;             // rows in a successful answer (a list), -1 when not looked at
    const char *unchanged = nullptr;  // a customer whose name must still be "Ana"/"Theirs"
};

// Makes a failing case print its name instead of the struct's bytes.
void PrintTo(const StrictCase &c, std::ostream *out) {
    *out << c.name;
}

// The text with every "{name}" written as the uuid of that name; other text stays as it is.
QByteArray withFixtureIds(const QByteArray &text) {
    // Lower-case letters, digits and hyphens between braces, at least one. The braces of the JSON
    // bodies do not match, because a quote follows them: in {"id":"{k-mine}"} only the inner
    // {k-mine} is replaced. Static, so the pattern is compiled once.
    static const QRegularExpression braced(QStringLiteral("\\{([a-z0-9-]+)\\}"));
    QString out = QString::fromUtf8(text);
    // Each round searches the text from its start again and replaces the first name found. This
    // ends only because qidFor answers a uuid without braces; one in braces would match the
    // pattern again without end.
    QRegularExpressionMatch match;
    while ((match = braced.match(out)).hasMatch()) out.replace(match.capturedStart(), match.capturedLength(), qidFor(match.captured(1).toStdString()));
    // Back to UTF-8, as the bodies hold letters such as the ë of Vlorë.
    return out.toUtf8();
}

// Asks for one object instead of a list. PostgREST answers 406 unless exactly one row matches,
// which the cases try with none and with several.
const HttpHeaders kOneRow{{"Accept", "application/vnd.pgrst.object+json"}};
// Makes a write answer the rows it touched, so a case can count them: 0 rows shows that a change
// was let through but reached nothing.
const HttpHeaders kRepresentation{{"Prefer", "return=representation"}};
// An insert whose key is already stored changes that row; without it the same insert is a
// duplicate and gets 409.
const HttpHeaders kMerge{{"Prefer", "resolution=merge-duplicates"}};
// An insert whose key is already stored is passed over and the stored row stays as it is.
const HttpHeaders kIgnore{{"Prefer", "resolution=ignore-duplicates"}};
// Two preferences in one header, parted by a comma.
const HttpHeaders kMergeRepresentation{{"Prefer", "resolution=merge-duplicates,return=representation"}};

// Two companies, "mine" with its owner, a member of each other role and a switched-off member,
// and "theirs" with its own customer and quote; one user is an admin of both, one belongs to no
// company. "mine" has an order with a unit, an invoice and a measurement its field worker sent.
class StrictFixture : public BackendTest {
protected:
    // Rows are written parents first: companies and users, then customers, quotes, positions and
    // what hangs under them. The names given to idFor are the ones the cases write in braces, so
    // renaming one here breaks the cases that use it.
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-mine"));
        addCompany(qidFor("c-theirs"));
        // Each address here must match the one sendAs uses for that sender. The passwords play no
        // part in the cases, since sessions are issued without them.
        const QString owner = auth.addUser(QStringLiteral("owner@example.com"), QStringLiteral("owner-pass-1"));
        addMember(qidFor("c-mine"), owner, QStringLiteral("owner"));
        addMember(qidFor("c-mine"), auth.addUser(QStringLiteral("sales@example.com"), QStringLiteral("sales-pass-1")),
                  QStringLiteral("sales"));
        addMember(qidFor("c-mine"), auth.addUser(QStringLiteral("books@example.com"), QStringLiteral("books-pass-1")),
                  QStringLiteral("accountant"));
        // The last argument switches the membership off. The role is owner on purpose: whatever
        // this user cannot see is hidden by the switch, not by the role.
        addMember(qidFor("c-mine"), auth.addUser(QStringLiteral("gone@example.com"), QStringLiteral("gone-pass-1")),
                  QStringLiteral("owner"), false);
        // The address is built from the role, which is why sendAs can name these three users
        // without keeping their ids.
        for (const char *role : {"production", "field", "partner"}) {
            const QString email = QString::fromLatin1(role) + QStringLiteral("@example.com");
            addMember(qidFor("c-mine"), auth.addUser(email, QStringLiteral("member-pass-1")), QString::fromLatin1(role));
        }
        // An admin in both companies, so a refusal to move a row between them cannot be explained
        // by a missing membership.
        const QString both = auth.addUser(QStringLiteral("both@example.com"), QStringLiteral("both-pass-1"));
        addMember(qidFor("c-mine"), both, QStringLiteral("admin"));
        addMember(qidFor("c-theirs"), both, QStringLiteral("admin"));
        // Gets a login and no membership.
        auth.addUser(QStringLiteral("stranger@example.com"), QStringLiteral("stranger-pass-1"));
        // Written through the tables without a caller, because several of these rows, such as
        // orders and positions, are refused when a member sends them.
        auto &t = backend.tables();
        // The two names are what customerName must still find after a case that sets unchanged.
        t.insert("customers", Json::array({{{"id", idFor("k-mine")}, {"company_id", idFor("c-mine")}, {"name", "Ana"}},
                                           {{"id", idFor("k-theirs")}, {"company_id", idFor("c-theirs")}, {"name", "Theirs"}}}));
        // Each quote refers to its company's customer. That reference is what makes deleting
        // k-mine fail with 23503.
        t.insert("quotes", Json::array({{{"id", idFor("q-mine")}, {"company_id", idFor("c-mine")}, {"customer_id", idFor("k-mine")}},
                                        {{"id", idFor("q-theirs")}, {"company_id", idFor("c-theirs")}, {"customer_id", idFor("k-theirs")}}}));
        t.insert("articles", {{"id", idFor("a-mine")}, {"company_id", idFor("c-mine")}, {"code", "DOR"}, {"name", "Dorezë"}});
        // One cost row: the accountant must read it and sales must get an empty list.
        t.insert("article_costs", {{"company_id", idFor("c-mine")}, {"article_id", idFor("a-mine")}, {"cost_price", 4.5}});
        // A position with its cost row and one without.
        t.insert("quote_items", Json::array({{{"id", idFor("i-mine")}, {"quote_id", idFor("q-mine")}, {"company_id", idFor("c-mine")},
                                              {"position", "P1"}, {"qty", 1}, {"unit_price", 100}},
                                             {{"id", idFor("i-bare")}, {"quote_id", idFor("q-mine")}, {"company_id", idFor("c-mine")},
                                              {"position", "P2"}, {"qty", 1}, {"unit_price", 18}}}));
        // Only i-mine gets a cost row; i-bare stays without, so a refused upsert for it is refused
        // as an insert and not as a change.
        t.insert("quote_item_costs", {{"company_id", idFor("c-mine")}, {"item_id", idFor("i-mine")}, {"unit_cost", 60}});
        // The child row that the cases try to move under the other company's quote.
        t.insert("sketch_reads", {{"id", idFor("s-mine")}, {"company_id", idFor("c-mine")}, {"quote_id", idFor("q-mine")}});
        t.insert("orders", {{"id", idFor("o-mine")}, {"company_id", idFor("c-mine")}, {"customer_id", idFor("k-mine")}});
        t.insert("order_items", {{"id", idFor("oi-mine")}, {"company_id", idFor("c-mine")}, {"order_id", idFor("o-mine")}, {"position", "P1"}});
        // The scan cases find the unit by this code, so it must stay the same as the p_code they
        // send.
        t.insert("units", {{"company_id", idFor("c-mine")}, {"order_item_id", idFor("oi-mine")}, {"code", "U-MINE-1"}, {"serial", 1}});
        // The payment and refund cases refer to this invoice.
        t.insert("invoices", {{"id", idFor("f-mine")}, {"company_id", idFor("c-mine")}, {"customer_id", idFor("k-mine")}, {"total", 500}});
        // Looked up after the loop above has added the user; before it there would be no id to
        // read.
        const std::string field = auth.userIdOf(QStringLiteral("field@example.com"))->toStdString();
        // sent_at makes this a measurement already sent, which locks its lines. It has no
        // customer, so a change of its notes alone is refused with 23502 and goes through once it
        // names one.
        t.insert("visits", {{"id", idFor("v-sent")}, {"company_id", idFor("c-mine")}, {"kind", "measurement"}, {"status", "done"},
                            {"created_by", field}, {"sent_at", "2026-03-04T05:06:07Z"},
                            {"measurements", Json::array({{{"room", "Kitchen"}, {"width", 1200}, {"height", 1400}}})}});
    }

    // The procedures that the cases call under /rest/v1/rpc/. No test calls these objects
    // directly: they are built on the backend and auth of the base class, which exist before the
    // members of this class, and stay there for the whole test.
    QuoteProcedures procedures{backend};
    CompanyProcedures companies{backend, auth};
    RootProcedures root{backend, auth};

    // Puts the sender's session into the client, so it has to run before the request is sent.
    // Every call for a user issues a new session.
    void sendAs(Sender sender) {
        // Takes a session from the sign-in service itself, without a password or a request.
        const auto tokenOf = [&](const char *email) {
            const SignInService::Session session = auth.sessionFor(QString::fromLatin1(email));
            client().setSession(session.userId, session.accessToken);
        };
        // There is no default, so a compiler that warns about unhandled enumerators points here
        // when a sender is added.
        switch (sender) {
        case Sender::Owner: tokenOf("owner@example.com"); break;
        case Sender::Sales: tokenOf("sales@example.com"); break;
        case Sender::Accountant: tokenOf("books@example.com"); break;
        case Sender::Production: tokenOf("production@example.com"); break;
        case Sender::Field: tokenOf("field@example.com"); break;
        case Sender::Partner: tokenOf("partner@example.com"); break;
        case Sender::Both: tokenOf("both@example.com"); break;
        case Sender::Stranger: tokenOf("stranger@example.com"); break;
        case Sender::Inactive: tokenOf("gone@example.com"); break;
        // Without a session the client sends as the anonymous role, with the backend's key alone.
        case Sender::Anonymous: client().clearSession(); break;
        case Sender::Expired:
            // The token has to be issued before it is made to expire: the other way round the
            // request would carry a fresh one and be answered.
            tokenOf("owner@example.com");
            auth.expireAccessTokens();
            break;
        // Shaped like a token but never issued here. The backend must tell it from an expired one:
        // 401 with PGRST301 instead of PGRST303.
        case Sender::Forged: client().setSession(qidFor("forger"), QStringLiteral("eyJhbGciOiJIUzI1NiJ9.forged.sig")); break;
        }
    }

    // Reads the stored row without a caller, so the other company's customer is found too. A row
    // that is gone gives an empty name, which fails the comparison: a case with unchanged also
    // proves that the row was not deleted.
    [[nodiscard]] std::string customerName(const char *id) {
        for (const Json &row : backend.tables().rows("customers")) {
            if (row["id"] == idFor(id)) return row["name"].get<std::string>();
        }
        return {};
    }
};

// Carries the cases of TEST_P and also serves the TEST_F tests further down. Those have no
// parameter, so SetUp and the helpers must not call GetParam.
class StrictBackend : public StrictFixture, public ::testing::WithParamInterface<StrictCase> {};

// Sends one case through the real client and checks the answer on the path its code chooses, then
// looks at the stored customer if the case names one.
TEST_P(StrictBackend, AnswersAsTheHostedBackend) {
    const StrictCase &c = GetParam();
    sendAs(c.sender);
    BackendRequest request;
    request.method = c.method;
    request.target = withFixtureIds(c.target);
    // A case without a body leaves the request's body unset instead of sending an empty JSON
    // value.
    if (c.body != nullptr) request.body = withFixtureIds(c.body);
    request.headers = c.headers;
    // An empty code means success. If such a request is refused after all, the BackendError leaves
    // awaitTask and fails the test.
    if (*c.code == '\0') {
        const BackendResponse response = awaitTask(client().send(request));
        EXPECT_EQ(response.status, c.status);
        // The body is parsed only when a case counts rows, since an answer with status 204 has
        // none to parse.
        if (c.rows >= 0) {
            const Json body = BackendClient::parseBody(response);
            // Checked before the count, because the size of a JSON object is its number of fields
            // and could match by chance.
            ASSERT_TRUE(body.is_array()) << body.dump();
            EXPECT_EQ(int(body.size()), c.rows) << body.dump();
        }
    } else {
        // Waits for the request to fail with this type.
        const auto error = awaitFailure<BackendError>(client().send(request));
        // The backend must have answered and said no; a lost connection would be another kind of
        // failure.
        EXPECT_TRUE(error.isRefusal());
        EXPECT_EQ(error.status(), c.status) << error.what();
        EXPECT_EQ(error.code(), QString::fromLatin1(c.code)) << error.what();
    }
    // Runs after a success as well as after a refusal. A change to a hidden row is answered as a
    // success with no rows, so only the stored name shows that nothing was written.
    if (c.unchanged != nullptr) {
        // The std::string compares the text of the name, where two char pointers would compare
        // addresses.
        EXPECT_EQ(customerName(c.unchanged), std::string(c.unchanged) == "k-mine" ? "Ana" : "Theirs");
    }
}

// Codes that begin with PGRST are PostgREST's own, the five-character ones are PostgreSQL's. Row
// security shows itself in two ways. Rows the sender may not see are simply not found: a PATCH on
// {k-theirs} answers 200 with 0 rows, a DELETE 204. A row the sender may not write is refused with
// 42501, as 403 for a signed-in user and 401 for the anonymous role. A new case belongs to one of
// these two before its status can be written down.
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
        // A parent that is nowhere is refused as another company's: the refusal tells nothing of it.
        StrictCase{"missing_parent", Sender::Owner, "POST", "/rest/v1/sketch_reads",
                   R"({"quote_id":"{q-nowhere}","company_id":"{c-mine}"})", {}, 403, "42501"},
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
        StrictCase{"procedure_with_an_extra_parameter", Sender::Owner, "POST", "/rest/v1/rpc/recalc_quote",
                   R"({"p_quote":"{q-mine}","p_force":true})", {}, 404, "PGRST202"},
        StrictCase{"a_merge_naming_one_new_key_twice", Sender::Owner, "POST", "/rest/v1/customers?on_conflict=id",
                   R"([{"id":"{k-new}","company_id":"{c-mine}","name":"A"},{"id":"{k-new}","company_id":"{c-mine}","name":"B"}])",
                   kMerge, 500, "21000"},
        StrictCase{"a_merge_naming_one_stored_key_twice", Sender::Owner, "POST", "/rest/v1/customers?on_conflict=id",
                   R"([{"id":"{k-mine}","company_id":"{c-mine}","name":"A"},{"id":"{k-mine}","company_id":"{c-mine}","name":"B"}])",
                   kMerge, 500, "21000", -1, "k-mine"},
        StrictCase{"an_ignoring_upsert_may_name_a_key_twice", Sender::Owner, "POST", "/rest/v1/customers?on_conflict=id",
                   R"([{"id":"{k-new}","company_id":"{c-mine}","name":"A"},{"id":"{k-new}","company_id":"{c-mine}","name":"B"}])",
                   kIgnore, 201, ""},
        StrictCase{"an_integer_out_of_range", Sender::Owner, "POST", "/rest/v1/quote_items",
                   R"({"quote_id":"{q-mine}","company_id":"{c-mine}","position":"P3","qty":2147483648})", {}, 400, "22003"},
        StrictCase{"an_integer_out_of_range_in_a_filter", Sender::Owner, "GET", "/rest/v1/quote_items?qty=eq.2147483648", nullptr,
                   {}, 400, "22003"},
        StrictCase{"a_day_the_calendar_lacks", Sender::Owner, "PATCH", "/rest/v1/quotes?id=eq.{q-mine}",
                   R"({"sent_at":"2026-02-30T10:00:00Z"})", {}, 400, "22008"},
        StrictCase{"columns_name_what_is_inserted", Sender::Owner, "POST", "/rest/v1/customers?columns=company_id%2Cname",
                   R"([{"company_id":"{c-mine}","name":"A","colour":"red"},{"company_id":"{c-mine}","name":"B","city":"Vlorë"}])",
                   kRepresentation, 201, "", 2},
        StrictCase{"columns_naming_an_unknown_column", Sender::Owner, "POST", "/rest/v1/customers?columns=company_id%2Ccolour",
                   R"({"company_id":"{c-mine}","name":"A"})", {}, 400, "PGRST204"},
        // The official clients quote every name of columns= on an insert of several rows.
        StrictCase{"columns_with_quoted_names", Sender::Owner, "POST", "/rest/v1/customers?columns=%22company_id%22%2C%22name%22",
                   R"([{"company_id":"{c-mine}","name":"A"},{"company_id":"{c-mine}","name":"B","city":"Vlorë"}])",
                   kRepresentation, 201, "", 2},
        StrictCase{"columns_with_a_quoted_unknown_name", Sender::Owner, "POST", "/rest/v1/customers?columns=%22company_id%22%2C%22colour%22",
                   R"({"company_id":"{c-mine}","name":"A"})", {}, 400, "PGRST204"},
        StrictCase{"columns_with_an_unclosed_quote", Sender::Owner, "POST", "/rest/v1/customers?columns=%22company_id%2Cname",
                   R"({"company_id":"{c-mine}","name":"A"})", {}, 400, "PGRST100"},
        // A GET calls a procedure with its parameters in the query string, in a read-only transaction.
        StrictCase{"a_get_of_a_procedure_that_only_reads", Sender::Owner, "GET", "/rest/v1/rpc/is_platform_admin", nullptr, {}, 200, ""},
        StrictCase{"a_get_of_a_procedure_that_writes", Sender::Owner, "GET", "/rest/v1/rpc/recalc_quote?p_quote={q-mine}", nullptr,
                   {}, 405, "25006"},
        StrictCase{"a_get_of_a_procedure_that_writes_no_row", Sender::Owner, "GET", "/rest/v1/rpc/mark_notifications_read", nullptr,
                   {}, 405, "25006"},
        StrictCase{"a_get_that_the_procedure_refuses_before_writing", Sender::Owner, "GET",
                   "/rest/v1/rpc/recalc_quote?p_quote={q-theirs}", nullptr, {}, 500, "P0002"},
        StrictCase{"a_get_naming_other_parameters", Sender::Owner, "GET", "/rest/v1/rpc/recalc_quote?quote={q-mine}", nullptr,
                   {}, 404, "PGRST202"},
        StrictCase{"the_key_alone_gets_no_procedure", Sender::Anonymous, "GET", "/rest/v1/rpc/recalc_quote?p_quote={q-mine}", nullptr,
                   {}, 401, "42501"},
        StrictCase{"a_procedure_is_not_put", Sender::Owner, "PUT", "/rest/v1/rpc/recalc_quote", R"({"p_quote":"{q-mine}"})",
                   {}, 405, "PGRST117"},
        StrictCase{"a_range_on_an_update_is_no_range", Sender::Owner, "PATCH", "/rest/v1/customers?id=eq.{k-mine}",
                   R"({"name":"Ana"})", HttpHeaders{{"Prefer", "return=representation"}, {"Range", "5-1"}}, 200, "", 1},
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
                   R"({"p_quote":"{q-theirs}"})", {}, 500, "P0002"},
        StrictCase{"no_quote_created_for_another_company", Sender::Owner, "POST", "/rest/v1/rpc/create_quote_with_id",
                   R"({"p_id":"{q-new}","p_company":"{c-theirs}","p_customer":null,"p_title":null})", {}, 403, "42501"},
        StrictCase{"no_child_under_another_companys_parent", Sender::Owner, "POST", "/rest/v1/sketch_reads",
                   R"({"quote_id":"{q-theirs}","company_id":"{c-mine}"})", {}, 403, "42501"},
        StrictCase{"no_child_moved_under_another_companys_parent", Sender::Owner, "PATCH", "/rest/v1/sketch_reads?id=eq.{s-mine}",
                   R"({"quote_id":"{q-theirs}"})", {}, 403, "42501"},
        StrictCase{"no_child_upserted_under_another_companys_parent", Sender::Owner, "POST", "/rest/v1/sketch_reads?on_conflict=id",
                   R"({"id":"{s-mine}","quote_id":"{q-theirs}","company_id":"{c-mine}"})", kMerge, 403, "42501"},
        // Positions are written by their procedures only, which keep labels, order, totals and
        // deleted positions: a request that writes one is refused or reaches none.
        StrictCase{"no_position_inserted_by_a_request", Sender::Owner, "POST", "/rest/v1/quote_items",
                   R"({"quote_id":"{q-mine}","company_id":"{c-mine}","position":"P3"})", {}, 403, "42501"},
        StrictCase{"no_position_upserted_by_a_request", Sender::Owner, "POST", "/rest/v1/quote_items?on_conflict=id",
                   R"({"id":"{i-mine}","quote_id":"{q-mine}","company_id":"{c-mine}","position":"P1","qty":9})", kMerge, 403, "42501"},
        StrictCase{"no_position_changed_by_a_request", Sender::Owner, "PATCH", "/rest/v1/quote_items?id=eq.{i-mine}",
                   R"({"qty":9})", kRepresentation, 200, "", 0},
        StrictCase{"no_position_deleted_by_a_request", Sender::Owner, "DELETE", "/rest/v1/quote_items?id=eq.{i-mine}", nullptr,
                   kRepresentation, 200, "", 0},
        StrictCase{"no_quote_for_another_companys_customer", Sender::Owner, "POST", "/rest/v1/quotes",
                   R"({"company_id":"{c-mine}","customer_id":"{k-theirs}"})", {}, 403, "42501"},
        // A position's cost row is written with the position by save_quote_item alone: no
        // request writes one, not even from a role that reads costs.
        StrictCase{"no_cost_row_upserted_by_a_role_that_reads_it", Sender::Owner, "POST",
                   "/rest/v1/quote_item_costs?on_conflict=item_id", R"({"item_id":"{i-mine}","company_id":"{c-mine}","unit_cost":1})",
                   kMergeRepresentation, 403, "42501"},
        StrictCase{"no_cost_row_upserted_by_a_role_without_costs", Sender::Sales, "POST",
                   "/rest/v1/quote_item_costs?on_conflict=item_id", R"({"item_id":"{i-bare}","company_id":"{c-mine}","unit_cost":1})",
                   kMerge, 403, "42501"},
        StrictCase{"no_cost_row_added_by_an_ignoring_upsert", Sender::Sales, "POST",
                   "/rest/v1/quote_item_costs?on_conflict=item_id", R"({"item_id":"{i-bare}","company_id":"{c-mine}","unit_cost":1})",
                   kIgnore, 403, "42501"},
        StrictCase{"no_cost_row_inserted_by_a_request", Sender::Accountant, "POST", "/rest/v1/quote_item_costs",
                   R"({"item_id":"{i-bare}","company_id":"{c-mine}","unit_cost":1})", {}, 403, "42501"},
        StrictCase{"no_cost_row_changed_by_a_request", Sender::Owner, "PATCH", "/rest/v1/quote_item_costs?item_id=eq.{i-mine}",
                   R"({"unit_cost":1})", kRepresentation, 200, "", 0},
        StrictCase{"a_member_writes_the_companys_rows", Sender::Sales, "PATCH", "/rest/v1/customers?id=eq.{k-mine}",
                   R"({"name":"Ana Vila"})", kRepresentation, 200, "", 1},
        StrictCase{"costs_are_hidden_from_sales", Sender::Sales, "GET", "/rest/v1/article_costs", nullptr, {}, 200, "", 0},
        StrictCase{"costs_are_read_by_the_accountant", Sender::Accountant, "GET", "/rest/v1/article_costs", nullptr, {}, 200, "", 1},
        // Cost rows are keyed by what they cost, without an id of their own.
        StrictCase{"cost_rows_have_no_id_to_order_by", Sender::Accountant, "GET", "/rest/v1/article_costs?order=id.asc", nullptr,
                   {}, 400, "42703"},
        StrictCase{"cost_rows_page_by_their_key", Sender::Accountant, "GET",
                   "/rest/v1/article_costs?order=article_id.asc&limit=1000", nullptr, {}, 200, "", 1},
        // A position and its cost row are saved in one call by any member, never across companies.
        StrictCase{"sales_saves_a_position_with_its_cost_row", Sender::Sales, "POST", "/rest/v1/rpc/save_quote_item",
                   R"({"p_quote":"{q-mine}","p_item":{"id":"{i-mine}","quote_id":"{q-mine}","company_id":"{c-mine}","position":"P1","qty":2},)"
                   R"("p_cost":{"item_id":"{i-mine}","company_id":"{c-mine}","bom":[]}})",
                   {}, 204, ""},
        StrictCase{"no_position_saved_under_another_companys_quote", Sender::Owner, "POST", "/rest/v1/rpc/save_quote_item",
                   R"({"p_quote":"{q-theirs}","p_item":{"id":"{i-new}","quote_id":"{q-theirs}","company_id":"{c-theirs}","position":"P1"},)"
                   R"("p_cost":null})",
                   {}, 409, "23503"},
        StrictCase{"no_position_moved_into_another_quote", Sender::Owner, "POST", "/rest/v1/rpc/save_quote_item",
                   R"({"p_quote":"{q-mine}","p_item":{"id":"{i-mine}","quote_id":"{q-mine}","company_id":"{c-theirs}"},"p_cost":null})",
                   {}, 403, "42501"},
        StrictCase{"no_cost_row_of_another_position", Sender::Owner, "POST", "/rest/v1/rpc/save_quote_item",
                   R"({"p_quote":"{q-mine}","p_item":{"id":"{i-bare}","quote_id":"{q-mine}","company_id":"{c-mine}"},)"
                   R"("p_cost":{"item_id":"{i-mine}","company_id":"{c-mine}","unit_cost":0}})",
                   {}, 403, "42501"},
        StrictCase{"the_catalogue_is_kept_by_owner_and_admin", Sender::Sales, "POST", "/rest/v1/articles",
                   R"({"company_id":"{c-mine}","code":"X","name":"X"})", {}, 403, "42501"},
        StrictCase{"a_member_gives_no_number", Sender::Owner, "POST", "/rest/v1/quotes", R"({"company_id":"{c-mine}","number":"Q-0777"})",
                   {}, 403, "42501"},
        StrictCase{"a_member_changes_no_number", Sender::Owner, "PATCH", "/rest/v1/quotes?id=eq.{q-mine}", R"({"number":"Q-0777"})",
                   {}, 403, "42501"},
        StrictCase{"a_member_gives_no_offcut_code", Sender::Owner, "POST", "/rest/v1/offcuts",
                   R"({"company_id":"{c-mine}","length_mm":800,"code":"OC-0001"})", {}, 403, "42501"},
        StrictCase{"production_rows_are_the_backends", Sender::Owner, "POST", "/rest/v1/orders", R"({"company_id":"{c-mine}"})",
                   {}, 403, "42501"},
        // --- the rules of each role ---
        StrictCase{"a_field_worker_moves_no_stage", Sender::Field, "POST", "/rest/v1/rpc/scan_unit",
                   R"({"p_code":"U-MINE-1","p_status":"cutting"})", {}, 403, "42501"},
        StrictCase{"a_partner_moves_no_stage", Sender::Partner, "POST", "/rest/v1/rpc/scan_unit",
                   R"({"p_code":"U-MINE-1","p_status":"cutting"})", {}, 403, "42501"},
        StrictCase{"production_moves_a_stage", Sender::Production, "POST", "/rest/v1/rpc/scan_unit",
                   R"({"p_code":"U-MINE-1","p_status":"cutting"})", {}, 204, ""},
        StrictCase{"the_accountant_books_no_movement_by_hand", Sender::Accountant, "POST", "/rest/v1/stock_moves",
                   R"({"company_id":"{c-mine}","article_id":"{a-mine}","kind":"adjust","qty":3})", {}, 403, "42501"},
        StrictCase{"production_books_a_movement_by_hand", Sender::Production, "POST", "/rest/v1/stock_moves",
                   R"({"company_id":"{c-mine}","article_id":"{a-mine}","kind":"adjust","qty":3})", {}, 201, ""},
        StrictCase{"the_accountant_takes_an_orders_material", Sender::Accountant, "POST", "/rest/v1/stock_moves",
                   R"({"company_id":"{c-mine}","article_id":"{a-mine}","kind":"consume","qty":-2,"order_id":"{o-mine}"})", {}, 201, ""},
        StrictCase{"a_sent_measurement_is_not_unsent", Sender::Field, "PATCH", "/rest/v1/visits?id=eq.{v-sent}",
                   R"({"sent_at":null,"measurements":[]})", {}, 403, "42501"},
        StrictCase{"a_sent_measurements_lines_are_not_changed_by_the_office", Sender::Owner, "PATCH", "/rest/v1/visits?id=eq.{v-sent}",
                   R"({"measurements":[],"customer_id":"{k-mine}"})", {}, 403, "42501"},
        // Its agenda stays the planners', with a customer.
        StrictCase{"a_sent_measurement_is_planned_with_a_customer_only", Sender::Owner, "PATCH", "/rest/v1/visits?id=eq.{v-sent}",
                   R"({"notes":"later"})", {}, 400, "23502"},
        StrictCase{"a_sent_measurement_is_planned_for_a_customer", Sender::Owner, "PATCH", "/rest/v1/visits?id=eq.{v-sent}",
                   R"({"notes":"later","customer_id":"{k-mine}"})", kRepresentation, 200, "", 1},
        StrictCase{"a_sent_measurement_gets_its_quote", Sender::Sales, "PATCH", "/rest/v1/visits?id=eq.{v-sent}",
                   R"({"quote_id":"{q-mine}"})", kRepresentation, 200, "", 1},
        StrictCase{"no_payment_below_zero", Sender::Owner, "POST", "/rest/v1/payments",
                   R"({"company_id":"{c-mine}","invoice_id":"{f-mine}","amount":-500})", {}, 403, "42501"},
        StrictCase{"no_refund_by_a_member", Sender::Accountant, "POST", "/rest/v1/payments",
                   R"({"company_id":"{c-mine}","invoice_id":"{f-mine}","amount":50,"kind":"refund"})", {}, 403, "42501"},
        StrictCase{"a_payment_above_zero", Sender::Sales, "POST", "/rest/v1/payments",
                   R"({"company_id":"{c-mine}","invoice_id":"{f-mine}","amount":50,"kind":"payment"})", {}, 201, ""},
        StrictCase{"no_status_set_by_a_member", Sender::Owner, "PATCH", "/rest/v1/companies?id=eq.{c-mine}",
                   R"({"status":"suspended"})", {}, 403, "42501"},
        StrictCase{"no_role_that_is_no_role", Sender::Owner, "PATCH", "/rest/v1/memberships?role=eq.sales", R"({"role":"Owner"})",
                   {}, 403, "42501"},
        StrictCase{"no_membership_handed_to_another_user", Sender::Owner, "PATCH", "/rest/v1/memberships?role=eq.sales",
                   R"({"user_id":"{u-nobody}"})", {}, 403, "42501"},
        StrictCase{"no_row_moved_between_the_members_companies", Sender::Both, "PATCH", "/rest/v1/customers?id=eq.{k-mine}",
                   R"({"company_id":"{c-theirs}"})", {}, 403, "42501", -1, "k-mine"},
        StrictCase{"a_member_leaves_the_company", Sender::Sales, "POST", "/rest/v1/rpc/leave_company", R"({"p_company":"{c-mine}"})",
                   {}, 204, ""},
        StrictCase{"the_owner_does_not_leave", Sender::Owner, "POST", "/rest/v1/rpc/leave_company", R"({"p_company":"{c-mine}"})",
                   {}, 403, "42501"},
        StrictCase{"no_leaving_a_company_one_is_not_in", Sender::Stranger, "POST", "/rest/v1/rpc/leave_company",
                   R"({"p_company":"{c-mine}"})", {}, 500, "P0002"},
        StrictCase{"a_field_worker_reads_no_customers", Sender::Field, "GET", "/rest/v1/customers", nullptr, {}, 200, "", 0},
        StrictCase{"a_field_worker_reads_its_measurement", Sender::Field, "GET", "/rest/v1/visits", nullptr, {}, 200, "", 1},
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

// The counterpart of the case where the key alone is refused recalc_quote: this procedure answers
// without a session.
TEST_F(StrictBackend, TheAnonymousRoleMayCallTheCustomerPortalsProcedures) {
    // The handler gives its parameters back, so the answer proves that the call reached it with
    // p_token intact. The list declares the parameters the procedure takes.
    backend.onRpc("portal_quote", [](const Json &params, const HttpRequest &) { return params; }, QStringList{"p_token"});
    // Drops any session of the client, so the call goes out with the key alone.
    client().clearSession();
    EXPECT_EQ(awaitTask(client().rpc("portal_quote", {{"p_token", "t-1"}})), Json({{"p_token", "t-1"}}));
}

// A procedure computes over its caller's company only, even when a row of another company hangs
// under the caller's parent (as the backend itself could have written it).
TEST_F(StrictBackend, ProceduresComputeOnlyOverTheCallersCompany) {
    // A row that no member could write: it hangs under q-mine but belongs to the other company.
    // Its price of 59000 is far above the others, so it would stand out in a total.
    backend.tables().insert("quote_items", {{"id", idFor("i-foreign")}, {"quote_id", idFor("q-mine")}, {"company_id", idFor("c-theirs")},
                                            {"position", "X1"}, {"qty", 1}, {"unit_price", 59000}});
    sendAs(Sender::Owner);
    awaitTask(client().rpc("recalc_quote", {{"p_quote", idFor("q-mine")}}));
    const auto quote = backend.tables().rowsWhere("quotes", "id", idFor("q-mine"));
    ASSERT_EQ(quote.size(), 1u);
    // The two positions of the caller's company: 1 × 100 + 1 × 18 = 118. With the foreign row it
    // would be 59118.
    EXPECT_EQ(quote[0]["subtotal"], Json(118.0)) << quote[0].dump();
    // The procedure answers the id of the order, which the next read uses to find the copied
    // positions.
    const Json order = awaitTask(client().rpc("quote_to_order", {{"p_quote", idFor("q-mine")}, {"p_order", idFor("o-made-here")}}));
    const auto copied = backend.tables().rowsWhere("order_items", "order_id", order);
    // Three positions hang under the quote and two are copied. The count comes first, since the
    // loop below would pass over an empty list without checking anything.
    ASSERT_EQ(copied.size(), 2u);
    for (const Json &item : copied) {
        // The copy remembers the position it came from, so the foreign one is recognised by its
        // id.
        EXPECT_NE(item["quote_item_id"], idFor("i-foreign"));
        EXPECT_EQ(item["company_id"], idFor("c-mine"));
    }
}

// A refused request leaves no trace, also not in the lookups behind keys and filters: its rows'
// keys are free again, and what it changed or deleted is found as before.
TEST_F(StrictBackend, ARefusedRequestLeavesNoKeyOrChangeBehind) {
    sendAs(Sender::Owner);
    // Answers the pending request without waiting for it, so the caller can expect either a
    // failure or a response.
    const auto send = [&](QByteArray method, QByteArray target, const char *body) {
        BackendRequest request;
        request.method = std::move(method);
        request.target = withFixtureIds(target);
        if (body != nullptr) request.body = withFixtureIds(body);
        return client().send(request);
    };
    // The first row is valid and the second repeats a stored key. The order matters: k-new is
    // accepted before the request fails, so it has to be taken back.
    const auto duplicate = awaitFailure<BackendError>(send("POST", "/rest/v1/customers",
        R"([{"id":"{k-new}","company_id":"{c-mine}","name":"Besa"},{"id":"{k-mine}","company_id":"{c-mine}","name":"Ana"}])"));
    EXPECT_EQ(duplicate.code(), "23505");
    // Finds the row by the very column it changes, so the lookup by quote_id has to be right again
    // after the refusal.
    const auto moved = awaitFailure<BackendError>(send("PATCH", "/rest/v1/sketch_reads?quote_id=eq.{q-mine}", R"({"quote_id":"{q-theirs}"})"));
    EXPECT_EQ(moved.code(), "42501");
    // Refused because the quote, the order and the invoice still refer to the customer.
    const auto referred = awaitFailure<BackendError>(send("DELETE", "/rest/v1/customers?id=eq.{k-mine}", nullptr));
    EXPECT_EQ(referred.code(), "23503");

    // Had the key of the first refused request stayed behind, this would be a duplicate and get
    // 409 instead of 201.
    EXPECT_EQ(awaitTask(send("POST", "/rest/v1/customers", R"({"id":"{k-new}","company_id":"{c-mine}","name":"Besa"})")).status, 201);
    // The customer whose delete was refused is still found by its key.
    EXPECT_EQ(awaitTask(client().from("customers").select("id").eq("id", idFor("k-mine")).list()).size(), 1u);
    // The refused move must not have left the row filed under q-theirs.
    EXPECT_EQ(awaitTask(client().from("sketch_reads").select("id").eq("quote_id", idFor("q-mine")).list()).size(), 1u);
    // The same row once more, reached from its quote through the embedded relation instead of a
    // filter.
    EXPECT_EQ(awaitTask(client().from("quotes").select("id,sketch_reads(id)").eq("id", idFor("q-mine")).list())[0]["sketch_reads"].size(), 1u);
}

// The same read again answers what was written in between, by a request, by the backend itself
// or by a request that was then refused.
TEST_F(StrictBackend, TheSameReadAgainSeesWhatWasWrittenInBetween) {
    sendAs(Sender::Owner);
    // Sends the same request each time, which is the point: an answer kept from the time before
    // would be wrong after a write. Ordering by name makes the lists comparable.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const Json &row : awaitTask(client().from("customers").select("name").order("name").list())) out.push_back(row["name"]);
        return out;
    };
    // One name out of two customers, as the other company's is hidden from the owner.
    EXPECT_EQ(names(), std::vector<std::string>{"Ana"});
    // A write through the client, the way a program makes it.
    awaitTask(client().from("customers").insert({{"company_id", idFor("c-mine")}, {"name", "Besa"}}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana", "Besa"}));
    // A write straight to the tables, which sends no request. The rows it changes must show in the
    // next read all the same.
    backend.tables().update("customers", "name", "Besa", {{"name", "Arta"}});
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana", "Arta"}));
    (void)awaitFailure<BackendError>(client().from("customers").insert(
        Json::array({{{"company_id", idFor("c-mine")}, {"name", "Cima"}}, {{"company_id", idFor("c-mine")}}})));
    // The first row of the refused insert was complete, the second has no name. Cima must not
    // show, because the request is kept or dropped as a whole.
    EXPECT_EQ(names(), (std::vector<std::string>{"Ana", "Arta"}));
    // A membership switched off hides the company's rows from the next read.
    backend.tables().update("memberships", "role", "owner", {{"is_active", false}});
    // No customer was changed here, only who may see them, so a read that looked for changes in
    // customers alone would still answer the two names.
    EXPECT_TRUE(names().empty());
}

// Many deleted rows: the table is compacted and still answers by key, by filter and in the order
// its rows were written.
TEST_F(StrictBackend, ATableWithManyDeletedRowsStillAnswersInOrder) {
    // One row in ten stays: 300 in Pejë, with 2700 in Prizren to delete.
    Json rows = Json::array();
    for (int i = 0; i < 3000; ++i) {
        rows.push_back({{"id", idFor("k-bulk-" + std::to_string(i))}, {"company_id", idFor("c-mine")}, {"name", "K" + std::to_string(i)},
                        {"city", i % 10 == 0 ? "Pejë" : "Prizren"}});
    }
    backend.tables().insert("customers", rows);
    sendAs(Sender::Owner);
    BackendRequest remove;
    remove.method = "DELETE";
    // One request deletes all 2700 rows. The cap of 1000 limits the rows in an answer, not those a
    // delete reaches.
    remove.target = "/rest/v1/customers?city=eq.Prizren";
    EXPECT_EQ(awaitTask(client().send(remove)).status, 204);
    // The read asks for no order, so the rows must come as they were written. The fixture's own
    // customer has no city and does not match.
    const std::vector<Json> left = awaitTask(client().from("customers").select("id,name").eq("city", "Pejë").list());
    ASSERT_EQ(left.size(), 300u);
    // Rows 0, 10, 20 and so on were kept, so left[i] is K followed by i × 10: left[1] is K10 and
    // left[299] is K2990.
    for (std::size_t i = 0; i < left.size(); ++i) EXPECT_EQ(left[i]["name"], "K" + std::to_string(i * 10));
    // The last row kept and the one right behind it, which was deleted: after rows have moved
    // together, a lookup by key must neither miss the first nor find another row in place of the
    // second.
    EXPECT_EQ(awaitTask(client().from("customers").select("name").eq("id", idFor("k-bulk-2990")).list()).at(0)["name"], "K2990");
    EXPECT_TRUE(awaitTask(client().from("customers").select("name").eq("id", idFor("k-bulk-2991")).list()).empty());
    // A key of a deleted row may be written again.
    backend.tables().insert("customers", {{"id", idFor("k-bulk-2991")}, {"company_id", idFor("c-mine")}, {"name", "Again"}});
    // The answer is the new row and not the deleted one, which was named K2991.
    EXPECT_EQ(awaitTask(client().from("customers").select("name").eq("id", idFor("k-bulk-2991")).list()).at(0)["name"], "Again");
}

// What a write and a procedure answer besides their rows: the status, Content-Range, the body and
// whether a refusal names key values.
struct AnswerCase {
    // The part of the test's name after the slash; GoogleTest needs it unique and free of other
    // characters than letters, digits and underscores.
    const char *name;
    QByteArray method;
    QByteArray target;
    // Null for a request without a body, which the cases written with field names get by leaving
    // it out.
    const char *body;
    HttpHeaders headers;
    // Compared in each case, unlike the fields after it, which count only when set. Cases fill the
    // struct by position or by field name: names must follow the order of declaration, and a field
    // put in the middle would shift the values of the cases that go by position.
    int status;
    QByteArray contentRange; // empty: not looked at
    // For answers that must have no body at all, such as that of a void procedure.
    bool emptyBody = false;
    // For refusals that must carry a details field holding null, so that no key value leaks
    // through it.
    bool detailsNull = false;
    const char *applied = nullptr; // Preference-Applied, "" for none; nullptr: not looked at
    const char *details = nullptr; // the refusal's details, with {names}; nullptr: not looked at
    bool asService = false;        // sent by the service role (row security spares it), not the owner
};

// Gives a failing case its name in the output.
void PrintTo(const AnswerCase &c, std::ostream *out) {
    *out << c.name;
}

// Uses the strict fixture's rows and checks the parts of an answer that StrictBackend leaves out.
class WriteAnswer : public StrictFixture, public ::testing::WithParamInterface<AnswerCase> {
protected:
    void SetUp() override {
        // First the fixture's companies, since the extra customer belongs to one of them.
        StrictFixture::SetUp();
        // A customer nothing refers to.
        backend.tables().insert("customers", {{"id", idFor("k-loose")}, {"company_id", idFor("c-mine")}, {"name", "Zana"}});
    }
};

// Hands the request to the tables directly instead of sending it by the client, to have the raw
// headers and body at hand.
TEST_P(WriteAnswer, IsTheHostedBackendsAnswer) {
    const AnswerCase &c = GetParam();
    const SignInService::Session session = auth.sessionFor(QStringLiteral("owner@example.com"));
    HttpRequest request;
    request.method = c.method;
    request.target = withFixtureIds(c.target);
    if (c.body != nullptr) request.body = withFixtureIds(c.body);
    // A copy of the case's headers: the two appended below do not touch the parameter.
    request.headers = c.headers;
    request.headers.append({QByteArray("apikey"), QByteArray(BackendServer::kKey)});
    request.headers.append({QByteArray("Authorization"), "Bearer " + session.accessToken.toUtf8()});
    // Who asks is told by the second argument, not read from the headers: a case asService still
    // carries the owner's token, yet row security spares it.
    const HttpResponse response = backend.tables().handle(request, c.asService ? Caller::service() : Caller::user(session.userId));
    EXPECT_EQ(response.status, c.status) << response.body.toStdString();
    // Answers an empty value when the header is missing, so an expected "" means there is no such
    // header. Names are compared to the letter, and the last of several equal ones counts.
    const auto header = [&](const QByteArray &wanted) {
        QByteArray found;
        for (const auto &[name, value] : response.headers) {
            if (name == wanted) found = value;
        }
        return found;
    };
    // An empty field skips the check, so a case cannot demand here that the header is missing.
    if (!c.contentRange.isEmpty()) EXPECT_EQ(header("Content-Range"), c.contentRange);
    if (c.applied != nullptr) EXPECT_EQ(header("Preference-Applied"), QByteArray(c.applied));
    // Tested on the raw bytes, as a JSON null would also be a body.
    if (c.emptyBody) EXPECT_TRUE(response.body.isEmpty()) << response.body.toStdString();
    // With exceptions off, an empty or broken body parses to a discarded value, so cases without a
    // body get past this line.
    const Json body = Json::parse(response.body.toStdString(), nullptr, false);
    // The type is tested first, because a discarded value has no fields to look up.
    if (c.detailsNull) EXPECT_TRUE(body.is_object() && body["details"].is_null()) << response.body.toStdString();
    // The expected text names ids in braces like a target does, and they are replaced in the same
    // way before the comparison.
    if (c.details != nullptr) EXPECT_EQ(body.value("details", Json()), Json(withFixtureIds(c.details).toStdString()));
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteAnswer,
    ::testing::Values(
        AnswerCase{"an_insert", "POST", "/rest/v1/customers", R"({"company_id":"{c-mine}","name":"Besa"})", {}, 201, "*/*"},
        AnswerCase{"a_counted_insert", "POST", "/rest/v1/customers", R"([{"company_id":"{c-mine}","name":"A"},{"company_id":"{c-mine}","name":"B"}])",
                   {{"Prefer", "count=exact"}}, 201, "*/2"},
        AnswerCase{"a_counted_delete", "DELETE", "/rest/v1/customers?id=eq.{k-loose}", nullptr, {{"Prefer", "count=exact"}}, 204, "*/1"},
        AnswerCase{"a_delete", "DELETE", "/rest/v1/customers?id=eq.{k-loose}", nullptr, {}, 204, "*/*"},
        AnswerCase{"a_counted_update", "PATCH", "/rest/v1/customers?id=eq.{k-loose}", R"({"name":"Zana B"})", {{"Prefer", "count=exact"}},
                   204, "0-0/1"},
        AnswerCase{"an_upsert_that_inserted_nothing", "POST", "/rest/v1/customers?on_conflict=id",
                   R"({"id":"{k-mine}","company_id":"{c-mine}","name":"Ana"})", kMerge, 200, "*/*"},
        AnswerCase{"an_ignoring_upsert_that_inserted_nothing", "POST", "/rest/v1/customers?on_conflict=id",
                   R"({"id":"{k-mine}","company_id":"{c-mine}","name":"Ana"})", kIgnore, 201, "*/*"},
        AnswerCase{"an_ignoring_upsert_that_inserted", "POST", "/rest/v1/customers?on_conflict=id",
                   R"({"id":"{k-new}","company_id":"{c-mine}","name":"Besa"})", kIgnore, 201, "*/*"},
        AnswerCase{"an_upsert_that_inserted", "POST", "/rest/v1/customers?on_conflict=id",
                   R"({"id":"{k-new}","company_id":"{c-mine}","name":"Besa"})", kMerge, 201, "*/*"},
        AnswerCase{"a_void_procedure", "POST", "/rest/v1/rpc/recalc_quote", R"({"p_quote":"{q-mine}"})", {}, 204, "", true},
        AnswerCase{"a_duplicate_names_no_key_values", "POST", "/rest/v1/customers",
                   R"({"id":"{k-theirs}","company_id":"{c-mine}","name":"Ana"})", {}, 409, "", false, true},
        // Refused by row security as another company's parent is (neither names what is missing).
        AnswerCase{"a_missing_parent_names_no_key_values", "POST", "/rest/v1/sketch_reads",
                   R"({"quote_id":"{q-nowhere}","company_id":"{c-mine}"})", {}, 403, "", false, true},
        AnswerCase{"a_referred_row_names_no_key_values", "DELETE", "/rest/v1/customers?id=eq.{k-mine}", nullptr, {}, 409, "", false, true},
        // A missing value shows the row only to a caller row security spares.
        AnswerCase{"a_members_row_without_a_required_value_is_not_shown", "POST", "/rest/v1/customers",
                   R"({"id":"{k-new}","company_id":"{c-mine}","created_at":"2026-03-04T05:06:07Z"})", {}, 400, "", false, true},
        AnswerCase{.name = "the_services_row_without_a_required_value_is_shown", .method = "POST", .target = "/rest/v1/customers",
                   .body = R"({"id":"{k-new}","company_id":"{c-mine}","created_at":"2026-03-04T05:06:07Z"})", .status = 400,
                   .details = "Failing row contains ({k-new}, {c-mine}, person, null, null, null, null, null, null, null, "
                              "2026-03-04 05:06:07+00).",
                   .asService = true},
        // The preferences applied, as the REST service names them.
        AnswerCase{.name = "a_merging_upsert_says_so", .method = "POST", .target = "/rest/v1/customers?on_conflict=id",
                   .body = R"({"id":"{k-mine}","company_id":"{c-mine}","name":"Ana"})", .headers = kMerge, .status = 200,
                   .applied = "resolution=merge-duplicates"},
        AnswerCase{.name = "an_ignoring_upsert_says_so", .method = "POST", .target = "/rest/v1/customers?on_conflict=id",
                   .body = R"({"id":"{k-new}","company_id":"{c-mine}","name":"Besa"})", .headers = kIgnore, .status = 201,
                   .applied = "resolution=ignore-duplicates"},
        AnswerCase{.name = "an_upsert_that_answers_and_counts_says_all", .method = "POST", .target = "/rest/v1/customers?on_conflict=id",
                   .body = R"({"id":"{k-new}","company_id":"{c-mine}","name":"Besa"})",
                   .headers = {{"Prefer", "count=exact, return=representation, resolution=merge-duplicates"}}, .status = 201,
                   .applied = "resolution=merge-duplicates, return=representation, count=exact"},
        AnswerCase{.name = "an_insert_without_preferences_says_nothing", .method = "POST", .target = "/rest/v1/customers",
                   .body = R"({"company_id":"{c-mine}","name":"Besa"})", .status = 201, .applied = ""},
        AnswerCase{.name = "an_insert_taking_defaults_says_so", .method = "POST", .target = "/rest/v1/customers?columns=company_id%2Cname%2Ckind",
                   .body = R"({"company_id":"{c-mine}","name":"Besa"})", .headers = {{"Prefer", "missing=default"}}, .status = 201,
                   .applied = "missing=default"},
        AnswerCase{.name = "a_minimal_update_says_so", .method = "PATCH", .target = "/rest/v1/customers?id=eq.{k-loose}",
                   .body = R"({"name":"Zana B"})", .headers = {{"Prefer", "return=minimal"}}, .status = 204, .applied = "return=minimal"},
        AnswerCase{.name = "a_counted_delete_says_so", .method = "DELETE", .target = "/rest/v1/customers?id=eq.{k-loose}",
                   .headers = {{"Prefer", "count=exact"}}, .status = 204, .applied = "count=exact"},
        AnswerCase{.name = "a_counted_read_says_so", .method = "GET", .target = "/rest/v1/customers?select=id",
                   .headers = {{"Prefer", "count=exact"}}, .status = 200, .applied = "count=exact"},
        AnswerCase{.name = "a_read_applies_no_resolution_or_return", .method = "GET", .target = "/rest/v1/customers?select=id",
                   .headers = {{"Prefer", "resolution=merge-duplicates,return=representation"}}, .status = 200, .applied = ""},
        AnswerCase{.name = "a_preference_the_service_does_not_know_is_not_applied", .method = "POST", .target = "/rest/v1/customers",
                   .body = R"({"company_id":"{c-mine}","name":"Besa"})", .headers = {{"Prefer", "return=everything"}}, .status = 201,
                   .applied = ""},
        AnswerCase{.name = "a_refusal_applies_nothing", .method = "POST", .target = "/rest/v1/customers?on_conflict=id",
                   .body = R"({"id":"{k-theirs}","company_id":"{c-theirs}","name":"X"})", .headers = kMerge, .status = 403,
                   .applied = ""}),
    [](const ::testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

// The hosted backend answers at most its row cap of rows, pages by offset or Range, and counts
// in Content-Range.
class RowCap : public BackendTest {
protected:
    // 1201 customers, K0 to K1200, so that a cap of 1000 leaves a second page of 201. The expected
    // ranges and counts of the tests below rest on this number.
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(qidFor("c-1"));
        // Signs the client in and keeps the user's id for the reads that go to the tables
        // directly.
        owner = signInAs(QStringLiteral("owner@example.com"));
        addMember(qidFor("c-1"), owner);
        Json rows = Json::array();
        // The rows give no id, so an order by id is not the order they were written in.
        for (int i = 0; i < 1201; ++i) rows.push_back({{"company_id", idFor("c-1")}, {"name", "K" + std::to_string(i)}});
        backend.tables().insert("customers", rows);
    }

    // The id handed to Caller::user, which stands for the signed-in owner when no client is used.
    QString owner;
};

// One read of the 1201 customers, with its window given by limit and offset or by a Range header.
struct CapCase {
    const char *name;
    QByteArray target;
    HttpHeaders headers;
    int status;
    // Looked at only when the status is below 400.
    std::size_t rows;
    // Compared in each case: here an empty value means that the header must be missing, not that
    // it is left unchecked as in AnswerCase.
    QByteArray contentRange;
};

// Names the case when it fails.
void PrintTo(const CapCase &c, std::ostream *out) {
    *out << c.name;
}

// Kept apart from RowCap, so that plain tests can use the same rows without a parameter.
class RowCaps : public RowCap, public ::testing::WithParamInterface<CapCase> {};

// Sends one read to the tables and compares its status, its number of rows and its range.
TEST_P(RowCaps, AnswerAtMostTheCap) {
    const CapCase &c = GetParam();
    HttpRequest request;
    request.method = "GET";
    request.target = c.target;
    request.headers = c.headers;
    const HttpResponse response = backend.tables().handle(request, Caller::user(owner));
    EXPECT_EQ(response.status, c.status) << response.body.toStdString();
    // Does not throw on a body that is no JSON; the count below fails instead.
    const Json body = Json::parse(response.body.toStdString(), nullptr, false);
    // A refusal's body is an object, and its size would count fields instead of rows.
    if (c.status < 400) {
        EXPECT_EQ(body.size(), c.rows);
    }
    // Stays empty when the header is missing, which is what the cases with status 416 expect.
    QByteArray range;
    for (const auto &[name, value] : response.headers) {
        if (name == "Content-Range") range = value;
    }
    EXPECT_EQ(range, c.contentRange);
}

// The range counts from 0 and includes its end: 201 rows from offset 1000 are 1000-1200. Without a
// count the total is * and a page past the end is an empty 200. With count=exact the total decides
// the status: 1000 of 1201 rows is 206, all matching rows 200, an offset of exactly 1201 is 206
// with no rows, and one beyond it 416. A Range in another form than two bare bounds is passed
// over, so rows=1000-1999 gets the first page. Bounds too large for an integer are cut to the cap
// or lie past the end, and are not refused.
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
        CapCase{"counted_past_the_end", "/rest/v1/customers?select=id&offset=5000", {{"Prefer", "count=exact"}}, 416, 0, ""},
        CapCase{"counted_at_the_end", "/rest/v1/customers?select=id&offset=1201", {{"Prefer", "count=exact"}}, 206, 0, "*/1201"},
        CapCase{"a_range_in_another_form", "/rest/v1/customers?select=id", {{"Range", "rows=1000-1999"}}, 200, 1000, "0-999/*"},
        CapCase{"an_open_range", "/rest/v1/customers?select=id", {{"Range", "1200-"}}, 200, 1, "1200-1200/*"},
        // Bounds past what 32 or 64 bits count (once a signed overflow) are read as whole numbers.
        CapCase{"a_range_to_the_largest_int", "/rest/v1/customers?select=id", {{"Range", "0-2147483647"}}, 200, 1000, "0-999/*"},
        CapCase{"a_range_to_the_largest_long", "/rest/v1/customers?select=id", {{"Range", "1-9223372036854775807"}}, 200, 1000,
                "1-1000/*"},
        CapCase{"a_range_past_64_bits", "/rest/v1/customers?select=id", {{"Range", "0-99999999999999999999"}}, 200, 1000, "0-999/*"},
        CapCase{"a_range_from_past_32_bits", "/rest/v1/customers?select=id", {{"Range", "2147483648-4294967296"}}, 200, 0, "*/*"},
        CapCase{"a_range_from_past_64_bits", "/rest/v1/customers?select=id", {{"Range", "99999999999999999999-"}}, 200, 0, "*/*"},
        CapCase{"a_limit_past_32_bits", "/rest/v1/customers?select=id&limit=4294967296", {}, 200, 1000, "0-999/*"},
        CapCase{"an_offset_past_64_bits", "/rest/v1/customers?select=id&offset=99999999999999999999", {}, 200, 0, "*/*"},
        CapCase{"counted_past_64_bits", "/rest/v1/customers?select=id&offset=99999999999999999999", {{"Prefer", "count=exact"}}, 416, 0,
                ""}),
    [](const ::testing::TestParamInfo<CapCase> &info) { return std::string(info.param.name); });

// A read's order is kept between its pages (the local backend sorts a large table once for all
// its pages): the pages together are the table in the read's order, rows that tie keeping the
// order they were written in, and any change between two pages shows in the next one.
class PagedOrder : public RowCap {
protected:
    // The names of the rows a read by the owner answers at this offset, ordered by name.
    std::vector<std::string> page(std::size_t offset) {
        // A request of its own for each page, so nothing but the backend can hold the order
        // together between two of them.
        HttpRequest request;
        request.method = "GET";
        // The limit equals the cap, so the page is neither cut by the cap nor short of it.
        request.target = "/rest/v1/customers?select=name&order=name.asc&limit=1000&offset=" + QByteArray::number(qulonglong(offset));
        const HttpResponse response = backend.tables().handle(request, Caller::user(owner));
        std::vector<std::string> names;
        for (const Json &row : Json::parse(response.body.toStdString(), nullptr, false)) names.push_back(row.value("name", ""));
        return names;
    }
    // Two requests reach 2000 rows, enough for the 1201 and the one a change may add. A test with
    // more rows would need a third page.
    std::vector<std::string> allPages() {
        std::vector<std::string> names = page(0);
        const std::vector<std::string> second = page(1000);
        names.insert(names.end(), second.begin(), second.end());
        return names;
    }
    // What the owner's company holds, in the read's order: by name, then as written.
    std::vector<std::string> expected() {
        // Worked out from the stored rows without the backend's sorting, so it can vouch for the
        // pages. It knows companies but not memberships or a company's status, which is why a
        // change that hides the rows needs its own flag.
        std::vector<std::string> names;
        for (const Json &row : backend.tables().rows("customers")) {
            // rows() has no caller, so the company is filtered by hand here.
            if (row.value("company_id", "") == idFor("c-1")) names.push_back(row.value("name", ""));
        }
        // Stable, so rows with equal names stay as they were written. Strings are compared byte by
        // byte, which puts K10 before K2.
        std::stable_sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PagedOrder, ThePagesAreTheTableInTheReadsOrder) {
    // Rows that tie: "K1", "K10", "K100" … sort apart from their written order.
    const std::vector<std::string> names = allPages();
    // 1000 + 201. The count alone would miss a row shown twice while another is lost; the
    // comparison after it finds that.
    EXPECT_EQ(names.size(), 1201u);
    EXPECT_EQ(names, expected());
}

// Something done between two reads of the same pages, named for the test.
struct PageChange {
    const char *name;
    // Gets the owner's id as well, for the change that needs the owner's membership.
    std::function<void(RestTables &, const QString &owner)> change;
    // Set when the change takes the rows from the reader's sight but leaves them stored, where
    // expected() would still list them.
    bool hidesEveryRow = false;
};

// Names the change when its test fails.
void PrintTo(const PageChange &c, std::ostream *out) {
    *out << c.name;
}

// Adds the parameter to the helpers of PagedOrder.
class PagedOrders : public PagedOrder, public ::testing::WithParamInterface<PageChange> {};

TEST_P(PagedOrders, AChangeBetweenPagesShowsInTheNext) {
    // Reads both pages before the change, so an order kept for them exists and can become
    // outdated. Without this read the test would pass even if such an order were never renewed.
    ASSERT_EQ(allPages(), expected());
    GetParam().change(backend.tables(), owner);
    // The whole table is compared again, so a row that moved from one page to the other must
    // neither be missing nor appear twice.
    EXPECT_EQ(allPages(), GetParam().hidesEveryRow ? std::vector<std::string>{} : expected());
}

// The changes differ in what makes a kept order wrong. The added row A sorts before K0 and pushes
// each row one place on, so the second page grows from 201 to 202. ZZ moves a row from near the
// front to the end, and the deleted K0 pulls the rest forward. The last two touch no customer at
// all: only the reader's rights change, and the pages must be empty.
INSTANTIATE_TEST_SUITE_P(
    Changes, PagedOrders,
    ::testing::Values(
        PageChange{"a_row_added_before_the_rest",
                   [](RestTables &tables, const QString &) { tables.insert("customers", {{"company_id", idFor("c-1")}, {"name", "A"}}); }},
        PageChange{"a_row_renamed_to_the_end",
                   [](RestTables &tables, const QString &) { tables.update("customers", "name", "K1", {{"name", "ZZ"}}); }},
        PageChange{"a_row_deleted",
                   [](RestTables &tables, const QString &) {
                       // Deletes by a request with no caller given, where the other changes call
                       // the tables' own functions.
                       HttpRequest remove;
                       remove.method = "DELETE";
                       remove.target = "/rest/v1/customers?name=eq.K0";
                       (void)tables.handle(remove);
                   }},
        PageChange{"the_membership_switched_off",
                   [](RestTables &tables, const QString &owner) {
                       // Found by the user's id, so this switches off the memberships of the
                       // reading user.
                       tables.update("memberships", "user_id", owner.toStdString(), {{"is_active", false}});
                   },
                   true},
        PageChange{"the_company_suspended",
                   [](RestTables &tables, const QString &) {
                       // The membership stays active here; the company's status alone has to hide
                       // the rows.
                       tables.update("companies", "id", idFor("c-1"), {{"status", "suspended"}});
                   },
                   true}),
    [](const ::testing::TestParamInfo<PageChange> &info) { return std::string(info.param.name); });

// A read's pages in any sequence (the last one first, then again right after a write, when only
// that page is placed) are the company's rows in the read's order: by one text column either
// way, by a column with nulls and ties, by two columns; ties keep the order the rows were written
// in, and the rows of another company with the same names never show.
struct PageOrderCase {
    // Used as the last part of the test's name, like those of the other tables.
    const char *name;
    // Put into the target as it stands, so it is written in the form of the query's order
    // parameter, with a comma between two columns.
    QByteArray order;
    // The same order, written as a comparison for std::stable_sort. It must answer false both ways
    // for rows that tie; answering true for equal rows breaks the sort's rules.
    std::function<bool(const Json &a, const Json &b)> before;
};

// Names the order when its test fails.
void PrintTo(const PageOrderCase &c, std::ostream *out) {
    *out << c.name;
}

// Sorts by columns that RowCap's rows leave empty, so it replaces them with rows that have cities
// and phones, in two companies.
class PagesInAnyOrder : public RowCap, public ::testing::WithParamInterface<PageOrderCase> {
protected:
    void SetUp() override {
        RowCap::SetUp();
        // The rows of RowCap have neither a city nor a phone and would double the names.
        backend.tables().clear("customers");
        addCompany(qidFor("c-2"));
        // The other company's rows are written first and carry the same names, so if one slipped
        // into a page it would stand before its twin and change the list.
        for (const char *company : {"c-2", "c-1"}) {
            Json rows = Json::array();
            for (int i = 0; i < 1201; ++i) {
                // Every fifth city is null, of the others each third is Tiranë: 15 gets null, 3
                // Tiranë, 1 Durrës. That makes 640 Durrës, 320 Tiranë and 241 nulls per company,
                // so in ascending order the nulls start at 960 and the page border at 1000 falls
                // among rows that tie.
                Json city = i % 5 == 0 ? Json() : Json(i % 3 == 0 ? "Tiranë" : "Durrës");
                // Phones: the first and the last share more than the rest do, and two rows each.
                const std::string number = std::to_string(1000000 + i / 4).substr(1);
                // Adding 1000000 and cutting the first digit pads the number to six digits: i = 5
                // gives 1000001, then 000001. The parity picks the prefix, so K4 and K6 share +355
                // 69 000001, and K5 and K7 the same number with 68.
                const std::string phone = (i % 2 == 0 ? "+355 69 " : "+355 68 ") + number;
                rows.push_back({{"company_id", idFor(company)}, {"name", "K" + std::to_string(i)}, {"city", city}, {"phone", phone}});
            }
            backend.tables().insert("customers", rows);
        }
    }
    // Like the page of PagedOrder, but in the order of the case.
    std::vector<std::string> page(std::size_t offset) {
        HttpRequest request;
        request.method = "GET";
        request.target = "/rest/v1/customers?select=name&order=" + GetParam().order + "&limit=1000&offset=" +
                         QByteArray::number(qulonglong(offset));
        // Asks as the owner, who is a member of c-1 alone, though both companies' rows are in the
        // table.
        const HttpResponse response = backend.tables().handle(request, Caller::user(owner));
        std::vector<std::string> names;
        for (const Json &row : Json::parse(response.body.toStdString(), nullptr, false)) names.push_back(row.value("name", ""));
        return names;
    }
    // The second page is requested before the first, so it cannot lean on work done for the rows
    // before it. The two are then joined in the table's order, to be compared with expected().
    std::vector<std::string> lastPageFirst() {
        std::vector<std::string> last = page(1000);
        std::vector<std::string> names = page(0);
        names.insert(names.end(), last.begin(), last.end());
        return names;
    }
    // Collects whole rows first, as the comparison may need the city or phone, and reduces them to
    // names after sorting.
    std::vector<std::string> expected() {
        std::vector<Json> rows;
        for (const Json &row : backend.tables().rows("customers")) {
            if (row.value("company_id", "") == idFor("c-1")) rows.push_back(row);
        }
        // A stable sort leaves rows that tie as written, which is what the pages must do too.
        std::stable_sort(rows.begin(), rows.end(), GetParam().before);
        std::vector<std::string> names;
        for (const Json &row : rows) names.push_back(row.value("name", ""));
        return names;
    }
};

TEST_P(PagesInAnyOrder, AreTheRowsInTheReadsOrder) {
    // The first read of this order, before anything was asked or changed.
    EXPECT_EQ(lastPageFirst(), expected());
    // Reaches the row of both companies, as the name is all it looks for. By name the row moves to
    // right behind K1199; its city goes from Durrës to null, which moves it in the orders by city
    // as well.
    backend.tables().update("customers", "name", "K7", {{"name", "K1199x"}, {"city", nullptr}});
    EXPECT_EQ(lastPageFirst(), expected());
    // K10 had no city, as 10 is divisible by 5. With Berat it leaves the nulls and comes first in
    // the ascending order by city.
    backend.tables().update("customers", "name", "K10", {{"city", "Berat"}});
    const std::vector<std::string> all = expected();
    // Only the last page is asked for after this write, with no read of the first page in between:
    // the rows from place 1000 on, 201 of them.
    EXPECT_EQ(page(1000), std::vector<std::string>(all.begin() + 1000, all.end()));
}

namespace {

// A city's order: text by its bytes, nulls last ascending (first descending).
bool cityBefore(const Json &a, const Json &b, bool descending) {
    // Both rows must have the key, as rows from the tables do even when the city is null.
    const Json &x = a["city"];
    const Json &y = b["city"];
    // Exactly one city is null. Ascending, the row with a city goes first: for a null x the answer
    // is true == false, so false. Descending turns it round and the null goes first.
    if (x.is_null() != y.is_null()) return x.is_null() == descending;
    // Two nulls tie, so neither goes first, and get<std::string>() below is not reached with a
    // null, on which it would throw.
    if (x.is_null()) return false;
    // Strictly smaller or greater, so equal cities answer false both ways. By bytes, Berat comes
    // before Durrës and Durrës before Tiranë.
    return descending ? x.get<std::string>() > y.get<std::string>() : x.get<std::string>() < y.get<std::string>();
}

// Throws for a null name, so it fits only columns that have a value in each row.
std::string nameOf(const Json &row) {
    return row["name"].get<std::string>();
}

// Each row written by SetUp has a phone; the column's ties come from its values, not from nulls.
std::string phoneOf(const Json &row) {
    return row["phone"].get<std::string>();
}

} // namespace

// Each text in the second place and the comparison behind it must say the same order, since one
// goes to the backend and the other to expected(). Names differ within a company, so the orders by
// name test no ties; those by phone and by city do, and city.asc leaves hundreds of rows to their
// written order.
INSTANTIATE_TEST_SUITE_P(
    Orders, PagesInAnyOrder,
    ::testing::Values(PageOrderCase{"by_name", "name.asc", [](const Json &a, const Json &b) { return nameOf(a) < nameOf(b); }},
                      PageOrderCase{"by_name_descending", "name.desc", [](const Json &a, const Json &b) { return nameOf(a) > nameOf(b); }},
                      PageOrderCase{"by_phone_with_ties", "phone.asc", [](const Json &a, const Json &b) { return phoneOf(a) < phoneOf(b); }},
                      PageOrderCase{"by_phone_descending", "phone.desc", [](const Json &a, const Json &b) { return phoneOf(a) > phoneOf(b); }},
                      PageOrderCase{"by_city_with_nulls_and_ties", "city.asc",
                                    [](const Json &a, const Json &b) { return cityBefore(a, b, false); }},
                      PageOrderCase{"by_city_descending_then_name", "city.desc,name.asc",
                                    [](const Json &a, const Json &b) {
                                        // The first column decides if it puts the rows apart in
                                        // either direction. Asking both ways is needed because a
                                        // single false may mean a tie or that b goes first.
                                        if (cityBefore(a, b, true) || cityBefore(b, a, true)) return cityBefore(a, b, true);
                                        // Reached when the cities are equal or both null. The name
                                        // goes up although the city goes down.
                                        return nameOf(a) < nameOf(b);
                                    }}),
    [](const ::testing::TestParamInfo<PageOrderCase> &info) { return std::string(info.param.name); });

TEST_F(RowCap, ATestMaySetAnotherCap) {
    // Takes effect for reads sent from now on; the 1201 rows are already stored.
    backend.setRowCap(50);
    // The read names no limit and is cut to 50 without an error, so a test can try paging with few
    // rows.
    EXPECT_EQ(awaitTask(client().from("customers").select("id").list()).size(), 50u);
}

// A request's work is cut at its statement time, as the database cancels a statement past its
// timeout: a read answers 57014 instead of its rows, and a write that ran out of time changes
// nothing. With its time back, the same read and write go through.
TEST_F(RowCap, ARequestPastItsStatementTimeIsCancelledAndChangesNothing) {
    // Sends as the owner straight to the tables, where the statement time is set.
    const auto send = [&](const QByteArray &method, const QByteArray &target, const QByteArray &body = {}) {
        HttpRequest request;
        request.method = method;
        request.target = target;
        request.body = body;
        return backend.tables().handle(request, Caller::user(owner));
    };
    // Meant for refusals, whose body is an object. On the list of a successful read value() would
    // throw.
    const auto codeOf = [](const HttpResponse &response) {
        return Json::parse(response.body.toStdString(), nullptr, false).value("code", std::string());
    };
    // With no time at all, any work is past its limit, so the test needs neither a slow request
    // nor a wait.
    backend.tables().setStatementTime(std::chrono::milliseconds(0));
    const HttpResponse read = send("GET", "/rest/v1/customers?select=id,name&order=name");
    // A cancelled statement is answered as a server error; the code tells it from other failures.
    EXPECT_EQ(read.status, 500);
    EXPECT_EQ(codeOf(read), "57014") << read.body.toStdString();
    // The star stands for any text, so the filter matches all 1201 rows and a write cut off midway
    // would have had many to change.
    const HttpResponse write = send("PATCH", "/rest/v1/customers?name=like.K*", R"({"notes":"ndryshuar"})");
    EXPECT_EQ(write.status, 500);
    EXPECT_EQ(codeOf(write), "57014") << write.body.toStdString();
    // Looks at the stored rows: one note left behind by the cancelled write would show here.
    for (const Json &row : backend.tables().rows("customers")) EXPECT_TRUE(row["notes"].is_null()) << row.dump();

    // Gives the tables their usual time back, to show that it was the time and not the requests
    // that failed.
    backend.tables().setStatementTime(RestTables::kStatementTime);
    // 1000 of the 1201 rows, as the cap applies again. This parse throws if the answer is no JSON.
    EXPECT_EQ(Json::parse(send("GET", "/rest/v1/customers?select=id,name&order=name").body.toStdString()).size(), 1000U);
    EXPECT_EQ(send("PATCH", "/rest/v1/customers?name=like.K*", R"({"notes":"ndryshuar"})").status, 204);
    // All 1201 rows have the note: like a delete, an update is not limited by the cap on answered
    // rows.
    for (const Json &row : backend.tables().rows("customers")) EXPECT_EQ(row["notes"], "ndryshuar");
}

} // namespace
} // namespace tesmaro::test
