/*
 * Turns fixture rows given as JSON into inserts on one connection and hands back the rows as the
 * database stored them, or for `profiles` as they were given. The returned store keeps a reference
 * to the connection, so the connection must outlive it. It opens no transaction: unless the caller
 * has one open, rows inserted before a refusal stay.
 */
#include "tests/server/support/database_store.h"

#include "tests/server/support/db_test.h"

#include <stdexcept>

namespace tesmaro::test {

bench::Store databaseStore(PgConnection &db) {
    return bench::Store{[&db](const QString &table, const Json &rows) {
        // A single object becomes a list of one, and the answer takes the shape of the input
        // again.
        const Json list = rows.is_array() ? rows : Json::array({rows});
        Json stored = Json::array();
        const auto refused = [&table](const PgResult &result) {
            return std::runtime_error(table.toStdString() + ": " + result.code + " " + result.primary());
        };
        if (table == QStringLiteral("profiles")) {
            for (const Json &row : list) {
                const std::string id = row.at("id").get<std::string>();
                const PgResult made = db.exec("insert into auth.users (id, email, email_confirmed_at) values ($1, $2, now())",
                                              {id, id + "@example.com"});
                if (!made.ok()) throw refused(made);
                stored.push_back(row);
            }
            return rows.is_array() ? stored : stored[0];
        }
        const std::string name = qualifiedName(*BackendSchema::hosted().table(table)).toStdString();
        // Rows with the keys {a, b}, {b, a} and {a} make two statements, of two rows and of one.
        // The first row of a run matches itself, so `end` moves past `start`.
        for (std::size_t start = 0; start < list.size();) {
            const Json &first = list[start];
            std::string columns;
            for (const auto &[key, value] : first.items()) columns += (columns.empty() ? "\"" : ", \"") + key + "\"";
            const auto sameColumns = [&first](const Json &row) {
                if (row.size() != first.size()) return false;
                for (const auto &[key, value] : first.items()) {
                    if (!row.contains(key)) return false;
                }
                return true;
            };
            Json run = Json::array();
            std::size_t end = start;
            for (; end < list.size() && sameColumns(list[end]); ++end) run.push_back(list[end]);
            // Naming just the given columns leaves the others to their defaults, where the
            // populated record would hold nulls. `returning *` brings those defaults back to the
            // caller.
            const PgResult result = db.exec("with stored as (insert into " + name + " (" + columns + ") select " + columns +
                                                " from jsonb_populate_recordset(null::" + name +
                                                ", $1) returning *) select coalesce(jsonb_agg(to_jsonb(stored)), '[]')::text from stored",
                                            {run.dump()});
            if (!result.ok()) throw refused(result);
            for (Json &row : Json::parse(result.value())) stored.push_back(std::move(row));
            start = end;
        }
        return rows.is_array() ? stored : stored[0];
    }};
}

} // namespace tesmaro::test
