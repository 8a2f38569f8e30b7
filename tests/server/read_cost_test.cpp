// What a read under row security costs, and what the database's own helpers tell the API roles.
// A policy that calls a function with the row's values runs that function once per row of the
// table (a read of 20 000 profiles took a second): every read policy must filter on the row's
// columns against sets and values the database computes once per statement (a hashed subplan,
// an init plan). And nothing in `private` that the anonymous role or a signed-in user may call
// tells them of rows they cannot read.
#include "server/local/backend_schema.h"
#include "tests/server/support/db_test.h"
#include "tests/support/named_ids.h"

#include <QRegularExpression>
#include <QStringList>

#include <map>
#include <set>
#include <string>

namespace tesmaro::test {
namespace {

class ReadCost : public DbTest {
public:
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        if (!available()) return;
        clearTables();
        // Two companies, an owner of the first, a field worker of both, the second's owner.
        const auto exec = [](const std::string &sql, const std::vector<std::optional<std::string>> &params = {}) {
            const PgResult result = db().exec(sql, params);
            if (!result.ok()) ADD_FAILURE() << sql << ": " << result.message;
        };
        exec("begin");
        for (const char *user : {"cost-owner", "cost-field", "cost-other"}) {
            exec("insert into auth.users (id, email) values ($1, $2)", {idFor(user), std::string(user) + "@cost.example"});
        }
        for (const char *company : {"cost-a", "cost-b"}) {
            exec("insert into public.companies (id, name) values ($1, $2)", {idFor(company), std::string(company)});
        }
        const std::pair<const char *, const char *> members[] = {{"cost-a", "cost-owner"}, {"cost-a", "cost-field"},
                                                                 {"cost-b", "cost-field"}, {"cost-b", "cost-other"}};
        for (const auto &[company, user] : members) {
            const std::string role = std::string(user) == "cost-field" ? "field" : "owner";
            exec("insert into public.memberships (company_id, user_id, role) values ($1, $2, $3)", {idFor(company), idFor(user), role});
        }
        exec("insert into public.quotes (id, company_id) values ($1, $2)", {idFor("cost-quote-a"), idFor("cost-a")});
        exec("insert into public.quotes (id, company_id) values ($1, $2)", {idFor("cost-quote-b"), idFor("cost-b")});
        exec("commit");
        addOtherCompanies();
        db().exec("analyze");
    }
    static void TearDownTestSuite() {
        if (available()) clearTables();
        DbTest::TearDownTestSuite();
    }

protected:
    // A service at size, in one statement (triggers and key checks off): 2 000 other companies of
    // ten members each (20 000 users and profiles), five quotes each and ten positions a quote
    // (100 000 positions).
    static void addOtherCompanies() {
        const PgResult added = db().exec(R"(
            begin;
            set local session_replication_role = replica;
            with numbers as (select n, lpad(to_hex(n), 12, '0') as hex from generate_series(1, 100000) n),
            companies as (
                insert into public.companies (id, name)
                select ('c0000000-0000-4000-8000-' || hex)::uuid, 'Company ' || n from numbers where n <= 2000),
            users as (
                insert into auth.users (id, email)
                select ('e0000000-0000-4000-8000-' || hex)::uuid, 'user' || n || '@scale.example' from numbers where n <= 20000),
            profiles as (
                insert into public.profiles (id, email)
                select ('e0000000-0000-4000-8000-' || hex)::uuid, 'user' || n || '@scale.example' from numbers where n <= 20000),
            members as (
                insert into public.memberships (company_id, user_id, role)
                select ('c0000000-0000-4000-8000-' || lpad(to_hex((n - 1) / 10 + 1), 12, '0'))::uuid,
                       ('e0000000-0000-4000-8000-' || hex)::uuid, case n % 10 when 1 then 'owner' when 2 then 'field' else 'sales' end
                from numbers where n <= 20000),
            quotes as (
                insert into public.quotes (id, company_id, number)
                select ('a0000000-0000-4000-8000-' || hex)::uuid,
                       ('c0000000-0000-4000-8000-' || lpad(to_hex((n - 1) / 5 + 1), 12, '0'))::uuid, 'Q-' || n
                from numbers where n <= 10000)
            insert into public.quote_items (quote_id, company_id, position)
            select ('a0000000-0000-4000-8000-' || lpad(to_hex((n - 1) / 10 + 1), 12, '0'))::uuid,
                   ('c0000000-0000-4000-8000-' || lpad(to_hex((n - 1) / 50 + 1), 12, '0'))::uuid, 'P' || ((n - 1) % 10 + 1)
            from numbers;
            commit)");
        if (!added.ok()) ADD_FAILURE() << added.message;
    }

