#pragma once

#include "data/records/record_error.h"
#include "engine/format_error.h"

#include <cstddef>
#include <vector>

namespace tesmaro {

// Reads a list of backend rows into records. One row that does not read fails the whole list;
// the error names the row (its index from 0) and the key.
template <class Record>
[[nodiscard]] std::vector<Record> readRecords(const Json &rows) {
    if (!rows.is_array()) throw RecordError({}, "expected a list of rows");
    std::vector<Record> records;
    records.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
            records.push_back(Record::fromJson(rows[i]));
        } catch (const RecordError &error) {
            throw error.inRow(i);
        }
    }
    return records;
}

} // namespace tesmaro
