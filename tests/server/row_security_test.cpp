// Row security of every table, per role, on both backends: the same users, the same rows and
// the same requests give the same outcome on the local backend and on the database the
// migrations make (the rows seen, the rows changed, or the refusal's code). The requests are
// made for every table from the schema: read everything; change, delete and upsert the row of
// one's own company and of the other; insert a row for each company; hang a row under the other
// company's parent or under one that is nowhere, or move it under the other company's.
#include "server/local/backend_schema.h"
#include "tests/server/support/db_test.h"
#include "tests/server/support/table_requests.h"
#include "tests/support/named_ids.h"

#include <QStringList>

#include <algorithm>
#include <map>

namespace tesmaro::test {
namespace {

struct Member {
    const char *name;
    const char *role; // in "mine"; nullptr for none
    bool active = true;
};

// Everyone who sends requests: a member of each role, a switched-off owner, a user of no company,
// an operator of the service, an admin of the other company, which an operator suspended, and
// (separately) the anonymous role.
const std::vector<Member> kMembers{{"owner", "owner"},           {"admin", "admin"},           {"sales", "sales"},
                                   {"accountant", "accountant"}, {"production", "production"}, {"field", "field"},
                                   {"gone", "owner", false},     {"stranger", nullptr},        {"operator", nullptr},
                                   {"their-admin", nullptr}};
const char *const kCompanies[] = {"mine", "theirs"};

std::string userId(const char *name) { return idFor(std::string("user-") + name); }

bool internal(const TableDef &table) { return table.scope == RowScope::Internal; }
bool perCompany(const TableDef &table) { return table.scope == RowScope::Company; }

std::string sqlName(const TableDef &table) {
    return qualifiedName(table).toStdString();
}

// The id of the fixture row of a table for a company ("mine", "theirs", "new-mine", …).
std::string rowId(const QString &table, const std::string &company) {
    return idFor(table.toStdString() + "-" + company);
}

Json valueOfType(ColumnType type, const std::string &seed) {
    switch (type) {
    case ColumnType::Uuid: return idFor(seed);
    case ColumnType::Text: return seed;
    case ColumnType::Integer: return 3;
    case ColumnType::Number: return 2.5;
    case ColumnType::Boolean: return true;
    case ColumnType::Timestamp: return "2026-03-04T05:06:07+00:00";
    case ColumnType::Date: return "2026-03-04";
    case ColumnType::Json: return Json::object();
    }
    return nullptr;
}

// A row of a company-owned table for `company`, its parents that company's fixture rows (or, for
// `foreignColumn`, the other company's); `tag` makes its own values unique.
Json companyRow(const TableDef &table, const char *company, const std::string &tag, const QString &foreignColumn = {}) {
    const std::string owner = company;
    const std::string other = owner == "mine" ? "theirs" : "mine";
    Json row = Json::object();
    for (const ColumnDef &column : table.columns) {
        const std::string name = column.name.toStdString();
        if (column.name == QStringLiteral("company_id")) {
            row[name] = idFor(std::string("company-") + company);
        } else if (const ForeignKey *foreign = table.foreignKey(column.name)) {
            if (!column.notNull && foreign->target == table.name) continue;
            const std::string parentCompany = column.name == foreignColumn ? other : owner;
            row[name] = foreign->target == QStringLiteral("profiles") ? userId("owner") : rowId(foreign->target, parentCompany);
        } else if (column.name == QStringLiteral("id")) {
            row[name] = rowId(table.name, tag + owner);
        } else if (column.notNull && column.defaultValue.is_null() && column.generated == Generated::None) {
            // A column of a few values holds one of them.
            row[name] = column.oneOf.isEmpty() ? valueOfType(column.type, table.name.toStdString() + "-" + tag + owner)
                                               : Json(column.oneOf.front().toStdString());
        }
    }
    // A company's picture of a kind of its own: a system's photo.
    if (table.name == QStringLiteral("company_assets")) row["kind"] = "sys:" + rowId("systems", tag + owner) + ":1";
    return row;
}

// The fixture: both companies with their people and a row of every table for each company.
class Fixture {
public:
    Fixture() {
        RestTables &t = tables;
        t.insert("companies", {{"id", idFor("company-mine")}, {"name", "mine"}});
        t.insert("companies", {{"id", idFor("company-theirs")}, {"name", "theirs"}, {"status", "suspended"}});
        for (const Member &member : kMembers) t.insert("profiles", {{"id", userId(member.name)}, {"email", member.name}});
        t.insert("profiles", {{"id", userId("their-owner")}, {"email", "their-owner"}});
        t.insert("profiles", {{"id", userId("second-admin")}, {"email", "second-admin"}});
        for (const Member &member : kMembers) {
            if (member.role == nullptr) continue;
            t.insert("memberships", {{"id", idFor(std::string("membership-") + member.name)}, {"company_id", idFor("company-mine")},
                                     {"user_id", userId(member.name)}, {"role", member.role}, {"is_active", member.active}});
        }
        t.insert("memberships", {{"id", idFor("membership-their-owner")}, {"company_id", idFor("company-theirs")},
                                 {"user_id", userId("their-owner")}, {"role", "owner"}});
        t.insert("memberships", {{"id", idFor("membership-their-admin")}, {"company_id", idFor("company-theirs")},
                                 {"user_id", userId("their-admin")}, {"role", "admin"}});
        t.insert("memberships", {{"id", idFor("membership-second-admin")}, {"company_id", idFor("company-mine")},
                                 {"user_id", userId("second-admin")}, {"role", "admin"}});
        t.insert("platform_admins", {{"user_id", userId("operator")}});
        for (const TableDef &table : BackendSchema::hosted().tables()) {
            if (!perCompany(table)) continue;
            for (const char *company : kCompanies) {
                Json row = companyRow(table, company, "");
                // The field worker's own visit.
                if (table.name == QStringLiteral("visits") && std::string(company) == "mine") row["created_by"] = userId("field");
                if (table.name == QStringLiteral("invitations")) row["invited_by"] = nullptr;
                t.insert(table.name, row);
            }
        }
        for (const char *company : kCompanies) {
            const std::string user = company == std::string("mine") ? userId("owner") : userId("their-owner");
            t.insert("notifications", {{"id", rowId("notifications", company)}, {"user_id", user},
                                       {"company_id", idFor(std::string("company-") + company)}, {"kind", "k"}, {"title", "t"}, {"body", "b"}});
        }
        t.insert("social_posts", {{"id", rowId("social_posts", "mine")}, {"due_at", "2026-03-04T05:06:07+00:00"}});
        t.insert("social_account", {{"id", true}});
        for (const TableDef &table : BackendSchema::hosted().tables()) stored[table.name] = t.rows(table.name);
    }

