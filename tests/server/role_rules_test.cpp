// The rules of each role that the backend keeps, not only the screens, as one table of cases run
// on both backends in order: the same users send the same requests and procedure calls to the
// local backend and to the database the migrations make, and both answer what the table says
// (the rows seen, the rows changed, "done", or the refusal's code). Two companies whose numbers
// coincide (both have Q-0001, P-0001, F-0001 and PO-0001), a member of each role in the first, a
// member of both, the second's owner and an operator.
#include "server/local/admin_procedures.h"
#include "server/local/company_procedures.h"
#include "server/local/company_roles.h"
#include "server/local/invoice_procedures.h"
#include "server/local/local_backend.h"
#include "server/local/portal_procedures.h"
#include "server/local/procedure_roles.h"
#include "server/local/purchase_procedures.h"
#include "server/local/quote_mail.h"
#include "server/local/quote_procedures.h"
#include "server/local/root_procedures.h"
#include "server/local/team_procedures.h"
#include "tests/server/support/two_companies_test.h"
#include "tests/server/support/table_requests.h"
#include "tests/support/named_ids.h"
#include "tests/support/wait_until.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>
#include <variant>

namespace tesmaro::test {
namespace {

// The people: a member of each role in company A, "both" (admin in A and in B), B's owner, an
// operator of the service.
const char *const kRolesOfA[] = {"owner", "admin", "sales", "production", "field", "accountant", "partner"};
const char *const kPeople[] = {"owner", "admin", "sales", "production", "field", "accountant", "partner", "both", "b-owner", "operator"};

// A procedure call.
struct Call {
    const char *name;
    Json params;
};

// One line of the table: who sends what, and what both backends answer. Texts in braces name a
// person's id ("{production}") or a row's ("[unit-a]").
struct RoleCase {
    const char *sender;
    const char *what;
    std::variant<TableRequest, Call> request;
    const char *table; // of a table request
    std::string outcome;
};

class RoleRules : public TwoCompaniesTest {
public:
    RoleRules() : TwoCompaniesTest("rr", "rules.example") {}

protected:
    void SetUp() override {
        DbTest::SetUp();
        clearTables();
        for (const char *person : kPeople) addPerson(person);
        store("platform_admins", {{"user_id", person("operator")}});
        storeCompanies();
        for (const char *role : kRolesOfA) member("a", role, role);
        member("a", "both", "admin");
        member("b", "both", "admin");
        member("b", "b-owner", "owner");
        storeEveryTable();
        // A's site measurements of the field worker: one being taken, one sent to the office.
        store("visits", {{"id", idFor("rr-draft")}, {"company_id", rowId("companies", "a")}, {"kind", "measurement"},
                         {"status", "in_progress"}, {"contact_name", "Drita"}, {"created_by", person("field")},
                         {"assignees", Json::array({person("field")})}});
        store("visits", {{"id", idFor("rr-sent")}, {"company_id", rowId("companies", "a")}, {"kind", "measurement"},
                         {"status", "done"}, {"contact_name", "Besa"}, {"created_by", person("field")},
                         {"assignees", Json::array({person("field")})}, {"sent_at", "2026-03-04T05:06:07+00:00"},
                         {"measurements", Json::array({{{"room", "Kitchen"}, {"width", 1200}, {"height", 1400}}})}});
        // A measurement the office planned for a customer of A, with the quote it is for, given to
        // the field worker.
        store("visits", {{"id", idFor("rr-planned")}, {"company_id", rowId("companies", "a")}, {"kind", "measurement"},
                         {"status", "planned"}, {"customer_id", rowId("customers", "a")}, {"quote_id", rowId("quotes", "a")},
                         {"created_by", person("owner")}, {"assignees", Json::array({person("field")})}});
        // What the database's trigger told of the measurement stored sent: the local backend's
        // own writes raise nothing.
        ASSERT_TRUE(db().exec("delete from public.notifications").ok());
    }

    // "{name}" → that person's id, "[row]" → idFor("rr-row").
    std::string filled(std::string text) const {
        for (std::size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
            const std::size_t end = text.find('}', at);
            const std::string id = person(text.substr(at + 1, end - at - 1));
            text.replace(at, end - at + 1, id);
            at += id.size();
        }
        for (std::size_t at = text.find('['); at != std::string::npos; at = text.find('[', at)) {
            const std::size_t end = text.find(']', at);
            const std::string id = idFor("rr-" + text.substr(at + 1, end - at - 1));
            text.replace(at, end - at + 1, id);
            at += id.size();
        }
        return text;
    }
    Json filled(const Json &value) const {
        if (value.is_string()) return filled(value.get<std::string>());
        if (!value.is_structured()) return value;
        Json out = value;
        for (auto &[key, element] : out.items()) element = filled(element);
        return out;
    }

    // The values of a "seen" outcome in the order both backends answer them: sorted.
    static std::string sortedSeen(const std::string &outcome) {
        if (outcome.rfind("seen ", 0) != 0) return outcome;
        QStringList values = QString::fromStdString(outcome.substr(5)).split(u' ', Qt::SkipEmptyParts);
        std::sort(values.begin(), values.end(), [](const QString &a, const QString &b) { return a.toStdString() < b.toStdString(); });
        return "seen " + values.join(u' ').toStdString();
    }

    // "anon" is the anonymous role (the publishable key alone).
    Caller callerOf(const std::string &sender) const {
        return sender == "anon" ? Caller::anonymous() : Caller::user(userId(sender));
    }

    // What a procedure call answered: the HTTP status (on the database the one the REST service
    // gives its code), the code and the message; "done" when it succeeded.
    struct Answer {
        int status = 200;
        std::string code;
        std::string message;
        [[nodiscard]] std::string outcome() const { return code.empty() ? "done" : "refused " + code; }
        [[nodiscard]] std::string whole() const { return code.empty() ? "done" : std::to_string(status) + " " + code + " " + message; }
    };

