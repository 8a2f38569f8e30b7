#pragma once

#include "server/local/rest_tables.h"

#include <QString>

namespace tesmaro::test {

// Gives one stored row a value the backend no longer takes (a status of its own, a kind nobody
// lists), as a store kept from before that column was bounded holds it: the screens still show
// such rows as their Parts say. The table's rows are loaded again as at the backend's start.
inline void holdUncheckedValue(RestTables &tables, const QString &table, const Json &id, const char *column, const Json &value) {
    std::vector<Json> rows = tables.rows(table);
    for (Json &row : rows) {
        if (row.value("id", Json()) == id) row[column] = value;
    }
    tables.restore(table, std::move(rows));
}

} // namespace tesmaro::test