    // A local backend holding exactly the fixture's rows.
    [[nodiscard]] std::unique_ptr<RestTables> localCopy() const {
        auto copy = std::make_unique<RestTables>();
        for (const auto &[name, rows] : stored) copy->restore(name, rows);
        return copy;
    }

    RestTables tables;
    std::map<QString, std::vector<Json>> stored;
};

const Fixture &fixture() {
    static const Fixture instance;
    return instance;
}

using Request = TableRequest;

std::string keyText(const Json &value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The column a change sets: the first plain column of the table.
const ColumnDef *changeableColumn(const TableDef &table) {
    for (const ColumnDef &column : table.columns) {
        if (table.primaryKey.contains(column.name) || table.foreignKey(column.name) != nullptr ||
            column.generated != Generated::None || column.name == QStringLiteral("edited_at") ||
            column.name == QStringLiteral("updated_at")) {
            continue;
        }
        return &column;
    }
    return nullptr;
}

// Another of a column's few values than a fixture row holds (its first).
Json changedValue(const ColumnDef &column) {
    if (!column.oneOf.isEmpty()) return column.oneOf.back().toStdString();
    return column.type == ColumnType::Boolean ? Json(false) : valueOfType(column.type, "changed");
}

// The fixture row of the table that belongs to "mine" or "theirs"; null when there is none.
Json storedRow(const TableDef &table, const std::string &company) {
    const std::vector<Json> &rows = fixture().stored.at(table.name);
    const std::string companyId = idFor("company-" + company);
    for (const Json &row : rows) {
        if (table.name == QStringLiteral("companies")) {
            if (row["id"] == companyId) return row;
        } else if (table.name == QStringLiteral("profiles")) {
            if (row["id"] == userId(company == "mine" ? "owner" : "their-owner")) return row;
        } else if (table.name == QStringLiteral("memberships")) {
            if (row["company_id"] == companyId && row["role"] == "owner" && row["is_active"] == true) return row;
        } else if (table.column(QStringLiteral("company_id")) != nullptr) {
            if (row["company_id"] == companyId) return row;
        } else if (company == "mine") {
            return row;
        }
    }
    return nullptr;
}

std::vector<Request> requestsFor(const TableDef &table) {
    std::vector<Request> requests;
    requests.push_back({"read", Request::Kind::Read, nullptr, {}, {}});
    const ColumnDef *column = changeableColumn(table);
    const std::string key = table.primaryKey.front().toStdString();
    for (const char *company : kCompanies) {
        const std::string of = std::string(" of ") + company;
        requests.push_back({"insert" + of, Request::Kind::Insert, companyRow(table, company, "new-"), {}, {}});
        const Json row = storedRow(table, company);
        if (row.is_null()) continue;
        const std::string keyValue = keyText(row[key]);
        if (column != nullptr) {
            const std::string name = column->name.toStdString();
            requests.push_back({"update" + of, Request::Kind::Update, Json{{name, changedValue(*column)}}, keyValue, {}});
            Json merged = row;
            merged[name] = changedValue(*column);
            requests.push_back({"upsert" + of, Request::Kind::Upsert, merged, {}, {}});
        }
        requests.push_back({"delete" + of, Request::Kind::Delete, nullptr, keyValue, {}});
    }
    if (table.name == QStringLiteral("memberships")) {
        // Owners and admins change the others' memberships, never an owner's or their own, and
        // make nobody owner.
        const auto membership = [](const char *member) { return idFor(std::string("membership-") + member); };
        requests.push_back({"demote admin", Request::Kind::Update, Json{{"role", "sales"}}, membership("admin"), {}});
        requests.push_back({"demote second admin", Request::Kind::Update, Json{{"role", "sales"}}, membership("second-admin"), {}});
        requests.push_back({"make sales owner", Request::Kind::Update, Json{{"role", "owner"}}, membership("sales"), {}});
        requests.push_back({"remove sales", Request::Kind::Delete, nullptr, membership("sales"), {}});
    }
    if (perCompany(table)) {
        // A row of one's own company under the other company's parent: inserted, or moved there.
        const Json mine = storedRow(table, "mine");
        for (const ForeignKey &foreign : table.foreignKeys) {
            const TableDef *parent = BackendSchema::hosted().table(foreign.target);
            if (foreign.column == QStringLiteral("company_id") || parent == nullptr || !perCompany(*parent)) continue;
            const std::string name = foreign.column.toStdString();
            requests.push_back({"insert under their " + name, Request::Kind::Insert, companyRow(table, "mine", "new-", foreign.column), {}, {}});
            // And under a parent that is nowhere: refused as the other company's is.
            Json nowhere = companyRow(table, "mine", "new-");
            nowhere[name] = rowId(foreign.target, "nowhere");
            requests.push_back({"insert under a missing " + name, Request::Kind::Insert, nowhere, {}, {}});
            if (!table.primaryKey.contains(foreign.column)) {
                requests.push_back({"move under their " + name, Request::Kind::Update,
                                    Json{{name, rowId(foreign.target, "theirs")}}, keyText(mine[key]), {}});
            }
        }
    }
    return requests;
}

struct Sender {
    std::string name;
    Caller caller;
};

std::vector<Sender> senders() {
    std::vector<Sender> out;
    for (const Member &member : kMembers) out.push_back({member.name, Caller::user(QString::fromStdString(userId(member.name)))});
    out.push_back({"anonymous", Caller::anonymous()});
    return out;
}

class RowSecurityFixture : public DbTest {
public:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        if (!available()) return;
        // The fixture's rows, stored as they are (triggers and foreign key checks off), in place of
        // any the database holds (the migrations make the social account's row).
        db().exec("begin");
        db().exec("set local session_replication_role = replica");
        for (const TableDef &table : BackendSchema::hosted().tables()) db().exec("delete from " + sqlName(table));
        for (const TableDef &table : BackendSchema::hosted().tables()) {
            const std::string name = sqlName(table);
            for (const Json &row : fixture().stored.at(table.name)) {
                const PgResult stored = db().exec("insert into " + name + " select * from json_populate_record(null::" + name + ", $1)", {row.dump()});
                if (!stored.ok()) ADD_FAILURE() << "fixture row of " << name << ": " << stored.message;
            }
        }
        db().exec("commit");
    }
    static void TearDownTestSuite() {
        if (available()) {
            db().exec("begin");
            db().exec("set local session_replication_role = replica");
            for (const TableDef &table : BackendSchema::hosted().tables()) db().exec("delete from " + sqlName(table));
            db().exec("commit");
        }
        DbTest::TearDownTestSuite();
    }
};

class RowSecurity : public RowSecurityFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(RowSecurity, EveryRoleGetsTheSameOutcomeFromBothBackends) {
    const TableDef &table = *BackendSchema::hosted().table(QString::fromStdString(GetParam()));
    // A local copy of the fixture serves until a request changes it.
    std::unique_ptr<RestTables> local;
    for (const Request &request : requestsFor(table)) {
        for (const Sender &sender : senders()) {
            // The database works on the request while the local backend answers it.
            sendToDb(sender.caller, table, request);
            if (!local) local = fixture().localCopy();
            const std::string expected = localOutcome(*local, sender.caller, table, request);
            if (expected.rfind("changed ", 0) == 0 && expected != "changed 0") local.reset();
            const std::string actual = dbOutcome(request);
            EXPECT_EQ(actual, expected) << sender.name << ": " << request.what;
        }
    }
}

// Outcomes known beforehand, so that agreement of the two backends cannot hide a fixture that
// lets nothing through (or everything).
struct KnownOutcome {
    const char *sender;
    const char *table;
    const char *request;
    const char *outcome; // "seen <n>" counts the rows, otherwise the outcome itself
};

const KnownOutcome kKnownOutcomes[] = {
    {"owner", "customers", "read", "seen 1"},
    {"stranger", "customers", "read", "seen 0"},
    {"gone", "customers", "read", "seen 0"},
    {"anonymous", "customers", "insert of mine", "refused 42501"},
    {"sales", "customers", "delete of theirs", "changed 0"},
    {"sales", "article_costs", "read", "seen 0"},
    {"accountant", "article_costs", "read", "seen 1"},
    {"sales", "quote_item_costs", "upsert of mine", "refused 42501"},
    // Customers, quotes and photo readings are written by the quotes module's roles; a quote is
    // made by its procedure, and a position's costs by the position's.
    {"accountant", "customers", "insert of mine", "changed 1"},
    {"production", "customers", "insert of mine", "refused 42501"},
    {"production", "customers", "update of mine", "changed 0"},
    {"production", "customers", "delete of mine", "changed 0"},
    {"sales", "quotes", "update of mine", "changed 1"},
    {"production", "quotes", "update of mine", "changed 0"},
    {"owner", "quotes", "insert of mine", "refused 42501"},
    {"owner", "quotes", "delete of mine", "changed 0"},
    {"production", "sketch_reads", "insert of mine", "refused 42501"},
    {"production", "sketch_reads", "update of mine", "changed 0"},
    {"owner", "sketch_reads", "delete of mine", "changed 0"},
    {"field", "quote_item_costs", "insert of mine", "refused 42501"},
    {"owner", "quote_item_costs", "insert of mine", "refused 42501"},
    {"owner", "quote_item_costs", "update of mine", "changed 0"},
    {"accountant", "quote_item_costs", "delete of mine", "changed 0"},
    // The fixture's move names both an order and a purchase order: no stock move of any kind.
    {"owner", "stock_moves", "insert of mine", "refused 42501"},
    {"production", "offcuts", "insert of mine", "changed 1"},
    // A field worker's work is the site measurements: no customers, quotes or stock moves.
    {"field", "customers", "insert of mine", "refused 42501"},
    {"field", "customers", "read", "seen 0"},
    {"field", "quotes", "read", "seen 0"},
    {"field", "stock_moves", "read", "seen 0"},
    {"production", "customers", "read", "seen 1"},
    {"production", "stock_moves", "insert of mine", "refused 42501"},
    {"production", "stock_moves", "insert under their po_id", "refused 42501"},
    {"sales", "sketch_reads", "insert under their quote_id", "refused 42501"},
    {"sales", "sketch_reads", "insert under a missing quote_id", "refused 42501"},
    {"sales", "sketch_reads", "move under their quote_id", "refused 42501"},
    {"sales", "visits", "insert of mine", "changed 1"},
    {"sales", "visits", "insert under their customer_id", "refused 42501"},
    {"sales", "visits", "insert under a missing customer_id", "refused 42501"},
    {"sales", "visits", "insert under a missing quote_id", "refused 42501"},
    {"owner", "norms", "insert under a missing article_id", "refused 42501"},
    {"field", "visits", "read", "seen 1"},
    {"sales", "visits", "read", "seen 1"},
    {"field", "visits", "insert of mine", "refused 42501"},
    {"sales", "invoices", "insert of mine", "refused 42501"},
    {"accountant", "invoices", "read", "seen 1"},
    {"production", "invoices", "read", "seen 0"},
    {"admin", "companies", "update of mine", "changed 1"},
    {"sales", "companies", "update of mine", "changed 0"},
    {"owner", "memberships", "read", "seen 8"},
    {"owner", "memberships", "update of mine", "changed 0"},
    {"admin", "memberships", "delete of mine", "changed 0"},
    {"owner", "memberships", "demote admin", "changed 1"},
    {"admin", "memberships", "demote admin", "changed 0"},
    {"admin", "memberships", "demote second admin", "changed 1"},
    {"admin", "memberships", "make sales owner", "refused 42501"},
    {"admin", "memberships", "remove sales", "changed 1"},
    {"sales", "memberships", "remove sales", "changed 0"},
    // A suspended company's members keep only their own membership, profile and the company's row.
    {"their-admin", "companies", "read", "seen 1"},
    {"their-admin", "memberships", "read", "seen 1"},
    {"their-admin", "profiles", "read", "seen 1"},
    {"their-admin", "customers", "read", "seen 0"},
    {"their-admin", "customers", "insert of theirs", "refused 42501"},
    {"their-admin", "customers", "delete of theirs", "changed 0"},
    {"their-admin", "companies", "update of theirs", "changed 0"},
    {"their-admin", "invitations", "read", "seen 0"},
    {"stranger", "profiles", "read", "seen 1"},
    {"owner", "notifications", "read", "seen 1"},
    {"operator", "social_posts", "read", "seen 1"},
    {"owner", "social_posts", "read", "seen 0"},
};

class KnownOutcomes : public RowSecurityFixture {};

TEST_F(KnownOutcomes, AreWhatBothBackendsAnswer) {
    std::map<std::string, Caller> callers;
    for (const Sender &sender : senders()) callers.emplace(sender.name, sender.caller);
    for (const KnownOutcome &known : kKnownOutcomes) {
        const TableDef &table = *BackendSchema::hosted().table(QString::fromLatin1(known.table));
        const std::vector<Request> requests = requestsFor(table);
        const auto request = std::find_if(requests.begin(), requests.end(), [&](const Request &r) { return r.what == known.request; });
        ASSERT_NE(request, requests.end()) << known.table << ": " << known.request;
        const Caller &caller = callers.at(known.sender);
        const std::unique_ptr<RestTables> local = fixture().localCopy();
        sendToDb(caller, table, *request);
        const std::string remote = dbOutcome(*request);
        for (std::string outcome : {localOutcome(*local, caller, table, *request), remote}) {
            if (outcome.rfind("seen", 0) == 0) outcome = "seen " + std::to_string(std::count(outcome.begin(), outcome.end(), ' '));
            EXPECT_EQ(outcome, known.outcome) << known.sender << " " << known.table << ": " << known.request;
        }
    }
}

// Positions are written by their procedures only, which keep labels, order, totals and deleted
// positions: every role reads them as before, and no request of any role writes one.
TEST_F(KnownOutcomes, NoRequestOfAnyRoleWritesAPosition) {
    const TableDef &table = *BackendSchema::hosted().table(QStringLiteral("quote_items"));
    const std::map<std::string, std::string> expected{{"read", "seen 1"},
                                                      {"insert of mine", "refused 42501"},
                                                      {"upsert of mine", "refused 42501"},
                                                      {"update of mine", "changed 0"},
                                                      {"delete of mine", "changed 0"}};
    for (const Member &member : kMembers) {
        if (member.role == nullptr || !member.active) continue;
        const Caller caller = Caller::user(QString::fromStdString(userId(member.name)));
        for (const Request &request : requestsFor(table)) {
            const auto known = expected.find(request.what);
            if (known == expected.end()) continue;
            const std::unique_ptr<RestTables> local = fixture().localCopy();
            sendToDb(caller, table, request);
            const std::string remote = dbOutcome(request);
            // The field worker has no quotes.
            const std::string wanted = std::string(member.role) == "field" && request.what == "read" ? "seen 0" : known->second;
            for (std::string outcome : {localOutcome(*local, caller, table, request), remote}) {
                if (outcome.rfind("seen", 0) == 0) outcome = "seen " + std::to_string(std::count(outcome.begin(), outcome.end(), ' '));
                EXPECT_EQ(outcome, wanted) << member.name << ": " << request.what;
            }
        }
    }
}

std::vector<std::string> exposedTables() {
    std::vector<std::string> names;
    for (const TableDef &table : BackendSchema::hosted().tables()) {
        if (!internal(table)) names.push_back(table.name.toStdString());
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryTable, RowSecurity, ::testing::ValuesIn(exposedTables()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
} // namespace tesmaro::test
