// What the REST service's answers take from the database, on both backends: a row that lacks a
// required value (23502) is shown to a caller row security spares (the service role, the
// procedures) as the database prints it, each value in the table's order, and to no one else; a
// GET calls only the procedures the database declares stable, in its read-only transaction.
#include "server/local/rest_filter.h"
#include "server/local/rest_tables.h"
#include "tests/server/support/db_test.h"
#include "tests/support/named_ids.h"

#include <QRegularExpression>

namespace tesmaro::test {
namespace {

struct MissingValueCase {
    const char *name;
    const char *table;
    Json values; // what the insert gives; a required column is left out
};

void PrintTo(const MissingValueCase &c, std::ostream *out) {
    *out << c.name;
}

class MissingValue : public DbTest, public ::testing::WithParamInterface<MissingValueCase> {};

// The database's detail of a refusal, from its message.
std::string detailOf(const PgResult &refused) {
    static const QRegularExpression detail(QStringLiteral("DETAIL:  ([^\n]*)"));
    return detail.match(QString::fromStdString(refused.message)).captured(1).toStdString();
}

TEST_P(MissingValue, ShowsTheFailingRowAsTheDatabasePrintsIt) {
    const MissingValueCase &c = GetParam();
    // As the REST service inserts a body: its keys are the columns.
    std::string columns;
    for (const auto &[key, value] : c.values.items()) columns += (columns.empty() ? "" : ", ") + key;
    const std::string table = std::string("public.") + c.table;
    const PgResult refused = asCaller(Caller::service(), "insert into " + table + " (" + columns + ") select " + columns +
                                                             " from jsonb_populate_record(null::" + table + ", $1::jsonb)",
                                      {c.values.dump()});
    ASSERT_EQ(refused.code, "23502") << refused.message;
    ASSERT_FALSE(detailOf(refused).empty()) << refused.message;

    RestTables tables;
    HttpRequest request;
    request.method = "POST";
    request.target = QByteArray("/rest/v1/") + c.table;
    request.body = QByteArray::fromStdString(c.values.dump());
    const HttpResponse local = tables.handle(request, Caller::service());
    const Json body = Json::parse(local.body.toStdString(), nullptr, false);
    ASSERT_EQ(body.value("code", Json()), "23502") << local.body.toStdString();
    EXPECT_EQ(body.value("details", Json()), Json(detailOf(refused)));
}

const std::string kLongNote = "Dera kryesore me xham të dyfishtë, e montuar në katin e dytë, pranë shkallëve";

INSTANTIATE_TEST_SUITE_P(
    Tables, MissingValue,
    ::testing::Values(
        MissingValueCase{"text_nulls_a_timestamp_and_a_long_text_cut", "customers",
                         {{"id", idFor("k-detail")}, {"company_id", idFor("c-detail")}, {"notes", kLongNote},
                          {"created_at", "2026-03-04T05:06:07.123456Z"}}},
        MissingValueCase{"numbers_a_flag_and_json", "quote_items",
                         {{"id", idFor("i-detail")}, {"quote_id", idFor("q-detail")}, {"company_id", idFor("c-detail")},
                          {"kind", "door"}, {"qty", 2}, {"unit_price", 12.5}, {"manual_price", true},
                          {"design", {{"width", 1200}, {"leaf", {{"opening", "tilt-turn"}, {"glass", nullptr}}}, {"a", "ë\"\\"}}},
                          {"extras", Json::array({1, {{"bb", 2}, {"a", Json::array()}}})},
                          {"created_at", "2026-03-04T05:06:07+02:00"}}},
        MissingValueCase{"a_date", "expenses",
                         {{"id", idFor("x-detail")}, {"company_id", idFor("c-detail")}, {"amount", 10}, {"spent_at", "2026-04-01"},
                          {"created_at", "2026-03-04T05:06:07Z"}}}),
    [](const ::testing::TestParamInfo<MissingValueCase> &info) { return std::string(info.param.name); });

class MissingValueUnderRowSecurity : public DbTest {};

// Under row security the database names no value of the row: a member's insert that lacks one.
TEST_F(MissingValueUnderRowSecurity, IsNotShown) {
    const Json claims{{"sub", idFor("u-detail")}, {"role", "authenticated"}};
    const PgResult refused = db().exec(
        "begin; insert into auth.users (id, email) values ('" + idFor("u-detail") + "', 'detail@example.com');"
        " insert into public.companies (id, name) values ('" + idFor("c-detail") + "', 'Detail');"
        " insert into public.memberships (company_id, user_id, role) values ('" + idFor("c-detail") + "', '" + idFor("u-detail") +
        "', 'owner'); set local role authenticated; select set_config('request.jwt.claims', " + db().literal(claims.dump()) +
        ", true); insert into public.customers (company_id) values ('" + idFor("c-detail") + "')");
    db().exec("rollback");
    EXPECT_EQ(refused.code, "23502") << refused.message;
    EXPECT_EQ(detailOf(refused), "") << refused.message;
}

class ProcedureReads : public DbTest {};

// The local backend's list of the procedures a GET calls is the migrations' stable functions.
TEST_F(ProcedureReads, AreTheFunctionsTheDatabaseDeclaresStable) {
    const PgResult functions = db().exec("select proname, provolatile <> 'v' from pg_proc where pronamespace = 'public'::regnamespace");
    ASSERT_TRUE(functions.ok()) << functions.message;
    ASSERT_FALSE(functions.rows.empty());
    for (const auto &row : functions.rows) {
        const QString name = QString::fromStdString(row[0].value_or(""));
        EXPECT_EQ(RestTables::procedureOnlyReads(name), row[1] == std::optional<std::string>("t")) << name.toStdString();
    }
}

// What one read may name, on both backends: the database's target list holds 1 664 entries, a
// table's every column for a *, and the columns the rows are sorted by that the select does not
// name among them (the REST layer sorts by the table's columns, which a plain column of the select
// stands for).
struct TargetListCase {
    const char *name;
    int entries;           // the select's: every column for a star, then the phone column as often as it takes
    bool star;
    QStringList order;     // the columns sorted by
    const char *code;      // the refusal's, empty when the read is answered
};

void PrintTo(const TargetListCase &c, std::ostream *out) {
    *out << c.name;
}

class TargetLists : public DbTest, public ::testing::WithParamInterface<TargetListCase> {};

TEST_P(TargetLists, HoldTheDatabasesEntries) {
    const TargetListCase &c = GetParam();
    QStringList rest;
    QStringList sql;
    const int columns = int(BackendSchema::hosted().table(QStringLiteral("customers"))->columns.size());
    const int phones = c.entries - (c.star ? columns : 0);
    if (c.star) {
        rest << QStringLiteral("*");
        sql << QStringLiteral("\"customers\".*");
    }
    for (int i = 0; i < phones; ++i) {
        rest << QStringLiteral("phone");
        sql << QStringLiteral("\"customers\".\"phone\"");
    }
    QStringList sorted;
    for (const QString &column : c.order) sorted << QStringLiteral("\"customers\".\"%1\"").arg(column);
    const std::string statement = "select " + sql.join(u',').toStdString() + " from public.customers" +
                                  (sorted.isEmpty() ? std::string() : " order by " + sorted.join(u',').toStdString());
    const PgResult database = db().exec(statement);
    EXPECT_EQ(database.code, c.code) << database.message;

    RestTables tables;
    HttpRequest request;
    request.method = "GET";
    request.target = "/rest/v1/customers?select=" + rest.join(u',').toUtf8() +
                     (c.order.isEmpty() ? QByteArray() : "&order=" + c.order.join(u',').toUtf8());
    const HttpResponse local = tables.handle(request, Caller::service());
    const Json body = Json::parse(local.body.toStdString(), nullptr, false);
    EXPECT_EQ(body.is_object() ? body.value("code", std::string()) : std::string(), c.code) << local.body.left(300).toStdString();
    if (*c.code != '\0') {
        EXPECT_EQ(local.status, 500);
        EXPECT_EQ(body.value("message", std::string()), "target lists can have at most 1664 entries");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reads, TargetLists,
    ::testing::Values(TargetListCase{"the_most_entries", 1664, false, {}, ""},
                      TargetListCase{"one_entry_too_many", 1665, false, {}, "54011"},
                      TargetListCase{"sorted_by_a_column_it_names", 1664, false, {"phone"}, ""},
                      TargetListCase{"sorted_by_one_it_does_not_name", 1663, false, {"name"}, ""},
                      TargetListCase{"sorted_by_two_it_does_not_name", 1663, false, {"name", "notes"}, "54011"},
                      TargetListCase{"every_column_and_more_up_to_the_most", 1664, true, {"name"}, ""},
                      TargetListCase{"every_column_and_one_entry_too_many", 1665, true, {}, "54011"}),
    [](const ::testing::TestParamInfo<TargetListCase> &info) { return std::string(info.param.name); });

// A filter whose logic tree nests deeper than the local backend reads it is refused with the code
// the database's parser gives an expression it cannot hold (42601), which the database gives a tree
// of groups of two conditions some 3 400 deep; the deepest the local backend reads, it holds.
class NestedFilters : public DbTest {};

TEST_F(NestedFilters, TheLocalBoundIsWithinWhatTheDatabaseHolds) {
    // The condition the REST layer writes for or=(name.eq.x,and(name.eq.x,or(…))): a group of two
    // conditions in each, each group in parentheses.
    const auto nested = [](int groups) {
        std::string condition = "\"customers\".\"name\" = 'x'";
        for (int i = 0; i < groups; ++i) {
            condition = "(\"customers\".\"name\" = 'x' " + std::string(i % 2 == 0 ? "AND " : "OR ") + condition + ")";
        }
        return "select 1 from public.customers where " + condition;
    };
    const PgResult held = db().exec(nested(RestFilter::kMaxDepth));
    EXPECT_TRUE(held.ok()) << held.message;
    const PgResult refused = db().exec(nested(5000));
    EXPECT_EQ(refused.code, "42601") << refused.message;

    RestTables tables;
    const auto localCode = [&](int groups) {
        QByteArray tree = "name.eq.x";
        for (int i = 1; i < groups; ++i) tree = QByteArray(i % 2 == 0 ? "or(" : "and(") + "name.eq.x," + tree + ")";
        HttpRequest request;
        request.method = "GET";
        request.target = "/rest/v1/customers?or=(name.eq.x," + tree + ")";
        const HttpResponse local = tables.handle(request, Caller::service());
        const Json body = Json::parse(local.body.toStdString(), nullptr, false);
        return std::pair(local.status, body.is_object() ? body.value("code", std::string()) : std::string());
    };
    EXPECT_EQ(localCode(RestFilter::kMaxDepth), std::pair(200, std::string()));
    EXPECT_EQ(localCode(RestFilter::kMaxDepth + 1), std::pair(400, std::string("42601")));
    EXPECT_EQ(localCode(5000), std::pair(400, std::string("42601")));
}

} // namespace
} // namespace tesmaro::test
