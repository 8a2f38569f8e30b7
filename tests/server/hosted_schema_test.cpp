// The migrations give the database exactly the schema the local backend enforces: the same
// tables, columns in the same order with the same types, nullability and defaults, the same
// primary, unique and foreign keys. Either side changed alone fails here.
#include "server/local/backend_schema.h"
#include "tests/server/support/db_test.h"

#include <QStringList>

namespace tesmaro::test {
namespace {

// Adds nothing to DbTest and only gives these tests a suite name of their own. The tests that loop
// over BackendSchema::hosted() pick up a table or column added there without an edit here.
class HostedSchema : public DbTest {};

// A column's default as the database writes it back.
QString expectedDefault(const ColumnDef &column) {
    // A generated kind wins over defaultValue, which is read only for Generated::None. These texts
    // are compared letter by letter with information_schema's column_default, so they must keep
    // the database's spelling, schema prefix included.
    switch (column.generated) {
    case Generated::Uuid: return QStringLiteral("gen_random_uuid()");
    case Generated::Now: return QStringLiteral("now()");
    case Generated::Today: return QStringLiteral("private.today()");
    case Generated::Token: return QStringLiteral("private.new_token()");
    // Not an SQL expression but a marker. The columns query returns the same word when a column
    // has no default and a next_number trigger names it as its first argument.
    case Generated::Number: return QStringLiteral("(trigger)");
    case Generated::None: break;
    }
    const Json &value = column.defaultValue;
    // A null QString joins as an empty cell, which is also what lines() makes of an SQL null, so
    // "no default" matches on both sides.
    if (value.is_null()) return {};
    // Tested before is_string() so that a JSON column keeps the dumped form whatever its value: an
    // empty object gives '{}'::jsonb.
    if (column.type == ColumnType::Json) return QStringLiteral("'%1'::jsonb").arg(QString::fromStdString(value.dump()));
    // The database writes a string default with a cast that leaves out the length. With maxLength
    // 20, the value draft becomes 'draft'::character varying; with maxLength 0 it becomes
    // 'draft'::text.
    if (value.is_string()) {
        const QString type = column.maxLength > 0 ? QStringLiteral("character varying") : QStringLiteral("text");
        return QStringLiteral("'%1'::%2").arg(QString::fromStdString(value.get<std::string>()), type);
    }
    // Numbers and booleans carry no quotes or cast here: 0 stays 0 and true stays true.
    return QString::fromStdString(value.dump());
}

// The words must equal those in the keys query's case on confdeltype. Its else branch reads every
// other action as restrict, "no action" included.
QString onDeleteName(ForeignKey::OnDelete rule) {
    switch (rule) {
    case ForeignKey::OnDelete::Cascade: return QStringLiteral("cascade");
    case ForeignKey::OnDelete::SetNull: return QStringLiteral("set null");
    case ForeignKey::OnDelete::Restrict: break;
    }
    return QStringLiteral("restrict");
}

// Turns each row into one string, so a row of a, null, c becomes "a |  | c". A null and an empty
// string look the same afterwards.
QStringList lines(const PgResult &result) {
    QStringList out;
    for (const auto &row : result.rows) {
        QStringList cells;
        for (const auto &cell : row) cells << (cell ? QString::fromStdString(*cell) : QString());
        out << cells.join(QStringLiteral(" | "));
    }
    return out;
}

TEST_F(HostedSchema, HasEveryTableOfTheLocalBackendAndNoOther) {
    QStringList expected;
    for (const TableDef &table : BackendSchema::hosted().tables()) expected << qualifiedName(table);
    expected.sort();
    const PgResult tables = db().exec(
        "select table_schema || '.' || table_name from information_schema.tables "
        "where table_schema in ('public', 'private') and table_type = 'BASE TABLE' order by 1");
    ASSERT_TRUE(tables.ok()) << tables.message;
    QStringList actual = lines(tables);
    // The deployment's own: the outboxes that senders outside the database drain, the log of the
    // console's messages (the local backend prints its e-mails and keeps that log in memory) and
    // the record of the migrations applied.
    for (const char *own : {"private.mail_outbox", "private.push_outbox", "private.console_messages", "private.schema_migrations"}) {
        // Removing a name that isn't there does nothing, so this test passes whether or not these
        // tables exist.
        actual.removeAll(QString::fromLatin1(own));
    }
    // Sorted again by QString's rules, as expected was, because the database's collation may order
    // names differently.
    actual.sort();
    EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

TEST_F(HostedSchema, ColumnsHaveTheLocalBackendsTypesNullabilityAndDefaults) {
    for (const TableDef &table : BackendSchema::hosted().tables()) {
        QStringList expected;
        for (const ColumnDef &column : table.columns) {
            expected << QStringList{column.name, BackendSchema::typeName(column),
                                    column.notNull ? QStringLiteral("not null") : QStringLiteral("null"), expectedDefault(column)}
                            .join(QStringLiteral(" | "));
        }
        // Rows come in ordinal position and neither side is sorted, so a swapped pair of columns
        // fails. The coalesce keeps data_type when there is no length, since joining a null would
        // blank the whole cell. Trigger arguments are stored as bytes, each ended by a zero that
        // encode() prints as \000; splitting there yields the first argument, the numbered column.
        const PgResult columns = db().exec(
            "select c.column_name, c.data_type || coalesce('(' || c.character_maximum_length || ')', ''), case when c.is_nullable = 'NO' then 'not null' else 'null' end,"
            "  case when c.column_default is null and exists (select 1 from pg_trigger t"
            "         where t.tgrelid = ($1 || '.' || $2)::regclass and t.tgname = 'next_number'"
            "           and split_part(encode(t.tgargs, 'escape'), '\\000', 1) = c.column_name)"
            "       then '(trigger)' else c.column_default end"
            " from information_schema.columns c where c.table_schema = $1 and c.table_name = $2 order by c.ordinal_position",
            {schemaOf(table).toStdString(), table.name.toStdString()});
        ASSERT_TRUE(columns.ok()) << columns.message;
        // EXPECT lets the loop go on to the remaining tables, so one run reports every table that
        // differs; the ASSERT above ends the test when the query itself fails.
        EXPECT_EQ(lines(columns).join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << "table " << table.name.toStdString();
    }
}

TEST_F(HostedSchema, KeysAndForeignKeysAreTheLocalBackends) {
    for (const TableDef &table : BackendSchema::hosted().tables()) {
        QStringList expected;
        // Column order within a key counts: "p a,b" and "p b,a" differ. The query keeps that order
        // by unnesting conkey with ordinality.
        expected << QStringLiteral("p %1").arg(table.primaryKey.join(u','));
        for (const QStringList &unique : table.unique) expected << QStringLiteral("u %1").arg(unique.join(u','));
        // A ForeignKey holds a single column, and the query likewise reads only conkey[1].
        for (const ForeignKey &foreign : table.foreignKeys) {
            const TableDef *target = BackendSchema::hosted().table(foreign.target);
            ASSERT_NE(target, nullptr) << foreign.target.toStdString();
            expected << QStringLiteral("f %1 -> %2 %3").arg(foreign.column, qualifiedName(*target), onDeleteName(foreign.onDelete));
        }
        // The order of the keys themselves carries no meaning and the query sets none, so both
        // lists are sorted.
        expected.sort();
        // Keys to the sign-in service's own tables (a profile's user) are the deployment's, not
        // the local backend's.
        const PgResult keys = db().exec(
            "select case con.contype when 'f' then 'f ' || a.attname || ' -> ' || n.nspname || '.' || t.relname || ' ' ||"
            "         case con.confdeltype when 'c' then 'cascade' when 'n' then 'set null' else 'restrict' end"
            "       else con.contype::text || ' ' || array_to_string(array(select k.attname from unnest(con.conkey) with ordinality u(num, i)"
            "         join pg_attribute k on k.attrelid = con.conrelid and k.attnum = u.num order by u.i), ',') end"
            " from pg_constraint con"
            " left join pg_attribute a on con.contype = 'f' and a.attrelid = con.conrelid and a.attnum = con.conkey[1]"
            " left join pg_class t on t.oid = con.confrelid left join pg_namespace n on n.oid = t.relnamespace"
            " where con.conrelid = ($1 || '.' || $2)::regclass and con.contype in ('p', 'u', 'f')"
            "   and coalesce(n.nspname, '') <> 'auth'",
            {schemaOf(table).toStdString(), table.name.toStdString()});
        ASSERT_TRUE(keys.ok()) << keys.message;
        // Primary and unique rows have no target table, so their nspname is null. Without the
        // query's coalesce, the comparison with 'auth' would be null too and drop them.
        QStringList actual = lines(keys);
        actual.sort();
        EXPECT_EQ(actual.join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << "table " << table.name.toStdString();
    }
}

// The columns whose values a check bounds (numbers, JSON, a measurement's lines) are the same: the
// database names each check after its table and column. What the checks let through is compared
// on both backends by the value rules' tests.
TEST_F(HostedSchema, ChecksAreOnTheLocalBackendsColumns) {
    for (const TableDef &table : BackendSchema::hosted().tables()) {
        QStringList expected;
        for (const ColumnDef &column : table.columns) {
            // A checked column total in table orders expects orders_total_check. Only names are
            // compared, so a check named otherwise in a migration fails here even if its condition
            // is right.
            if (column.checked()) expected << QStringLiteral("%1_%2_check").arg(table.name, column.name);
        }
        expected.sort();
        const PgResult checks = db().exec("select conname from pg_constraint where conrelid = ($1 || '.' || $2)::regclass"
                                          " and contype = 'c' order by 1",
                                          {schemaOf(table).toStdString(), table.name.toStdString()});
        ASSERT_TRUE(checks.ok()) << checks.message;
        EXPECT_EQ(lines(checks).join(u'\n').toStdString(), expected.join(u'\n').toStdString()) << "table " << table.name.toStdString();
    }
}

TEST_F(HostedSchema, EveryExposedTableHasRowSecurity) {
    // Selects the offenders, so a failure prints their names and no rows means success. It looks
    // at whether row security is switched on, not at the policies.
    const PgResult open = db().exec(
        "select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace"
        " where n.nspname = 'public' and c.relkind = 'r' and not c.relrowsecurity order by 1");
    ASSERT_TRUE(open.ok()) << open.message;
    EXPECT_EQ(lines(open).join(u',').toStdString(), "");
    // Our own bookkeeping is out of reach of the API roles.
    const PgResult reach = db().exec("select has_table_privilege('authenticated', 'private.platform_admins', 'select'),"
                                     " has_table_privilege('anon', 'private.quote_emails', 'insert')");
    ASSERT_TRUE(reach.ok()) << reach.message;
    // Booleans arrive as the text f or t. An unknown role or table makes has_table_privilege raise
    // an error, which the ASSERT above reports.
    EXPECT_EQ(lines(reach).join(u',').toStdString(), "f | f");
}

TEST_F(HostedSchema, RealtimePublishesTheNotifications) {
    const PgResult published = db().exec(
        "select schemaname || '.' || tablename from pg_publication_tables where pubname = 'supabase_realtime' order by 1");
    ASSERT_TRUE(published.ok()) << published.message;
    // Exact equality catches both a missing table and an extra one, which would appear after a
    // comma.
    EXPECT_EQ(lines(published).join(u',').toStdString(), "public.notifications");
}

} // namespace
} // namespace tesmaro::test