    Answer callLocal(const Call &call, const std::string &sender) {
        HttpRequest request;
        request.method = "POST";
        request.target = QByteArray("/rest/v1/rpc/") + call.name;
        const QByteArray bearer = sender == "anon" ? QByteArray(BackendServer::kKey) : tokenOf(sender).toUtf8();
        request.headers = {{"apikey", BackendServer::kKey}, {"Authorization", "Bearer " + bearer}, {"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(filled(call.params).dump());
        const HttpResponse response = backend.tables().handle(request, callerOf(sender));
        if (response.status < 400) return {response.status, {}, {}};
        const Json body = Json::parse(response.body.toStdString(), nullptr, false);
        const auto text = [&body](const char *key) { return body.is_object() ? body.value(key, std::string("?")) : "?"; };
        return {response.status, text("code"), text("message")};
    }

    Answer callDb(const Call &call, const std::string &sender) {
        const std::string sql = procedureCall(call.name);
        if (sql.empty()) return {404, "PGRST202", call.name};
        const PgResult result = asCaller(callerOf(sender), sql, {filled(call.params).dump()}, true);
        if (result.ok()) return {};
        return {httpStatusOf(QString::fromStdString(result.code), sender != "anon", QString::fromStdString(result.primary())),
                result.code, result.primary()};
    }

    // Sends the case to both backends: a change stays on both.
    std::pair<std::string, std::string> run(const RoleCase &line) {
        if (const Call *call = std::get_if<Call>(&line.request)) {
            return {callLocal(*call, line.sender).outcome(), callDb(*call, line.sender).outcome()};
        }
        TableRequest request = std::get<TableRequest>(line.request);
        request.body = filled(request.body);
        request.keyValue = filled(request.keyValue);
        const TableDef &table = *BackendSchema::hosted().table(QString::fromLatin1(line.table));
        sendToDb(callerOf(line.sender), table, request, true);
        const std::string remote = dbOutcome(request);
        return {localOutcome(backend.tables(), callerOf(line.sender), table, request), remote};
    }

    void expectAll(const std::vector<RoleCase> &lines) {
        for (const RoleCase &line : lines) {
            const auto [local, remote] = run(line);
            const std::string expected = sortedSeen(filled(line.outcome));
            EXPECT_EQ(local, expected) << "local backend, " << line.sender << ": " << line.what;
            EXPECT_EQ(remote, expected) << "database, " << line.sender << ": " << line.what;
        }
    }

    MailOut mail;
    QuoteProcedures quotes{backend};
    QuoteMail quoteMail{backend, mail};
    CompanyProcedures companies{backend, backend.auth()};
    PortalProcedures portal{backend};
    InvoiceProcedures invoices{backend};
    PurchaseProcedures purchases{backend};
    RootProcedures root{backend, backend.auth()};
    AdminProcedures admin{backend, backend.auth(), &mail};
    TeamProcedures team{backend, backend.auth(), mail};
};

using Kind = TableRequest::Kind;

TableRequest insert(Json body) { return {{}, Kind::Insert, std::move(body), {}, {}}; }
TableRequest upsert(Json body) { return {{}, Kind::Upsert, std::move(body), {}, {}}; }
TableRequest update(const std::string &key, Json body) { return {{}, Kind::Update, std::move(body), key, {}}; }
TableRequest readAll(const std::string &column = {}) { return {{}, Kind::Read, nullptr, {}, column}; }
TableRequest remove(const std::string &key) { return {{}, Kind::Delete, nullptr, key, {}}; }
TableRequest readOne(const std::string &key, const std::string &column) { return {{}, Kind::Read, nullptr, key, column}; }

Json move(const char *kind, double qty) {
    return {{"company_id", "[companies-a]"}, {"article_id", "[articles-a]"}, {"kind", kind}, {"qty", qty}};
}

// A site measurement of A that the field worker records, for a customer.
Json newVisit(const char *customer) {
    return {{"id", "[field-new]"}, {"company_id", "[companies-a]"}, {"kind", "measurement"}, {"created_by", "{field}"},
            {"assignees", Json::array({"{field}"})}, {"customer_id", customer}};
}

// What the measurement editor writes on a save, and on sending it.
Json measured(const char *status) {
    return {{"kind", "measurement"}, {"contact_name", "Arta"}, {"contact_phone", "044 123 456"}, {"address", "Rruga A 1"},
            {"notes", "floor 2"}, {"measurements", Json::array({{{"room", "Kitchen"}, {"width", 1200}, {"height", 1400}}})},
            {"status", status}};
}

Json sent(Json values) {
    values["sent_at"] = values["completed_at"] = "2026-03-05T09:00:00+00:00";
    return values;
}

Json payment(double amount, const char *kind) {
    return {{"company_id", "[companies-a]"}, {"invoice_id", "[invoices-a]"}, {"amount", amount}, {"kind", kind}};
}

TEST_F(RoleRules, AreKeptByBothBackends) {
    Json consume = move("consume", -2);
    consume["order_id"] = "[orders-a]";
    Json receipt = move("purchase", 4);
    receipt["po_id"] = "[purchase_orders-a]";
    Json someoneElses = move("adjust", 1);
    someoneElses["id"] = "[by-production]";
    someoneElses["actor"] = "{owner}";
    const Json stage{{"p_code", "P-0001-P1-1-a"}, {"p_status", "cutting"}};
    Json moved = {{"id", "[customers-a]"}, {"company_id", "[companies-b]"}, {"name", "Ana"}};
    expectAll({
        // Stages move for the roles with the production module, in their own company only.
        {"partner", "moves a stage", Call{"scan_unit", stage}, nullptr, "refused 42501"},
        {"field", "moves a stage", Call{"scan_unit", stage}, nullptr, "refused 42501"},
        {"b-owner", "moves a stage of A", Call{"scan_unit", stage}, nullptr, "refused P0002"}, // as a code nobody was given
        {"production", "moves a stage", Call{"scan_unit", stage}, nullptr, "done"},
        {"sales", "moves a stage", Call{"scan_unit", stage}, nullptr, "done"},
        {"accountant", "moves a stage", Call{"scan_unit", stage}, nullptr, "done"},
        {"owner", "reads the stage", readOne("[units-a]", "status"), "units", "seen cutting"},
        // Stock moves by hand for the stock screen's roles; an order's consumption for the roles
        // with the production module, once per article; a receipt for the cost roles.
        {"accountant", "books a move by hand", insert(move("adjust", 5)), "stock_moves", "refused 42501"},
        {"partner", "books a move by hand", insert(move("adjust", 5)), "stock_moves", "refused 42501"},
        {"field", "books a move by hand", insert(move("adjust", 5)), "stock_moves", "refused 42501"},
        {"sales", "books a move by hand", insert(move("purchase", 5)), "stock_moves", "changed 1"},
        {"production", "books a move by hand naming another actor", insert(someoneElses), "stock_moves", "changed 1"},
        {"owner", "reads the move's actor", readOne("[by-production]", "actor"), "stock_moves", "seen {production}"},
        {"field", "consumes an order's material", insert(consume), "stock_moves", "refused 42501"},
        {"accountant", "consumes an order's material", insert(consume), "stock_moves", "changed 1"},
        {"production", "consumes the same article again", insert(consume), "stock_moves", "refused 23505"},
        {"production", "books a receipt", insert(receipt), "stock_moves", "refused 42501"},
        // A receipt is booked by receive_purchase_order only, which ties it to the open quantity.
        {"accountant", "books a receipt", insert(receipt), "stock_moves", "refused 42501"},
        {"partner", "reads the stock moves", readAll(), "stock_moves", "seen"},
        {"field", "reads the stock moves", readAll(), "stock_moves", "seen"},
        // A sent measurement keeps its lines and sent state; the quote made from it is linked.
        {"field", "writes the sent time again", update("[sent]", {{"sent_at", "2026-03-04T05:06:07+00:00"}}), "visits", "changed 1"},
        {"sales", "links the quote made from it", update("[sent]", {{"quote_id", "[quotes-a]"}}), "visits", "changed 1"},
        // The field worker saves the draft naming A's customer and quote, whose rows it does not
        // read; another company's are refused as ones that are nowhere.
        {"field", "names B's customer", update("[draft]", {{"customer_id", "[customers-b]"}}), "visits", "refused 42501"},
        {"field", "names a customer that is nowhere", update("[draft]", {{"customer_id", "[nowhere]"}}), "visits", "refused 42501"},
        {"field", "names B's quote", update("[draft]", {{"quote_id", "[quotes-b]"}}), "visits", "refused 42501"},
        {"field", "names a quote that is nowhere", update("[draft]", {{"quote_id", "[nowhere]"}}), "visits", "refused 42501"},
        {"field", "records a visit for B's customer", insert(newVisit("[customers-b]")), "visits", "refused 42501"},
        {"field", "records a visit for a customer that is nowhere", insert(newVisit("[nowhere]")), "visits", "refused 42501"},
        {"field", "names A's customer and quote", update("[draft]", {{"customer_id", "[customers-a]"}, {"quote_id", "[quotes-a]"}}),
         "visits", "changed 1"},
        // Sending a measurement tells the office: owner, admin and sales, not the sender.
        {"field", "sends the draft", update("[draft]", {{"sent_at", "2026-03-05T08:00:00+00:00"}, {"status", "done"}}), "visits", "changed 1"},
        {"owner", "reads the notification", readAll("kind"), "notifications", "seen measurement_sent"},
        {"both", "reads the notification", readAll("kind"), "notifications", "seen measurement_sent"},
        {"field", "reads the notifications", readAll(), "notifications", "seen"},
        {"production", "reads the notifications", readAll(), "notifications", "seen"},
        {"field", "changes the draft now sent", update("[draft]", {{"status", "in_progress"}}), "visits", "refused 42501"},
        // The visit the office planned for a customer, with its quote: the field worker given it
        // saves and sends its measurement.
        {"field", "saves the measurement planned for it", update("[planned]", measured("in_progress")), "visits", "changed 1"},
        {"field", "sends it", update("[planned]", sent(measured("done"))), "visits", "changed 1"},
        {"sales", "reads the notifications of both", readAll("kind"), "notifications", "seen measurement_sent measurement_sent"},
        {"production", "saves a measurement", update("[planned]", measured("in_progress")), "visits", "changed 0"},
        // Payments: money received, more than zero, by the finance roles.
        {"owner", "records -500", insert(payment(-500, "payment")), "payments", "refused 42501"},
        {"sales", "records 0", insert(payment(0, "payment")), "payments", "refused 42501"},
        {"accountant", "records a refund", insert(payment(50, "refund")), "payments", "refused 42501"},
        {"production", "records a payment", insert(payment(10, "payment")), "payments", "refused 42501"},
        {"admin", "records a deposit", insert(payment(100, "deposit")), "payments", "changed 1"},
        {"sales", "records a payment", insert(payment(20, "payment")), "payments", "changed 1"},
        // A company's status is the operators'.
        {"owner", "suspends the company", update("[companies-a]", {{"status", "suspended"}}), "companies", "refused 42501"},
        {"admin", "suspends the company", update("[companies-a]", {{"status", "suspended"}}), "companies", "refused 42501"},
        {"owner", "renames the company", update("[companies-a]", {{"name", "Dritare"}}), "companies", "changed 1"},
        // A role is one of the roles, never owner; a membership's user never changes.
        {"admin", "makes sales \"Owner\"", update("[membership-a-sales]", {{"role", "Owner"}}), "memberships", "refused 42501"},
        {"admin", "makes sales owner", update("[membership-a-sales]", {{"role", "owner"}}), "memberships", "refused 42501"},
        {"admin", "hands sales' membership to B's owner", update("[membership-a-sales]", {{"user_id", "{b-owner}"}}), "memberships",
         "refused 42501"},
        {"admin", "makes sales production", update("[membership-a-sales]", {{"role", "production"}}), "memberships", "changed 1"},
        // A row stays with its company, also for a member of both.
        {"both", "moves a customer to B", update("[customers-a]", {{"company_id", "[companies-b]"}}), "customers", "refused 42501"},
        {"both", "moves it by an upsert", upsert(moved), "customers", "refused 42501"},
        {"owner", "reads A's customers", readAll(), "customers", "seen [customers-a]"},
        // Reads: the field worker's are the measurements; production reads customers' names.
        {"field", "reads the customers", readAll(), "customers", "seen"},
        {"field", "reads the quotes", readAll(), "quotes", "seen"},
        {"field", "reads its measurements", readAll(), "visits", "seen [draft] [planned] [sent]"},
        {"production", "reads the customers", readAll(), "customers", "seen [customers-a]"},
        {"partner", "reads the quotes", readAll("number"), "quotes", "seen Q-0001"},
        // Leaving: any member but the owner, of a company they are in.
        {"owner", "leaves A", Call{"leave_company", {{"p_company", "[companies-a]"}}}, nullptr, "refused 42501"},
        {"b-owner", "leaves A", Call{"leave_company", {{"p_company", "[companies-a]"}}}, nullptr, "refused P0002"},
        {"partner", "leaves A", Call{"leave_company", {{"p_company", "[companies-a]"}}}, nullptr, "done"},
        {"partner", "reads A's quotes", readAll(), "quotes", "seen"},
        {"partner", "leaves A again", Call{"leave_company", {{"p_company", "[companies-a]"}}}, nullptr, "refused P0002"},
        {"both", "leaves B", Call{"leave_company", {{"p_company", "[companies-b]"}}}, nullptr, "done"},
        {"both", "reads its memberships", readAll("role"), "memberships", "seen accountant admin admin field owner production production"},
        {"b-owner", "reads B's memberships", readAll("role"), "memberships", "seen owner"},
    });
    // The notifications name the measurements sent, on both backends.
    const std::string sales = person("sales");
    const PgResult told = db().exec("select data ->> 'visit_id' from public.notifications where user_id = $1 order by 1", {sales});
    const std::set<std::string> sentOnes{idFor("rr-draft"), idFor("rr-planned")};
    ASSERT_EQ(told.rows.size(), 2U) << told.message;
    EXPECT_EQ((std::set<std::string>{told.rows[0][0].value_or(""), told.rows[1][0].value_or("")}), sentOnes);
    const std::vector<Json> local = backend.tables().rowsWhere(QStringLiteral("notifications"), QStringLiteral("user_id"), Json(sales));
    ASSERT_EQ(local.size(), 2U);
    EXPECT_EQ((std::set<std::string>{local[0]["data"]["visit_id"], local[1]["data"]["visit_id"]}), sentOnes);
    EXPECT_EQ(local[0]["company_id"], rowId("companies", "a"));
}

// A sent measurement keeps its lines and sent state for every role; its agenda columns stay the
// planners' (owner, admin, sales, field), with a customer of the company. The other roles reach
// no visit to change.
TEST_F(RoleRules, ASentMeasurementKeepsItsLinesAndSentStateAndIsStillPlanned) {
    const auto planner = [](const std::string &role) { return role == "owner" || role == "admin" || role == "sales" || role == "field"; };
    const Json agenda{{"customer_id", "[customers-a]"},  {"starts_at", "2026-03-06T08:00:00+00:00"},
                      {"ends_at", "2026-03-06T10:00:00+00:00"}, {"address", "Rruga B 2"}, {"notes", "later"},
                      {"assignees", Json::array({"{field}"})}};
    const std::pair<const char *, Json> sealed[] = {
        {"empties its lines", {{"measurements", Json::array()}}},
        {"un-sends it", {{"sent_at", nullptr}}},
        {"reopens it", {{"status", "in_progress"}}},
        {"changes when it was done", {{"completed_at", "2026-03-05T08:00:00+00:00"}}},
        {"makes it an installation", {{"kind", "installation"}}},
        {"says someone else made it", {{"created_by", "{owner}"}}},
        {"renames the contact", {{"contact_name", "Arta"}}},
        {"empties its lines while planning it", {{"measurements", Json::array()}, {"customer_id", "[customers-a]"}}},
    };
    std::vector<RoleCase> lines;
    for (const char *role : kRolesOfA) {
        for (const auto &[what, body] : sealed) {
            lines.push_back({role, what, update("[sent]", body), "visits", planner(role) ? "refused 42501" : "changed 0"});
        }
        // Its agenda without a customer: it keeps none yet.
        lines.push_back({role, "changes its notes alone", update("[sent]", {{"notes", "later"}}), "visits",
                         planner(role) ? "refused 23502" : "changed 0"});
    }
    for (const char *role : kRolesOfA) {
        Json theirs = agenda;
        theirs["customer_id"] = "[customers-b]";
        Json nowhere = agenda;
        nowhere["customer_id"] = "[nowhere]";
        lines.push_back({role, "plans it for B's customer", update("[sent]", theirs), "visits", planner(role) ? "refused 42501" : "changed 0"});
        lines.push_back({role, "plans it for a customer that is nowhere", update("[sent]", nowhere), "visits",
                         planner(role) ? "refused 42501" : "changed 0"});
        Json own = agenda;
        own["notes"] = std::string("by-") + role;
        lines.push_back({role, "plans it for A's customer", update("[sent]", own), "visits", planner(role) ? "changed 1" : "changed 0"});
    }
    lines.push_back({"owner", "reads who planned it last", readOne("[sent]", "notes"), "visits", "seen by-field"});
    lines.push_back({"owner", "reads its status", readOne("[sent]", "status"), "visits", "seen done"});
    lines.push_back({"admin", "takes its customer away", update("[sent]", {{"customer_id", nullptr}}), "visits", "refused 23502"});
    expectAll(lines);
    // The lines are those it was sent with, on both backends.
    const PgResult stored = db().exec("select measurements::text from public.visits where id = $1", {idFor("rr-sent")});
    EXPECT_EQ(Json::parse(stored.value()), Json::parse(R"([{"room":"Kitchen","width":1200,"height":1400}])"));
    EXPECT_EQ(backend.tables().rowsWhere(QStringLiteral("visits"), QStringLiteral("id"), Json(idFor("rr-sent")))[0]["measurements"],
              Json::parse(R"([{"room":"Kitchen","width":1200,"height":1400}])"));
}

// A sent measurement stays, for every role: the roles that plan visits are refused its deletion,
// the others reach no visit to delete. A draft goes as before.
TEST_F(RoleRules, ASentMeasurementIsNotDeleted) {
    std::vector<RoleCase> lines;
    for (const char *role : kRolesOfA) {
        const bool planner = roles::kVisitRoles.contains(QString::fromLatin1(role));
        lines.push_back({role, "deletes the measurement sent to the office", remove("[sent]"), "visits",
                         planner ? "refused 42501" : "changed 0"});
    }
    lines.push_back({"owner", "reads it", readOne("[sent]", "status"), "visits", "seen done"});
    lines.push_back({"production", "deletes the draft", remove("[draft]"), "visits", "changed 0"});
    lines.push_back({"field", "deletes its draft", remove("[draft]"), "visits", "changed 1"});
    expectAll(lines);
}

// A measurement is sent naming whom it measured: the contact's name or phone (blanks name
// nobody), or the customer or quote the office planned it for. The rule comes before row
// security, as the database's trigger does: every role that sends a nameless one is told 23502.
TEST_F(RoleRules, AMeasurementIsSentNamingWhomItMeasured) {
    store("visits", {{"id", idFor("rr-nameless")}, {"company_id", rowId("companies", "a")}, {"kind", "measurement"},
                     {"status", "in_progress"}, {"contact_name", " \t "}, {"contact_phone", ""}, {"created_by", person("field")},
                     {"assignees", Json::array({person("field")})}});
    const Json sending{{"sent_at", "2026-03-05T08:00:00+00:00"}, {"status", "done"}};
    std::vector<RoleCase> lines;
    for (const char *role : kRolesOfA) {
        const bool planner = roles::kVisitRoles.contains(QString::fromLatin1(role));
        Json nameless = sent(measured("done"));
        nameless["id"] = std::string("[nameless-") + role + "]";
        nameless["company_id"] = "[companies-a]";
        nameless["created_by"] = "{field}";
        nameless["assignees"] = Json::array({"{field}"});
        nameless["contact_name"] = "";
        nameless["contact_phone"] = "  ";
        lines.push_back({role, "records a measurement sent without whom it measured", insert(nameless), "visits", "refused 23502"});
        lines.push_back({role, "sends the draft that names nobody", update("[nameless]", sending), "visits",
                         planner ? "refused 23502" : "changed 0"});
    }
    Json phoned = sending;
    phoned["contact_phone"] = "044 123 456";
    lines.push_back({"field", "names the customer's phone and sends it", update("[nameless]", phoned), "visits", "changed 1"});
    lines.push_back({"owner", "reads the notification", readAll("kind"), "notifications", "seen measurement_sent"});
    expectAll(lines);
}

// A profile's e-mail address is its account's: no role writes another into its own profile (two
// members would carry one address), nor reaches another's; the name stays the member's to change.
TEST_F(RoleRules, AProfilesAddressIsItsAccounts) {
    std::vector<RoleCase> lines;
    for (const char *role : kRolesOfA) {
        const std::string own = std::string("{") + role + "}";
        lines.push_back({role, "writes the owner's address into its own profile", update(own, {{"email", "owner@rules.example"}}),
                         "profiles", std::string(role) == "owner" ? "changed 1" : "refused 42501"});
        lines.push_back({role, "writes another address into it", update(own, {{"email", "someone@rules.example"}}), "profiles",
                         "refused 42501"});
        lines.push_back({role, "empties it", update(own, {{"email", nullptr}}), "profiles", "refused 42501"});
        lines.push_back({role, "renames itself", update(own, {{"full_name", std::string("Emri ") + role}}), "profiles", "changed 1"});
        lines.push_back({role, "changes the owner of B's address", update("{b-owner}", {{"email", "someone@rules.example"}}), "profiles",
                         "changed 0"});
    }
    lines.push_back({"both", "reads the addresses of A's and B's members", readAll("email"), "profiles",
                     "seen accountant@rules.example admin@rules.example b-owner@rules.example both@rules.example "
                     "field@rules.example owner@rules.example partner@rules.example production@rules.example sales@rules.example"});
    expectAll(lines);
    // The address follows the account's when the sign-in service changes it.
    ASSERT_TRUE(db().exec("update auth.users set email = 'arta@rules.example' where id = $1", {person("sales")}).ok());
    EXPECT_EQ(db().exec("select email from public.profiles where id = $1", {person("sales")}).value(), "arta@rules.example");
}

// Two sessions of one user make the same change at once: the second waits for the first's row
// lock and then finds the change made. Answers the second's last result.
// A sent measurement's notification names whom it measured (the contact, else the address; null
// for neither), from which the program words it in each reader's language.
TEST_F(RoleRules, ASentMeasurementsNotificationNamesWhomItMeasured) {
    const Json sending{{"sent_at", "2026-03-05T08:00:00+00:00"}, {"status", "done"}};
    expectAll({{"field", "sends the draft of Drita", update("[draft]", sending), "visits", "changed 1"},
               {"field", "sends the planned one, of nobody named", update("[planned]", sending), "visits", "changed 1"}});
    std::vector<std::string> local;
    for (const Json &row : backend.tables().rows("notifications")) {
        if (row["user_id"] != person("owner")) continue;
        ASSERT_TRUE(row["data"].contains("contact"));
        local.push_back(row["data"]["contact"].is_null() ? "null" : row["data"]["contact"].get<std::string>());
    }
    std::sort(local.begin(), local.end());
    EXPECT_EQ(local, (std::vector<std::string>{"Drita", "null"}));
    const PgResult remote = db().exec("select string_agg(coalesce(data->>'contact', 'null'), ' ' order by coalesce(data->>'contact', 'null')), bool_and(data ? 'contact') "
                                      "from public.notifications where user_id = $1",
                                      {person("owner")});
    ASSERT_TRUE(remote.ok()) << remote.message;
    EXPECT_EQ(remote.value(), "Drita null");
    EXPECT_EQ(remote.rows.at(0).at(1).value_or(""), "t");
}

// The second may make another change than the first (`secondChange`).
PgResult twoAtOnce(const std::string &user, const std::string &change, std::string secondChange = {}) {
    PgConnection first(PostgresCluster::instance().conninfo());
    PgConnection second(PostgresCluster::instance().conninfo());
    const std::string pid = second.exec("select pg_backend_pid()").value();
    const std::string begin = "begin; set local role authenticated; select set_config('request.jwt.claims', " +
                              first.literal(Json{{"sub", user}, {"role", "authenticated"}}.dump()) + ", true); ";
    for (const PgResult &result : first.script(begin + change)) EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_TRUE(second.send(begin + (secondChange.empty() ? change : secondChange) + "; commit"));
    EXPECT_TRUE(waitUntil(
        [&] { return DbTest::db().exec("select wait_event_type from pg_stat_activity where pid = $1", {pid}).value() == "Lock"; }, 10000));
    EXPECT_TRUE(first.exec("commit").ok());
    std::vector<PgResult> results = second.collect();
    if (results.size() > 4) results.resize(4); // the change's result, not the commit's
    return results.empty() ? PgResult{"08000", "no answer", {}, 0} : results.back();
}

TEST_F(RoleRules, SendingAMeasurementFromTwoSessionsAtOnceTellsTheOfficeOnce) {
    const PgResult second = twoAtOnce(person("field"), "update public.visits set sent_at = now(), status = 'done' where id = '" +
                                                           idFor("rr-draft") + "'");
    // The second finds the measurement sent, and sent it stays.
    EXPECT_EQ(second.code, "42501") << second.message;
    EXPECT_EQ(db().exec("select count(*) from public.notifications where kind = 'measurement_sent'").value(), "4"); // owner, admin, sales, both
}

// The draft is sent on one computer while another deletes it: the deletion waits for the send's
// row lock, then finds the measurement sent, and sent it stays.
TEST_F(RoleRules, AMeasurementSentWhileAnotherComputerDeletesItStays) {
    const std::string draft = idFor("rr-draft");
    const PgResult second = twoAtOnce(person("field"), "update public.visits set sent_at = now(), status = 'done' where id = '" + draft + "'",
                                      "delete from public.visits where id = '" + draft + "'");
    EXPECT_EQ(second.code, "42501") << second.message;
    EXPECT_EQ(db().exec("select status from public.visits where id = $1", {draft}).value(), "done");
}

TEST_F(RoleRules, LeavingFromTwoSessionsAtOnceLeavesOnce) {
    const PgResult second = twoAtOnce(person("partner"), "select public.leave_company('" + rowId("companies", "a") + "')");
    EXPECT_EQ(second.code, "P0002") << second.message;
    EXPECT_EQ(db().exec("select count(*) from public.memberships where user_id = $1", {person("partner")}).value(), "0");
}

// Whoever may change a row of A, a member of A and B included, cannot give it to B: in every
// table that has a company.
TEST_F(RoleRules, NoRowChangesCompany) {
    for (const TableDef &table : BackendSchema::hosted().tables()) {
        if (table.scope == RowScope::Internal || table.column(QStringLiteral("company_id")) == nullptr) continue;
        const std::string key = table.primaryKey.front().toStdString();
        const Json row = rowOf(table, "a");
        const std::string id = table.name == QStringLiteral("memberships") ? idFor("rr-membership-a-sales")
                                                                            : row.value(key, Json(rowId(table.name, "a"))).get<std::string>();
        const bool changeable = table.scope == RowScope::Company || table.scope == RowScope::Membership
                                    ? table.update.allows(QStringLiteral("admin"))
                                    : false;
        const std::string name = table.name.toStdString();
        SCOPED_TRACE(name);
        expectAll({{"both", "gives A's row to B", update(id, {{"company_id", "[companies-b]"}}), name.c_str(),
                    changeable ? "refused 42501" : "changed 0"}});
    }
}

// The table of who may call each procedure is the same on both backends, and names every
// procedure the local program has: a procedure added without its line fails here.
TEST_F(RoleRules, EveryProcedureHasOneLineOfRolesTheSameOnBothBackends) {
    const auto text = [](const QString &name, const QString &check, QStringList roles) {
        roles.sort();
        return (name + u' ' + check + u' ' + roles.join(u',')).toStdString();
    };
    std::set<std::string> local;
    for (const ProcedureRule &rule : ProcedureRoles::all()) {
        local.insert(text(rule.procedure, ProcedureRoles::checkName(rule.check), rule.roles));
    }
    const PgResult rows = db().exec("select name, checks, array_to_string(roles, ',') from private.procedure_roles()");
    ASSERT_TRUE(rows.ok()) << rows.message;
    std::set<std::string> database;
    for (const auto &row : rows.rows) {
        database.insert(text(QString::fromStdString(row[0].value_or("")), QString::fromStdString(row[1].value_or("")),
                             QString::fromStdString(row[2].value_or("")).split(u',', Qt::SkipEmptyParts)));
    }
    EXPECT_EQ(database, local);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LocalBackend::Options options;
    options.dataFile = folder.filePath(QStringLiteral("local.sqlite"));
    LocalBackend program(options);
    QStringList registered;
    for (const auto &[name, params] : program.backend().tables().rpcParameters()) registered << name;
    QStringList listed;
    for (const ProcedureRule &rule : ProcedureRoles::all()) listed << rule.procedure;
    listed.sort();
    EXPECT_EQ(listed, registered);
    // The anonymous role calls exactly the procedures that check nobody.
    const PgResult anonymous = db().exec("select p.proname from pg_proc p where p.pronamespace = 'public'::regnamespace"
                                         " and has_function_privilege('anon', p.oid, 'execute') order by 1");
    QStringList callable;
    for (const auto &row : anonymous.rows) callable << QString::fromStdString(row[0].value_or(""));
    QStringList anyone;
    for (const ProcedureRule &rule : ProcedureRoles::all()) {
        if (rule.check == ProcedureRule::Check::Anyone) anyone << rule.procedure;
    }
    anyone.sort();
    EXPECT_EQ(callable, anyone);
}

// Who calls each procedure, in the order of a line's outcomes: each role of A, the owner of B (a
// member of another company), an operator of the service and the anonymous role.
const char *const kCallers[] = {"owner", "admin", "sales", "production", "field", "accountant", "partner", "b-owner", "operator", "anon"};

// One procedure called by every caller in turn, on both backends. In its parameters "%" stands for
// the caller (each makes rows of its own) and "^" for whose rows the call names: the member of A
// of the caller's role, and A's owner for those who are no member of A.
struct ProcedureLine {
    const char *procedure;
    Json params;
    const char *outcomes; // for each of kCallers: "done" or the refusal's code
};

// What the calls left, read by A's owner: for each role of A (in kCallers' order) the column's
// value of the row keyed by the key with "%" as the role, "-" for no row.
struct EffectLine {
    const char *table;
    const char *key;
    const char *column;
    const char *values;
};

std::vector<std::string> words(const char *text) {
    std::vector<std::string> out;
    for (const QString &word : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts)) out.push_back(word.toStdString());
    return out;
}

Json forCaller(const Json &params, const std::string &caller, bool memberOfA) {
    std::string text = params.dump();
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + caller.size())) text.replace(at, 1, caller);
    const std::string owner = memberOfA ? caller : "owner";
    for (std::size_t at = text.find('^'); at != std::string::npos; at = text.find('^', at + owner.size())) text.replace(at, 1, owner);
    return Json::parse(text);
}

// Every procedure for every role: allowed with its effect, or refused with its code, the same on
// both backends. Each role of A has a quote of its own with one position, so that what one role
// does changes nothing another's call meets.
TEST_F(RoleRules, EveryProcedureAnswersEachRoleAsItsLineSays) {
    for (const char *role : kRolesOfA) {
        const std::string name = role;
        store("quotes", {{"id", idFor("rr-q-" + name)}, {"company_id", rowId("companies", "a")}, {"customer_id", rowId("customers", "a")},
                         {"title", name}, {"status", "draft"}, {"subtotal", 100}, {"vat_rate", 18}, {"vat", 18}, {"total", 118}});
        store("quote_items", {{"id", idFor("rr-i-" + name)}, {"quote_id", idFor("rr-q-" + name)}, {"company_id", rowId("companies", "a")},
                              {"position", "P1"}, {"sort", 0}, {"qty", 1}, {"unit_price", 100}, {"line_total", 100},
                              {"manual_price", false}});
        store("visits", {{"id", idFor("rr-mv-" + name)}, {"company_id", rowId("companies", "a")}, {"kind", "measurement"},
                         {"status", "done"}, {"contact_name", name}, {"created_by", person("field")},
                         {"sent_at", "2026-03-04T05:06:07+00:00"}});
    }
    ASSERT_TRUE(db().exec("delete from private.mail_outbox; delete from private.push_outbox").ok());
    const Json position{{"id", "[i2-^]"}, {"quote_id", "[q-^]"}, {"company_id", "[companies-a]"}, {"position", "P2"},
                        {"qty", 1}, {"unit_price", 50}};
    Json deleted = position;
    deleted["id"] = "[i3-^]";
    const Json invoiceLines = Json::array({{{"description", "Montage"}, {"qty", 1}, {"unit_price", 10}}});
    const std::vector<ProcedureLine> quoteRoad{
        // owner admin sales production field accountant partner b-owner operator anon
        {"create_quote_with_id",
         {{"p_id", "[new-%]"}, {"p_company", "[companies-a]"}, {"p_customer", "[customers-a]"}, {"p_title", "%"}},
         "done done done 42501 42501 done done 42501 42501 42501"},
        {"create_quote_for_measurement",
         {{"p_id", "[mq-%]"}, {"p_visit", "[mv-^]"}, {"p_customer", "[customers-a]"}, {"p_title", "%"}},
         "done done done 42501 42501 done done P0002 P0002 42501"},
        // Only from a measurement sent to the office: the field worker's draft makes none.
        {"create_quote_for_measurement",
         {{"p_id", "[mqd-%]"}, {"p_visit", "[draft]"}, {"p_customer", nullptr}, {"p_title", "%"}},
         "P0001 P0001 P0001 42501 42501 P0001 P0001 P0002 P0002 42501"},
        // Linked to the quote made for it, which each role's call above made; a second link is
        // no failure.
        {"link_measurement_quote", {{"p_visit", "[mv-^]"}, {"p_quote", "[mq-^]"}},
         "done done done 42501 42501 done done P0002 P0002 42501"},
        {"link_measurement_quote", {{"p_visit", "[mv-^]"}, {"p_quote", "[mq-^]"}},
         "done done done 42501 42501 done done P0002 P0002 42501"},
        {"save_quote_item", {{"p_quote", "[q-^]"}, {"p_item", position}, {"p_cost", nullptr}},
         "done done done 42501 42501 done done 23503 23503 42501"},
        {"save_quote_item", {{"p_quote", "[q-^]"}, {"p_item", deleted}, {"p_cost", nullptr}},
         "done done done 42501 42501 done done 23503 23503 42501"},
        {"delete_quote_item", {{"p_quote", "[q-^]"}, {"p_item", "[i3-^]"}}, "done done done 42501 42501 done done P0002 P0002 42501"},
        // The planned cost of a position without one, priced in the program of a role that sees costs.
        {"fill_item_costs",
         {{"p_company", "[companies-a]"},
          {"p_costs", Json::array({{{"item_id", "[i-^]"}, {"design", nullptr}, {"extras", Json::array()}, {"qty", 1}, {"unit_cost", 77},
                                    {"bom", Json::array()}}})}},
         "done done 42501 42501 42501 done 42501 42501 42501 42501"},
        {"recalc_quote", {{"p_quote", "[q-^]"}}, "done done done 42501 42501 done done P0002 P0002 42501"},
        {"set_quote_total", {{"p_quote", "[q-^]"}, {"p_total", 236}}, "done done done 42501 42501 done done P0002 P0002 42501"},
        {"send_quote_email",
         {{"p_request", "[mail-%]"}, {"p_quote", "[q-^]"}, {"p_to", "customer@rules.example"}, {"p_message", ""},
          {"p_pdf", "JVBERi0xLjQgdGVzdA=="}, {"p_lang", "en"}},
         "done done done 42501 42501 done done P0002 P0002 42501"},
        {"invoice_from_quote", {{"p_id", "[invq-%]"}, {"p_quote", "[q-^]"}, {"p_due_days", 30}, {"p_vat_rate", 18}, {"p_names", nullptr}},
         "done done done 42501 42501 done 42501 P0002 P0002 42501"},
        {"quote_to_order", {{"p_quote", "[q-^]"}, {"p_order", "[o-%]"}}, "done done done 42501 42501 done 42501 P0002 P0002 42501"},
        {"scan_unit", {{"p_code", "P-0001-P1-1-a"}, {"p_status", "cutting"}}, "done done done done 42501 done 42501 P0002 P0002 42501"},
        {"create_purchase_order", {{"p_id", "[po-%]"}, {"p_company", "[companies-a]"}, {"p_supplier", "[suppliers-a]"}},
         "done done 42501 42501 42501 done 42501 42501 42501 42501"},
        {"receive_purchase_order", {{"p_id", "[receipt-%]"}, {"p_order", "[purchase_orders-a]"}},
         "done done 42501 42501 42501 done 42501 P0002 P0002 42501"},
        {"create_invoice",
         {{"p_id", "[inv-%]"}, {"p_company", "[companies-a]"}, {"p_customer", "[customers-a]"}, {"p_lines", invoiceLines},
          {"p_vat_rate", 18}, {"p_due_days", 30}, {"p_notes", nullptr}},
         "done done done 42501 42501 done 42501 42501 42501 42501"},
        {"invite_member", {{"p_request", "[invite-%]"}, {"p_company", "[companies-a]"}, {"p_email", "%-friend@rules.example"}, {"p_role", "sales"}},
         "done done 42501 42501 42501 42501 42501 42501 42501 42501"},
        {"resend_invite", {{"p_request", "[resend-%]"}, {"p_invite", "[invitations-a]"}},
         "done done 42501 42501 42501 42501 42501 P0002 P0002 42501"},
        // Not about a role in a company: a signed-in caller, an operator, or anyone.
        {"track_open", {{"p_company", "[companies-a]"}, {"p_platform", "linux"}, {"p_version", "1.0"}},
         "done done done done done done done done done 42501"},
        {"is_platform_admin", Json::object(), "done done done done done done done done done 42501"},
        {"mark_notifications_read", Json::object(), "done done done done done done done done done 42501"},
        {"create_company", {{"p_id", "[co-%]"}, {"p_name", "%"}, {"p_city", nullptr}, {"p_phone", nullptr}},
         "done done done done done done done done done 42501"},
        {"portal_quote", {{"p_token", "no-such-token"}}, "done done done done done done done done done done"},
        {"portal_accept", {{"p_token", "no-such-token"}, {"p_name", "Ana"}, {"p_signature", ""}},
         "done done done done done done done done done done"},
        {"portal_decline", {{"p_token", "no-such-token"}, {"p_reason", ""}}, "P0001 P0001 P0001 P0001 P0001 P0001 P0001 P0001 P0001 P0001"},
        {"admin_overview", Json::object(), "42501 42501 42501 42501 42501 42501 42501 42501 done 42501"},
        {"admin_insights", Json::object(), "42501 42501 42501 42501 42501 42501 42501 42501 done 42501"},
        {"admin_send_email",
         {{"p_request", "[console-mail-%]"}, {"p_emails", Json::array({"owner@rules.example"})}, {"p_subject", "News"},
          {"p_body", "Hello"}, {"p_button", nullptr}, {"p_link", nullptr}, {"p_audience", nullptr}},
         "42501 42501 42501 42501 42501 42501 42501 42501 done 42501"},
        {"admin_send_push",
         {{"p_request", "[console-push-%]"}, {"p_companies", Json::array({"[companies-a]"})}, {"p_title", "News"}, {"p_body", "Hello"},
          {"p_audience", nullptr}},
         "42501 42501 42501 42501 42501 42501 42501 42501 done 42501"},
        {"admin_company_detail", {{"p_company", "[companies-a]"}}, "42501 42501 42501 42501 42501 42501 42501 42501 done 42501"},
        {"admin_update_company", {{"p_company", "[companies-a]"}, {"p_status", "active"}},
         "42501 42501 42501 42501 42501 42501 42501 42501 done 42501"},
    };
    // Last, as they end memberships and accounts: any member but the owner leaves; an owner whose
    // company keeps other members ("both" stays in A and B) cannot go.
    const std::vector<ProcedureLine> leaving{
        {"leave_company", {{"p_company", "[companies-a]"}}, "42501 done done done done done done P0002 P0002 42501"},
        {"delete_my_account", Json::object(), "P0001 done done done done done done P0001 done 42501"},
    };
    std::set<std::string> called;
    const auto callAll = [&](const std::vector<ProcedureLine> &lines) {
        for (const ProcedureLine &line : lines) {
            called.insert(line.procedure);
            const std::vector<std::string> outcomes = words(line.outcomes);
            ASSERT_EQ(outcomes.size(), std::size(kCallers)) << line.procedure;
            for (std::size_t at = 0; at < outcomes.size(); ++at) {
                const std::string caller = kCallers[at];
                const bool memberOfA = at < std::size(kRolesOfA);
                const Call call{line.procedure, forCaller(line.params, caller, memberOfA)};
                const std::string expected = outcomes[at] == "done" ? "done" : "refused " + outcomes[at];
                EXPECT_EQ(callLocal(call, caller).outcome(), expected) << "local backend, " << caller << ": " << line.procedure;
                EXPECT_EQ(callDb(call, caller).outcome(), expected) << "database, " << caller << ": " << line.procedure;
            }
        }
    };
    callAll(quoteRoad);
    // What the allowed calls did, and the refused ones did not.
    const std::vector<EffectLine> effects{
        // owner admin sales production field accountant partner
        {"quotes", "[new-%]", "status", "draft draft draft - - draft draft"},
        {"quotes", "[mq-%]", "status", "draft draft draft - - draft draft"},
        {"quotes", "[mqd-%]", "status", "- - - - - - -"},
        {"visits", "[mv-%]", "quote_id", "[mq-owner] [mq-admin] [mq-sales] null null [mq-accountant] [mq-partner]"},
        {"quote_items", "[i2-%]", "position", "P2 P2 P2 - - P2 P2"},
        {"quote_items", "[i3-%]", "position", "- - - - - - -"},
        {"quote_items", "[i-%]", "manual_price", "true true true false false true true"},
        {"quote_item_costs", "[i-%]", "unit_cost", "77 77 - - - 77 -"},
        {"quotes", "[q-%]", "status", "converted converted converted draft draft converted sent"},
        {"orders", "[o-%]", "status", "new new new - - new -"},
        {"invoices", "[invq-%]", "status", "issued issued issued - - issued -"},
        {"invoices", "[inv-%]", "status", "issued issued issued - - issued -"},
        {"purchase_orders", "[po-%]", "status", "draft draft - - - draft -"},
    };
    for (const EffectLine &effect : effects) {
        const std::vector<std::string> values = words(effect.values);
        for (std::size_t at = 0; at < values.size(); ++at) {
            const std::string role = kRolesOfA[at];
            const std::string key = filled(forCaller(Json(effect.key), role, true).get<std::string>());
            const std::string seen = values[at] == "-" ? "seen" : "seen " + values[at];
            SCOPED_TRACE(role + ": " + effect.table + " " + effect.key);
            expectAll({{"owner", "reads what the calls left", readOne(key, effect.column), effect.table, seen}});
        }
    }
    expectAll({
        {"owner", "reads the unit's stage", readOne("[units-a]", "status"), "units", "seen cutting"},
        {"owner", "reads the purchase order received", readOne("[purchase_orders-a]", "status"), "purchase_orders", "seen received"},
        {"owner", "reads the invitations", readAll("email"), "invitations",
         "seen admin-friend@rules.example invitations-a owner-friend@rules.example"},
    });
    // What was sent: five quotes, two invitations, two sent again, the console's e-mail and its
    // push message (which the local backend prints with its e-mails).
    EXPECT_EQ(db().exec("select (select count(*) from private.mail_outbox) + (select count(*) from private.push_outbox)").value(), "11");
    EXPECT_EQ(mail.sent().size(), 11U);
    callAll(leaving);
    // Every procedure of the table was called by everyone.
    std::set<std::string> listed;
    for (const ProcedureRule &rule : ProcedureRoles::all()) listed.insert(rule.procedure.toStdString());
    EXPECT_EQ(called, listed);
}

// The writes of each role's screens over REST: insert, change and delete, per table, for each role
// of A, B's owner and the anonymous role, with known outcomes on both backends ("1" and "0" the
// rows changed, else the refusal's code). Inserts and deletes reach rows made for the caller; a
// change reaches A's row of the table.
struct WriteLine {
    const char *table;
    TableRequest::Kind kind;
    Json body; // a change's columns; for an insert, columns set over A's row of the table
    const char *outcomes; // for each of kWriters
};

const char *const kWriters[] = {"owner", "admin", "sales", "production", "field", "accountant", "partner", "b-owner", "anon"};

TEST_F(RoleRules, EachRoleWritesTheTablesItsScreensWrite) {
    using K = TableRequest::Kind;
    // A row of the table for the caller, its parents A's; one keyed by its parent gets a parent
    // of its own.
    const auto freshRow = [this](const TableDef &table, const std::string &tag) {
        Json row = rowOf(table, "a");
        if (table.primaryKey.front() == QStringLiteral("id")) {
            row["id"] = idFor("rr-" + tag);
        } else {
            const ForeignKey &parent = *table.foreignKey(table.primaryKey.front());
            Json parentRow = rowOf(*BackendSchema::hosted().table(parent.target), "a");
            parentRow["id"] = idFor("rr-" + tag + "-parent");
            store(parent.target.toStdString().c_str(), parentRow);
            row[table.primaryKey.front().toStdString()] = parentRow["id"];
        }
        // A picture of a kind of its own: a system's photo.
        if (table.name == QStringLiteral("company_assets")) row["kind"] = "sys:" + idFor("rr-" + tag + "-system") + ":1";
        if (table.name == QStringLiteral("visits")) row["customer_id"] = row["quote_id"] = nullptr;
        return row;
    };
    const std::vector<WriteLine> lines{
        // owner admin sales production field accountant partner b-owner anon
        // Customers, quotes and photo readings: the quotes module's roles; production reads them.
        {"customers", K::Insert, {{"name", "Besa"}}, "1 1 1 42501 42501 1 1 42501 42501"},
        {"customers", K::Update, {{"name", "Besa"}}, "1 1 1 0 0 1 1 0 0"},
        {"customers", K::Delete, nullptr, "1 1 1 0 0 1 1 0 0"},
        // A quote is made by its procedure and deleted by nobody.
        {"quotes", K::Insert, nullptr, "42501 42501 42501 42501 42501 42501 42501 42501 42501"},
        {"quotes", K::Update, {{"title", "Kitchen"}}, "1 1 1 0 0 1 1 0 0"},
        {"quotes", K::Delete, nullptr, "0 0 0 0 0 0 0 0 0"},
        {"sketch_reads", K::Insert, nullptr, "1 1 1 42501 42501 1 1 42501 42501"},
        {"sketch_reads", K::Update, {{"status", "done"}}, "1 1 1 0 0 1 1 0 0"},
        {"sketch_reads", K::Delete, nullptr, "0 0 0 0 0 0 0 0 0"},
        // A position's costs go with it through save_quote_item alone.
        {"quote_item_costs", K::Insert, {{"unit_cost", 12}}, "42501 42501 42501 42501 42501 42501 42501 42501 42501"},
        {"quote_item_costs", K::Update, {{"unit_cost", 12}}, "0 0 0 0 0 0 0 0 0"},
        {"quote_item_costs", K::Delete, nullptr, "0 0 0 0 0 0 0 0 0"},
        {"companies", K::Update, {{"name", "Dritare"}}, "1 1 0 0 0 0 0 0 0"},
        {"company_assets", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"company_assets", K::Update, {{"mime", "image/png"}}, "1 1 0 0 0 0 0 0 0"},
        {"company_assets", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"systems", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"systems", K::Update, {{"name", "S"}}, "1 1 0 0 0 0 0 0 0"},
        {"systems", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"articles", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"articles", K::Update, {{"name", "Profile"}}, "1 1 0 0 0 0 0 0 0"},
        {"articles", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"article_costs", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"article_costs", K::Update, {{"cost_price", 3}}, "1 1 0 0 0 0 0 0 0"},
        {"article_costs", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"glass_types", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"glass_types", K::Update, {{"name", "G"}}, "1 1 0 0 0 0 0 0 0"},
        {"glass_types", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"glass_costs", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"glass_costs", K::Update, {{"cost_m2", 3}}, "1 1 0 0 0 0 0 0 0"},
        {"glass_costs", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"colors", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"colors", K::Update, {{"name", "C"}}, "1 1 0 0 0 0 0 0 0"},
        {"colors", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"norms", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"norms", K::Update, {{"qty_formula", "2"}}, "1 1 0 0 0 0 0 0 0"},
        {"norms", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"warehouses", K::Insert, nullptr, "1 1 42501 42501 42501 42501 42501 42501 42501"},
        {"warehouses", K::Update, {{"name", "W"}}, "1 1 0 0 0 0 0 0 0"},
        {"warehouses", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"suppliers", K::Insert, nullptr, "1 1 42501 42501 42501 1 42501 42501 42501"},
        {"suppliers", K::Update, {{"name", "Su"}}, "1 1 0 0 0 1 0 0 0"},
        {"suppliers", K::Delete, nullptr, "1 1 0 0 0 1 0 0 0"},
        {"purchase_orders", K::Update, {{"notes", "By Friday"}}, "1 1 0 0 0 1 0 0 0"},
        {"purchase_orders", K::Delete, nullptr, "1 1 0 0 0 1 0 0 0"},
        {"purchase_order_lines", K::Insert, nullptr, "1 1 42501 42501 42501 1 42501 42501 42501"},
        {"purchase_order_lines", K::Update, {{"description", "Profiles"}}, "1 1 0 0 0 1 0 0 0"},
        {"purchase_order_lines", K::Delete, nullptr, "1 1 0 0 0 1 0 0 0"},
        {"stock_moves", K::Insert, {{"kind", "adjust"}}, "1 1 1 1 42501 42501 42501 42501 42501"},
        {"offcuts", K::Insert, nullptr, "1 1 1 1 42501 42501 42501 42501 42501"},
        {"offcuts", K::Update, {{"location", "Rack 2"}}, "1 1 1 1 0 0 0 0 0"},
        {"offcuts", K::Delete, nullptr, "1 1 1 1 0 0 0 0 0"},
        {"visits", K::Insert, {{"created_by", "{^}"}}, "1 1 1 42501 1 42501 42501 42501 42501"},
        {"visits", K::Update, {{"notes", "Second floor"}}, "1 1 1 0 0 0 0 0 0"},
        {"visits", K::Delete, nullptr, "1 1 1 0 0 0 0 0 0"},
        {"payments", K::Insert, {{"amount", 20}}, "1 1 1 42501 42501 1 42501 42501 42501"},
        {"expenses", K::Insert, nullptr, "1 1 42501 42501 42501 1 42501 42501 42501"},
        {"expenses", K::Update, {{"notes", "Fuel"}}, "1 1 0 0 0 1 0 0 0"},
        {"expenses", K::Delete, nullptr, "1 1 0 0 0 1 0 0 0"},
        {"memberships", K::Update, {{"is_active", true}}, "1 1 0 0 0 0 0 0 0"},
        {"memberships", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
        {"invitations", K::Delete, nullptr, "1 1 0 0 0 0 0 0 0"},
    };
    std::vector<std::string> results;
    for (const WriteLine &line : lines) {
        const TableDef &table = *BackendSchema::hosted().table(QString::fromLatin1(line.table));
        const std::vector<std::string> outcomes = words(line.outcomes);
        ASSERT_EQ(outcomes.size(), std::size(kWriters)) << line.table;
        for (std::size_t at = 0; at < outcomes.size(); ++at) {
            const std::string caller = kWriters[at];
            const bool memberOfA = at < std::size(kRolesOfA);
            const std::string tag = "w-" + table.name.toStdString() + "-" + std::to_string(int(line.kind)) + "-" + caller;
            TableRequest request{{}, line.kind, nullptr, {}, {}};
            if (line.kind == K::Insert) {
                request.body = freshRow(table, tag);
                if (line.body.is_object()) request.body.update(forCaller(line.body, caller, memberOfA));
            } else if (line.kind == K::Update) {
                request.body = line.body;
                request.keyValue = table.name == QStringLiteral("memberships") ? idFor("rr-membership-a-field")
                                                                                : rowOf(table, "a").value(table.primaryKey.front().toStdString(),
                                                                                                          Json(rowId(table.name, "a")))
                                                                                      .get<std::string>();
            } else if (table.name == QStringLiteral("memberships")) {
                // A member to be removed, one for each caller.
                const std::string user = idFor("rr-leaver-" + caller);
                const std::string email = caller + "-leaver@rules.example";
                backend.tables().insert(QStringLiteral("profiles"), {{"id", user}, {"email", email}});
                ASSERT_TRUE(db().exec("insert into auth.users (id, email) values ($1, $2)", {user, email}).ok()); // and its profile
                store("memberships", {{"id", idFor("rr-" + tag)}, {"company_id", rowId("companies", "a")}, {"user_id", user}, {"role", "field"}});
                request.keyValue = idFor("rr-" + tag);
            } else {
                const Json row = freshRow(table, tag);
                store(line.table, row);
                request.keyValue = row[table.primaryKey.front().toStdString()].get<std::string>();
            }
            request.body = filled(request.body);
            const std::string expected = outcomes[at] == "1" || outcomes[at] == "0" ? "changed " + outcomes[at] : "refused " + outcomes[at];
            sendToDb(callerOf(caller), table, request, true);
            const std::string remote = dbOutcome(request);
            const std::string local = localOutcome(backend.tables(), callerOf(caller), table, request);
            EXPECT_EQ(local, expected) << "local backend, " << caller << ": " << line.table << " " << int(line.kind);
            EXPECT_EQ(remote, expected) << "database, " << caller << ": " << line.table << " " << int(line.kind);
        }
    }
}

// Another company's key answers exactly as a key nobody has: the same status, code and message on
// both backends, so that nobody learns of another company's rows, nor counts its orders by its
// unit codes. A's owner calls with B's keys (B's numbers are A's) and with keys nobody has.
struct ForeignKeyLine {
    const char *procedure;
    Json theirs;
    Json nobodys;
    const char *answer; // status, code and message; "done" for a call that succeeds alike
};

void PrintTo(const ForeignKeyLine &line, std::ostream *out) {
    *out << line.procedure << " " << line.theirs.dump();
}

TEST_F(RoleRules, AnotherCompanysKeyAnswersAsAKeyNobodyHas) {
    const auto position = [](const char *quote, const char *company) {
        return Json{{"id", "[x-item]"}, {"quote_id", quote}, {"company_id", company}, {"position", "P1"}, {"qty", 1}};
    };
    const auto newQuote = [](const char *company, Json customer) {
        return Json{{"p_id", "[x-quote]"}, {"p_company", company}, {"p_customer", customer}, {"p_title", nullptr}};
    };
    const auto measurementQuote = [](const char *visit, Json customer) {
        return Json{{"p_id", "[x-quote]"}, {"p_visit", visit}, {"p_customer", customer}, {"p_title", nullptr}};
    };
    const auto invoice = [](const char *company, Json customer) {
        return Json{{"p_id", "[x-invoice]"}, {"p_company", company}, {"p_customer", customer},
                    {"p_lines", Json::array({{{"description", "Montage"}, {"qty", 1}, {"unit_price", 10}}})},
                    {"p_vat_rate", 18}, {"p_due_days", 30}, {"p_notes", nullptr}};
    };
    const auto mail = [](const char *request, const char *quote) {
        return Json{{"p_request", request}, {"p_quote", quote}, {"p_to", "customer@rules.example"}, {"p_message", ""},
                    {"p_pdf", "JVBERi0xLjQgdGVzdA=="}, {"p_lang", "en"}};
    };
    const char *const quoteNotFound = "500 P0002 quote not found";
    const char *const notAMember = "403 42501 not a member of this company";
    const std::vector<ForeignKeyLine> lines{
        {"scan_unit", {{"p_code", "P-0001-P1-1-b"}, {"p_status", "cutting"}}, {{"p_code", "P-0001-P1-1-z"}, {"p_status", "cutting"}},
         "500 P0002 unit not found"},
        {"recalc_quote", {{"p_quote", "[quotes-b]"}}, {{"p_quote", "[no-quote]"}}, quoteNotFound},
        {"save_quote_item", {{"p_quote", "[quotes-b]"}, {"p_item", position("[quotes-b]", "[companies-b]")}, {"p_cost", nullptr}},
         {{"p_quote", "[no-quote]"}, {"p_item", position("[no-quote]", "[companies-b]")}, {"p_cost", nullptr}},
         "409 23503 insert or update on table \"quote_items\" violates foreign key constraint \"quote_items_quote_id_fkey\""},
        {"delete_quote_item", {{"p_quote", "[quotes-b]"}, {"p_item", "[quote_items-b]"}}, {{"p_quote", "[no-quote]"}, {"p_item", "[quote_items-b]"}},
         quoteNotFound},
        {"set_quote_total", {{"p_quote", "[quotes-b]"}, {"p_total", 100}}, {{"p_quote", "[no-quote]"}, {"p_total", 100}}, quoteNotFound},
        {"send_quote_email", mail("[x-mail-1]", "[quotes-b]"), mail("[x-mail-2]", "[no-quote]"), quoteNotFound},
        {"quote_to_order", {{"p_quote", "[quotes-b]"}, {"p_order", "[x-order]"}}, {{"p_quote", "[no-quote]"}, {"p_order", "[x-order]"}},
         quoteNotFound},
        {"invoice_from_quote", {{"p_id", "[x-invoice]"}, {"p_quote", "[quotes-b]"}, {"p_due_days", 30}, {"p_vat_rate", 18}, {"p_names", nullptr}},
         {{"p_id", "[x-invoice]"}, {"p_quote", "[no-quote]"}, {"p_due_days", 30}, {"p_vat_rate", 18}, {"p_names", nullptr}}, quoteNotFound},
        {"receive_purchase_order", {{"p_id", "[x-receipt]"}, {"p_order", "[purchase_orders-b]"}},
         {{"p_id", "[x-receipt]"}, {"p_order", "[no-purchase-order]"}}, "500 P0002 purchase order not found"},
        {"resend_invite", {{"p_request", "[x-resend-1]"}, {"p_invite", "[invitations-b]"}},
         {{"p_request", "[x-resend-2]"}, {"p_invite", "[no-invitation]"}}, "500 P0002 invitation not found"},
        {"create_quote_with_id", newQuote("[companies-a]", "[customers-b]"), newQuote("[companies-a]", "[no-customer]"),
         "409 23503 insert or update on table \"quotes\" violates foreign key constraint \"quotes_customer_id_fkey\""},
        {"create_quote_for_measurement", measurementQuote("[sent]", "[customers-b]"), measurementQuote("[sent]", "[no-customer]"),
         "409 23503 insert or update on table \"quotes\" violates foreign key constraint \"quotes_customer_id_fkey\""},
        {"create_quote_for_measurement", measurementQuote("[visits-b]", nullptr), measurementQuote("[no-visit]", nullptr),
         "500 P0002 measurement not found"},
        {"link_measurement_quote", {{"p_visit", "[visits-b]"}, {"p_quote", "[quotes-b]"}},
         {{"p_visit", "[no-visit]"}, {"p_quote", "[quotes-b]"}}, "500 P0002 measurement not found"},
        // A's measurement with B's quote: as a quote that was never made for it.
        {"link_measurement_quote", {{"p_visit", "[sent]"}, {"p_quote", "[quotes-b]"}}, {{"p_visit", "[sent]"}, {"p_quote", "[no-quote]"}},
         "500 P0002 quote not found"},
        {"create_invoice", invoice("[companies-a]", "[customers-b]"), invoice("[companies-a]", "[no-customer]"),
         "500 P0002 customer not found"},
        {"create_purchase_order", {{"p_id", "[x-po]"}, {"p_company", "[companies-a]"}, {"p_supplier", "[suppliers-b]"}},
         {{"p_id", "[x-po]"}, {"p_company", "[companies-a]"}, {"p_supplier", "[no-supplier]"}}, "500 P0002 supplier not found"},
        // A company one is no member of: the same whether it exists or not.
        {"create_quote_with_id", newQuote("[companies-b]", nullptr), newQuote("[no-company]", nullptr), notAMember},
        {"create_invoice", invoice("[companies-b]", nullptr), invoice("[no-company]", nullptr), notAMember},
        {"create_purchase_order", {{"p_id", "[x-po]"}, {"p_company", "[companies-b]"}, {"p_supplier", "[suppliers-b]"}},
         {{"p_id", "[x-po]"}, {"p_company", "[no-company]"}, {"p_supplier", "[suppliers-b]"}}, notAMember},
        {"invite_member", {{"p_request", "[x-invite-1]"}, {"p_company", "[companies-b]"}, {"p_email", "ana@rules.example"}, {"p_role", "sales"}},
         {{"p_request", "[x-invite-2]"}, {"p_company", "[no-company]"}, {"p_email", "ana@rules.example"}, {"p_role", "sales"}}, notAMember},
        {"leave_company", {{"p_company", "[companies-b]"}}, {{"p_company", "[no-company]"}}, "500 P0002 not a member of this company"},
        {"track_open", {{"p_company", "[companies-b]"}, {"p_platform", "linux"}, {"p_version", "1.0"}},
         {{"p_company", "[no-company]"}, {"p_platform", "linux"}, {"p_version", "1.0"}}, "done"},
    };
    for (const ForeignKeyLine &line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line));
        const Call theirs{line.procedure, line.theirs};
        const Call nobodys{line.procedure, line.nobodys};
        EXPECT_EQ(callLocal(theirs, "owner").whole(), line.answer) << "local backend, another company's";
        EXPECT_EQ(callLocal(nobodys, "owner").whole(), line.answer) << "local backend, nobody's";
        EXPECT_EQ(callDb(theirs, "owner").whole(), line.answer) << "database, another company's";
        EXPECT_EQ(callDb(nobodys, "owner").whole(), line.answer) << "database, nobody's";
    }
    // Nothing of B's changed.
    expectAll({{"b-owner", "reads its unit's stage", readOne("[units-b]", "status"), "units", "seen new"}});
}

} // namespace
} // namespace tesmaro::test
