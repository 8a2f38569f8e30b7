#pragma once

#include "data/backend/query_builder.h"
#include "engine/format_error.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace tesmaro {

// Writes of one row that ask the backend which rows they changed, since an update or delete of a
// row that is missing or hidden by row security still answers success. The query is the table
// as a client or an attempt gives it (`client.from("quotes")`).
class RowWrite {
public:
    // Sets the values on the row with this id; raises NoRowError when no row changed.
    static QCoro::Task<> update(QueryBuilder table, Json id, Json values);
    // Inserts or merges the row on its key column; raises NoRowError when no row came back.
    static QCoro::Task<> upsert(QueryBuilder table, QString keyColumn, Json values);
    // Sets the values on the row with this id as an edit made at the values' "updated_at": when
    // an edit stamped later has written the row since, only the columns that no later edit has set
    // (by the row's "edited_at", each column's last edit time) are set, and the row keeps its
    // later time. Raises NoRowError when the row is missing.
    static QCoro::Task<> updateUnlessNewer(QueryBuilder table, Json id, Json values);
    // Inserts the row; when it is there already (an earlier send of the same row landed), sets
    // its values as updateUnlessNewer does.
    static QCoro::Task<> insertUnlessNewer(QueryBuilder table, Json row);
    // Deletes the row with this id; answers whether a row was deleted.
    [[nodiscard]] static QCoro::Task<bool> remove(QueryBuilder table, Json id);

    // Whether a stored edit time (a row's "updated_at" or a column's in "edited_at") comes after
    // an edit's own time; false unless both are times.
    [[nodiscard]] static bool editedLater(const Json &at, const Json &stamp);
};

} // namespace tesmaro