    static void clearTables() {
        db().exec("begin; set local session_replication_role = replica");
        for (const TableDef &table : BackendSchema::hosted().tables()) db().exec("delete from " + qualifiedName(table).toStdString());
        db().exec("delete from auth.users; commit");
    }
};

// The filters of every node of a plan in JSON, with the node's relation.
void collectFilters(const Json &node, std::vector<std::pair<std::string, std::string>> &filters) {
    if (!node.is_object()) return;
    for (const char *key : {"Filter", "Index Cond", "Recheck Cond", "Join Filter", "Hash Cond"}) {
        if (node.contains(key)) filters.emplace_back(node.value("Relation Name", std::string("?")), node[key].get<std::string>());
    }
    if (node.contains("Plans")) {
        for (const Json &child : node["Plans"]) collectFilters(child, filters);
    }
}

// A filter evaluated per row that calls a function: a helper of ours, the token's claims read
// anew, or a subplan run again for each row (only a hashed one is run once).
bool callsPerRow(const std::string &filter) {
    static const QRegularExpression perRowSubplan(QStringLiteral("(?<!hashed )SubPlan"));
    const QString text = QString::fromStdString(filter);
    return text.contains(QStringLiteral("private.")) || text.contains(QStringLiteral("auth.")) ||
           text.contains(QStringLiteral("current_setting(")) || perRowSubplan.match(text).hasMatch();
}

TEST_F(ReadCost, NoReadCallsAFunctionPerRow) {
    for (const char *reader : {"cost-owner", "cost-field"}) {
        for (const TableDef &table : BackendSchema::hosted().tables()) {
            if (table.scope == RowScope::Internal) continue;
            const PgResult plan = asCaller(Caller::user(QString::fromStdString(idFor(reader))),
                                           "explain (verbose, format json) select * from " + qualifiedName(table).toStdString());
            ASSERT_TRUE(plan.ok()) << plan.message;
            std::vector<std::pair<std::string, std::string>> filters;
            collectFilters(Json::parse(plan.value())[0]["Plan"], filters);
            for (const auto &[relation, filter] : filters) {
                EXPECT_FALSE(callsPerRow(filter)) << reader << " reading " << table.name.toStdString() << ": " << relation << " " << filter;
            }
        }
    }
}

TEST_F(ReadCost, TheProfilesReadFiltersOnceOverTheTable) {
    const PgResult plan = asCaller(Caller::user(QString::fromStdString(idFor("cost-field"))),
                                   "explain (verbose, format json) select * from public.profiles");
    ASSERT_TRUE(plan.ok()) << plan.message;
    std::vector<std::pair<std::string, std::string>> filters;
    collectFilters(Json::parse(plan.value())[0]["Plan"], filters);
    ASSERT_FALSE(filters.empty());
    for (const auto &[relation, filter] : filters) EXPECT_FALSE(callsPerRow(filter)) << filter;
    // And it reads what it did: the field worker's own profile and those of both companies.
    const PgResult seen = asCaller(Caller::user(QString::fromStdString(idFor("cost-field"))), "select count(*) from public.profiles");
    EXPECT_EQ(seen.value(), "3");
    const PgResult owner = asCaller(Caller::user(QString::fromStdString(idFor("cost-owner"))), "select count(*) from public.profiles");
    EXPECT_EQ(owner.value(), "2");
}

// Every read of a member goes through indexes, also inside the helpers its policy calls: no table
// of the service at size is scanned whole (the session's counters see the helpers' reads, which
// a plan does not show).
TEST_F(ReadCost, AMembersReadsScanNoWholeTableAtTheServicesSize) {
    for (const char *reader : {"cost-owner", "cost-field"}) {
        const Json claims{{"sub", idFor(reader)}, {"role", "authenticated"}};
        for (const TableDef &table : BackendSchema::hosted().tables()) {
            if (table.scope == RowScope::Internal) continue;
            const std::string read = "select * from " + qualifiedName(table).toStdString();
            db().exec("begin; set local role authenticated; select set_config('request.jwt.claims', " + db().literal(claims.dump()) +
                      ", true)");
            const std::map<std::string, long> before = rowsScanned();
            const PgResult answer = db().exec(read);
            const std::map<std::string, long> after = rowsScanned();
            const PgResult plan = db().exec("explain " + read);
            db().exec("rollback");
            ASSERT_TRUE(answer.ok()) << answer.message;
            std::string scanned;
            for (const auto &[relation, rows] : after) {
                const auto was = before.find(relation);
                const long read = rows - (was == before.end() ? 0 : was->second);
                if (read > 1000) scanned += relation + " (" + std::to_string(read) + " rows) ";
            }
            std::string planText;
            for (const auto &row : plan.rows) planText += row[0].value_or("") + "\n";
            EXPECT_EQ(scanned, "") << reader << " reading " << table.name.toStdString() << "\n" << planText;
        }
    }
}

// What a signed-in user may call in `private`, each about the caller's own memberships, one
// table's ids, or the procedures' arithmetic; the anonymous role calls nothing there.
const std::set<std::string> kCallableBySignedIn{
    "private.caller()",
    "private.co_members()",
    "private.is_operator()",
    // The checks of the values inside JSON (a site measurement's lines, a quote's services, …),
    // about the value checked alone.
    "private.design_fits(jsonb)",
    "private.geometry_fits(jsonb)",
    "private.invoice_lines_fit(jsonb)",
    "private.item_extras_fit(jsonb)",
    "private.json_depth_within(jsonb,integer)",
    "private.json_ids(jsonb)",
    "private.json_lines_fit(jsonb,integer,jsonb)",
    "private.json_number_fits(jsonb,numeric,numeric)",
    "private.json_number_within(jsonb,numrange)",
    "private.json_numbers_within(jsonb,numrange)",
    "private.json_object_fits(jsonb,jsonb)",
    "private.json_text_fits(jsonb,integer)",
    "private.materials_fit(jsonb)",
    "private.measurement_lines_fit(jsonb)",
    "private.member_companies(text[])",
    "private.new_token()",
    "private.number_or(jsonb,numeric)",
    // Whether a row of one of the caller's companies belongs to it: the policies' parent checks.
    "private.parent_in_company(text,uuid,uuid)",
    "private.procedure_role(text,uuid,text,text)",
    "private.quote_company(uuid,text)",
    "private.quote_services_fit(jsonb)",
    "private.suspended_companies()",
    "private.today()",
};

TEST_F(ReadCost, PrivateHelpersTellTheApiRolesNothingOfOthersRows) {
    const PgResult callable = db().exec(
        "select p.oid::regprocedure::text, has_function_privilege('anon', p.oid, 'execute'),"
        " has_function_privilege('authenticated', p.oid, 'execute')"
        " from pg_proc p where p.pronamespace = 'private'::regnamespace order by 1");
    ASSERT_TRUE(callable.ok()) << callable.message;
    std::set<std::string> bySignedIn;
    for (const auto &row : callable.rows) {
        EXPECT_EQ(row[1], std::optional<std::string>("f")) << "anon may call " << row[0].value_or("");
        if (row[2] == std::optional<std::string>("t")) bySignedIn.insert(row[0].value_or(""));
    }
    EXPECT_EQ(bySignedIn, kCallableBySignedIn);
    // Nor does any table of ours grant them anything.
    const PgResult tables = db().exec(
        "select c.relname from pg_class c where c.relnamespace = 'private'::regnamespace and c.relkind = 'r'"
        " and (has_table_privilege('anon', c.oid, 'select,insert,update,delete')"
        "      or has_table_privilege('authenticated', c.oid, 'select,insert,update,delete'))");
    ASSERT_TRUE(tables.ok()) << tables.message;
    EXPECT_TRUE(tables.rows.empty()) << tables.rows.front()[0].value_or("");
    // Another company's quote is not told from one that does not exist.
    const Caller owner = Caller::user(QString::fromStdString(idFor("cost-owner")));
    const PgResult theirs = asCaller(owner, "select private.quote_company($1, 'recalc_quote')", {idFor("cost-quote-b")});
    const PgResult none = asCaller(owner, "select private.quote_company($1, 'recalc_quote')", {idFor("cost-no-quote")});
    EXPECT_EQ(theirs.code + " " + theirs.primary(), "P0002 quote not found");
    EXPECT_EQ(none.code + " " + none.primary(), theirs.code + " " + theirs.primary());
    // Nor whether an id exists in any table at all.
    EXPECT_FALSE(db().exec("select to_regprocedure('private.id_taken(regclass, uuid)')").rows.front()[0].has_value());
    // The parent check answers only of the caller's own companies' rows: false alike for another
    // company's row, under either company, and for a row that does not exist.
    const std::string check = "select private.parent_in_company('quotes', $1, $2)::text";
    EXPECT_EQ(asCaller(owner, check, {idFor("cost-quote-a"), idFor("cost-a")}).value(), "true");
    EXPECT_EQ(asCaller(owner, check, {idFor("cost-quote-b"), idFor("cost-a")}).value(), "false");
    EXPECT_EQ(asCaller(owner, check, {idFor("cost-quote-b"), idFor("cost-b")}).value(), "false");
    EXPECT_EQ(asCaller(owner, check, {idFor("cost-no-quote"), idFor("cost-a")}).value(), "false");
    EXPECT_EQ(asCaller(Caller::anonymous(), check, {idFor("cost-quote-b"), idFor("cost-b")}).code, "42501");
    EXPECT_EQ(asCaller(Caller::anonymous(), "select private.member_companies()").code, "42501");
}

} // namespace
} // namespace tesmaro::test
