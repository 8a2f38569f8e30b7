#pragma once

#include "server/local/rest_tables.h"

#include <string>

namespace tesmaro::test {

// One request to a table, described once and sent to both backends: to the local backend as the
// REST request the client makes, to the database as the statement the REST layer runs for it.
struct TableRequest {
    enum class Kind { Read, Insert, Upsert, Update, Delete };
    std::string what;
    Kind kind = Kind::Read;
    Json body;            // insert, upsert and update
    std::string keyValue; // update and delete: the row's key; a read: only that row (none: all)
    std::string column;   // a read: the column whose values are answered (none: the key)
};

// What a backend answered: "seen" and the values of the rows read (sorted), "changed <n>" for the
// rows written, or "refused <code>".
[[nodiscard]] std::string localOutcome(RestTables &tables, const Caller &caller, const TableDef &table, const TableRequest &request);
// Sends the request to the database (rolled back unless `keep`); dbOutcome() collects its answer.
void sendToDb(const Caller &caller, const TableDef &table, const TableRequest &request, bool keep = false);
[[nodiscard]] std::string dbOutcome(const TableRequest &request);

} // namespace tesmaro::test
