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
    // Sets the values on the row with this id unless an edit stamped later than the values'
    // "updated_at" has written the row since. Of such a row only the columns whose stored value
    // is still the one in `base` (what the row held when the edit was made) are set, and its
    // stamp stays: the later edit's columns stand. Raises NoRowError when the row is missing, and
    // SupersededError when a later edit wrote it and `base` does not say what a column held.
    static QCoro::Task<> updateUnlessNewer(QueryBuilder table, Json id, Json values, Json base);
    // Inserts the row; when it is there already (an earlier send of the same row landed), sets
    // its values unless later edits wrote them since, as updateUnlessNewer with the row as base.
    static QCoro::Task<> insertUnlessNewer(QueryBuilder table, Json row);
    // Deletes the row with this id; answers whether a row was deleted.
    [[nodiscard]] static QCoro::Task<bool> remove(QueryBuilder table, Json id);
};

} // namespace tesmaro
