// What the REST service's answers take from the database, on both backends: a row that lacks a
// required value (23502) is shown to a caller row security spares (the service role, the
// procedures) as the database prints it, each value in the table's order, and to no one else; a
// GET calls only the procedures the database declares stable, in its read-only transaction.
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

} // namespace
} // namespace tesmaro::test
