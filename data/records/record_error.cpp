/*
 * Builds the error's readable text from its parts and keeps the parts, so that it can be rebuilt
 * with a row.
 */
#include "data/records/record_error.h"

namespace tesmaro {
namespace {

// Row 3, key "qty" and problem "required" give: row 3, key "qty": required.
std::string message(const std::string &key, const std::string &problem, std::optional<std::size_t> row) {
    std::string text;
    if (row) text = "row " + std::to_string(*row) + ", ";
    if (!key.empty()) text += "key \"" + key + "\": ";
    return text + problem;
}

} // namespace

RecordError::RecordError(std::string key, std::string problem, std::optional<std::size_t> row)
    : std::runtime_error(message(key, problem, row)), _key(std::move(key)), _problem(std::move(problem)), _row(row) {}

RecordError RecordError::inRow(std::size_t row) const { return RecordError(_key, _problem, row); }

} // namespace tesmaro
