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

#include <set>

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
        exec("insert into public.quotes (id, company_id) values ($1, $2)", {idFor("cost-quote-b"), idFor("cost-b")});
        exec("commit");
        db().exec("analyze");
    }
    static void TearDownTestSuite() {
        if (available()) clearTables();
        DbTest::TearDownTestSuite();
    }

protected:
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

// What a signed-in user may call in `private`, each about the caller's own memberships, one
// table's ids, or the procedures' arithmetic; the anonymous role calls nothing there.
const std::set<std::string> kCallableBySignedIn{
    "private.caller()",
    "private.co_members()",
    "private.is_operator()",
    // The checks of a site measurement's lines, about the value checked alone.
    "private.json_number_fits(jsonb,numeric,numeric)",
    "private.json_text_fits(jsonb,integer)",
    "private.measurement_lines_fit(jsonb)",
    "private.member_companies(text[])",
    "private.new_token()",
    "private.not_in_articles(uuid)",
    "private.not_in_customers(uuid)",
    "private.not_in_glass_types(uuid)",
    "private.not_in_invoices(uuid)",
    "private.not_in_orders(uuid)",
    "private.not_in_purchase_orders(uuid)",
    "private.not_in_quote_items(uuid)",
    "private.not_in_quotes(uuid)",
    "private.not_in_suppliers(uuid)",
    "private.not_in_systems(uuid)",
    "private.number_or(jsonb,numeric)",
    "private.quote_company(uuid)",
    "private.recalc_quote(uuid)",
    // Runs with the caller's rights (for delete_quote_item): it reaches only rows the caller may change.
    "private.renumber_items(uuid,uuid)",
    "private.require_role(uuid,text[])",
    "private.scaled_prices(jsonb,numeric)",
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
    // The company of another company's quote is not told.
    const Caller owner = Caller::user(QString::fromStdString(idFor("cost-owner")));
    EXPECT_EQ(asCaller(owner, "select private.quote_company($1)", {idFor("cost-quote-b")}).code, "42501");
    EXPECT_EQ(asCaller(owner, "select private.quote_company($1)", {idFor("cost-no-quote")}).code, "P0002");
    // Nor whether an id exists in any table at all.
    EXPECT_FALSE(db().exec("select to_regprocedure('private.id_taken(regclass, uuid)')").rows.front()[0].has_value());
    EXPECT_EQ(asCaller(Caller::anonymous(), "select private.not_in_quotes($1)", {idFor("cost-quote-b")}).code, "42501");
    EXPECT_EQ(asCaller(Caller::anonymous(), "select private.member_companies()").code, "42501");
}

} // namespace
} // namespace tesmaro::test
