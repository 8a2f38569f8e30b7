// The rules of each role that the backend keeps, not only the screens, as one table of cases run
// on both backends in order: the same users send the same requests and procedure calls to the
// local backend and to the database the migrations make, and both answer what the table says
// (the rows seen, the rows changed, "done", or the refusal's code). Two companies whose numbers
// coincide (both have Q-0001, P-0001, F-0001 and PO-0001), a member of each role in the first, a
// member of both, the second's owner and an operator.
#include "server/local/company_procedures.h"
#include "server/local/quote_procedures.h"
#include "tests/server/support/db_test.h"
#include "tests/server/support/table_requests.h"
#include "tests/support/named_ids.h"
#include "tests/support/wait_until.h"

#include <QStringList>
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

class RoleRules : public DbTest {
public:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        if (available()) clearDatabase();
    }
    static void TearDownTestSuite() {
        if (available()) clearDatabase();
        DbTest::TearDownTestSuite();
    }

protected:
    void SetUp() override {
        DbTest::SetUp();
        clearDatabase();
        for (const char *person : kPeople) addPerson(person);
        store("platform_admins", {{"user_id", person("operator")}});
        for (const char *company : {"a", "b"}) {
            store("companies", {{"id", rowId("companies", company)}, {"name", std::string("Company ") + company}});
        }
        for (const char *role : kRolesOfA) member("a", role, role);
        member("a", "both", "admin");
        member("b", "both", "admin");
        member("b", "b-owner", "owner");
        // A row of every table of each company, its parents that company's rows.
        for (const TableDef &table : BackendSchema::hosted().tables()) {
            if (table.scope != RowScope::Company) continue;
            for (const char *company : {"a", "b"}) store(table.name.toStdString().c_str(), rowOf(table, company));
        }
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

    static void clearDatabase() {
        db().exec("begin; set local session_replication_role = replica");
        for (const TableDef &table : BackendSchema::hosted().tables()) db().exec("delete from " + qualifiedName(table).toStdString());
        db().exec("delete from auth.users; commit");
    }

    static std::string rowId(const QString &table, const std::string &company) {
        return idFor("rr-" + table.toStdString() + "-" + company);
    }

    std::string person(const std::string &name) const { return _users.at(name).toStdString(); }

    void addPerson(const std::string &name) {
        const QString email = QString::fromStdString(name + "@rules.example");
        const QString id = auth.addUser(email, QStringLiteral("rules-pass-1"));
        _users[name] = id;
        _tokens[id] = auth.sessionFor(email).accessToken;
        const PgResult stored = db().exec("insert into auth.users (id, email, email_confirmed_at) values ($1, $2, now())",
                                          {id.toStdString(), email.toStdString()});
        ASSERT_TRUE(stored.ok()) << stored.message;
    }

    void member(const char *company, const char *who, const char *role) {
        store("memberships", {{"id", idFor(std::string("rr-membership-") + company + "-" + who)},
                              {"company_id", rowId("companies", company)},
                              {"user_id", person(who)},
                              {"role", role}});
    }

    // A row of a company's table as the backend itself stores it: every required value, the
    // parents of the same company, the company's owner where a user is named.
    Json rowOf(const TableDef &table, const std::string &company) const {
        Json row = Json::object();
        for (const ColumnDef &column : table.columns) {
            const std::string name = column.name.toStdString();
            if (column.name == QStringLiteral("company_id")) {
                row[name] = rowId("companies", company);
            } else if (const ForeignKey *foreign = table.foreignKey(column.name)) {
                row[name] = foreign->target == QStringLiteral("profiles") ? Json(person(company == "a" ? "owner" : "b-owner"))
                                                                          : Json(rowId(foreign->target, company));
            } else if (column.name == QStringLiteral("id")) {
                row[name] = rowId(table.name, company);
            } else if (column.notNull && column.defaultValue.is_null() && column.generated == Generated::None) {
                switch (column.type) {
                case ColumnType::Integer: row[name] = 1; break;
                case ColumnType::Number: row[name] = 2.5; break;
                default: row[name] = table.name.toStdString() + "-" + company; break;
                }
            }
        }
        // A unit's code is the whole backend's.
        if (table.name == QStringLiteral("units")) row["code"] = "P-0001-P1-1-" + company;
        if (table.name == QStringLiteral("stock_moves")) row["po_id"] = row["order_id"] = nullptr;
        if (table.name == QStringLiteral("invitations")) row["invited_by"] = nullptr;
        return row;
    }

    // Stored by the backend itself, on both sides.
    void store(const char *table, const Json &row) {
        backend.tables().insert(QString::fromLatin1(table), row);
        const TableDef &def = *BackendSchema::hosted().table(QString::fromLatin1(table));
        std::string columns;
        for (const auto &[key, value] : row.items()) columns += (columns.empty() ? "" : ", ") + key;
        const std::string name = qualifiedName(def).toStdString();
        const PgResult stored = db().exec("insert into " + name + " (" + columns + ") select " + columns +
                                              " from jsonb_populate_record(null::" + name + ", $1)",
                                          {row.dump()});
        ASSERT_TRUE(stored.ok()) << table << ": " << stored.message;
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

    Caller callerOf(const char *sender) const { return Caller::user(_users.at(sender)); }

    std::string callLocal(const Call &call, const char *sender) {
        HttpRequest request;
        request.method = "POST";
        request.target = QByteArray("/rest/v1/rpc/") + call.name;
        request.headers = {{"apikey", BackendServer::kKey},
                           {"Authorization", "Bearer " + _tokens.at(_users.at(sender)).toUtf8()},
                           {"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(filled(call.params).dump());
        const HttpResponse response = backend.tables().handle(request, callerOf(sender));
        if (response.status < 400) return "done";
        const Json body = Json::parse(response.body.toStdString(), nullptr, false);
        return "refused " + (body.is_object() ? body.value("code", std::string("?")) : std::string("?"));
    }

    std::string callDb(const Call &call, const char *sender) {
        std::string arguments;
        const Json params = filled(call.params);
        for (const auto &[param, value] : params.items()) {
            arguments += (arguments.empty() ? "" : ", ") + param + " => " + db().literal(value.is_string() ? value.get<std::string>() : value.dump());
        }
        const PgResult result = asCaller(callerOf(sender), "select public." + std::string(call.name) + "(" + arguments + ")::text", {}, true);
        return result.ok() ? "done" : "refused " + result.code;
    }

    // Sends the case to both backends: a change stays on both.
    std::pair<std::string, std::string> run(const RoleCase &line) {
        if (const Call *call = std::get_if<Call>(&line.request)) return {callLocal(*call, line.sender), callDb(*call, line.sender)};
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

    BackendServer backend;
    SignInService &auth = backend.auth();
    QuoteProcedures quotes{backend};
    CompanyProcedures companies{backend, backend.auth()};

private:
    std::map<std::string, QString> _users;
    std::map<QString, QString> _tokens;
};

using Kind = TableRequest::Kind;

TableRequest insert(Json body) { return {{}, Kind::Insert, std::move(body), {}, {}}; }
TableRequest upsert(Json body) { return {{}, Kind::Upsert, std::move(body), {}, {}}; }
TableRequest update(const std::string &key, Json body) { return {{}, Kind::Update, std::move(body), key, {}}; }
TableRequest readAll(const std::string &column = {}) { return {{}, Kind::Read, nullptr, {}, column}; }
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
        {"b-owner", "moves a stage of A", Call{"scan_unit", stage}, nullptr, "refused 42501"},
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

// Two sessions of one user make the same change at once: the second waits for the first's row
// lock and then finds the change made. Answers the second's last result.
PgResult twoAtOnce(const std::string &user, const std::string &change) {
    PgConnection first(PostgresCluster::instance().conninfo());
    PgConnection second(PostgresCluster::instance().conninfo());
    const std::string pid = second.exec("select pg_backend_pid()").value();
    const std::string begin = "begin; set local role authenticated; select set_config('request.jwt.claims', " +
                              first.literal(Json{{"sub", user}, {"role", "authenticated"}}.dump()) + ", true); ";
    for (const PgResult &result : first.script(begin + change)) EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_TRUE(second.send(begin + change + "; commit"));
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

} // namespace
} // namespace tesmaro::test
