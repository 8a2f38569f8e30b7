/*
 * Gives the local backend and the database the same two companies, people and rows under the same
 * ids, so that a difference in their answers comes from the backends and not from the data. The
 * schema's description drives it: storeEveryTable() walks the tables, rowOf() makes up a valid row
 * and store() inserts that row on both sides. People have to be added before a membership or a row
 * names them, because their ids are looked up in a map that throws for an unknown name.
 */
#include "tests/server/support/two_companies_test.h"

#include "tests/support/named_ids.h"

namespace tesmaro::test {

// The id follows from its name alone ("vr-quotes-a" for tag "vr"), so a row can name its parent
// without looking it up.
std::string TwoCompaniesTest::rowId(const QString &table, const std::string &company) const {
    return idFor(_tag + "-" + table.toStdString() + "-" + company);
}

void TwoCompaniesTest::addPerson(const std::string &name) {
    const QString email = QString::fromStdString(name + "@" + _domain);
    const QString id = auth.addUser(email, QStringLiteral("two-companies-pass-1"));
    _users[name] = id;
    _tokens[id] = auth.sessionFor(email).accessToken;
    // The id the sign-in service gave is reused, so that both sides know the person by the same
    // one.
    const PgResult stored = db().exec("insert into auth.users (id, email, email_confirmed_at) values ($1, $2, now())",
                                      {id.toStdString(), email.toStdString()});
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_TRUE(stored.ok()) << stored.message;
}

void TwoCompaniesTest::storeCompanies() {
    for (const char *company : {"a", "b"}) {
        store("companies", {{"id", rowId("companies", company)}, {"name", std::string("Company ") + company}});
    }
}

void TwoCompaniesTest::member(const char *company, const char *who, const char *role) {
    store("memberships", {{"id", idFor(_tag + "-membership-" + company + "-" + who)},
                          {"company_id", rowId("companies", company)},
                          {"user_id", person(who)},
                          {"role", role}});
}

void TwoCompaniesTest::storeEveryTable() {
    // Parents are named by computed id without a check that they are stored, so the schema's order
    // of tables matters wherever the database enforces a foreign key.
    for (const TableDef &table : BackendSchema::hosted().tables()) {
        if (table.scope != RowScope::Company) continue;
        for (const char *company : {"a", "b"}) store(table.name.toStdString().c_str(), rowOf(table, company));
    }
}

Json TwoCompaniesTest::rowOf(const TableDef &table, const std::string &company) const {
    Json row = Json::object();
    for (const ColumnDef &column : table.columns) {
        const std::string name = column.name.toStdString();
        // The order of these branches matters: company_id comes before the foreign keys, and those
        // before the plain id. A column that may be null or has a default is left out.
        if (column.name == QStringLiteral("company_id")) {
            row[name] = rowId("companies", company);
        } else if (const ForeignKey *foreign = table.foreignKey(column.name)) {
            row[name] = foreign->target == QStringLiteral("profiles") ? Json(person(company == "a" ? "owner" : "b-owner"))
                                                                      : Json(rowId(foreign->target, company));
        } else if (column.name == QStringLiteral("id")) {
            row[name] = rowId(table.name, company);
        } else if (column.notNull && column.defaultValue.is_null() && column.generated == Generated::None) {
            // A made-up text would not be one of the column's few values, so the first of them is
            // taken.
            if (!column.oneOf.isEmpty()) {
                row[name] = column.oneOf.front().toStdString();
                continue;
            }
            switch (column.type) {
            case ColumnType::Integer: row[name] = 1; break;
            case ColumnType::Number: row[name] = 2.5; break;
            default: row[name] = table.name.toStdString() + "-" + company; break;
            }
        }
    }
    // A unit's code is the whole backend's.
    if (table.name == QStringLiteral("units")) row["code"] = "P-0001-P1-1-" + company;
    // The keys stay in the row as null, so store() writes null instead of the parent ids computed
    // above.
    if (table.name == QStringLiteral("stock_moves")) row["po_id"] = row["order_id"] = nullptr;
    if (table.name == QStringLiteral("invitations")) row["invited_by"] = nullptr;
    // A company's picture is one of its kinds.
    if (table.name == QStringLiteral("company_assets")) row["kind"] = "logo";
    return row;
}

void TwoCompaniesTest::store(const char *table, const Json &row) {
    backend.tables().insert(QString::fromLatin1(table), row);
    const std::string name = qualifiedName(*BackendSchema::hosted().table(QString::fromLatin1(table))).toStdString();
    std::string columns;
    // Naming the row's own columns lets the database fill in its defaults; inserting the whole
    // record would put null over them.
    for (const auto &[key, value] : row.items()) columns += (columns.empty() ? "" : ", ") + key;
    const PgResult stored = db().exec("insert into " + name + " (" + columns + ") select " + columns +
                                          " from jsonb_populate_record(null::" + name + ", $1)",
                                      {row.dump()});
    ASSERT_TRUE(stored.ok()) << table << ": " << stored.message;
}

} // namespace tesmaro::test
