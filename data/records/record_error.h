#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace tesmaro {

// A backend row that does not read as its record: a required key is missing or a value has the
// wrong JSON type. Carries the key (a dotted path for nested values) and, in a list, the row.
class RecordError : public std::runtime_error {
public:
    RecordError(std::string key, std::string problem, std::optional<std::size_t> row = std::nullopt);

    [[nodiscard]] const std::string &key() const { return _key; }
    [[nodiscard]] const std::string &problem() const { return _problem; }
    [[nodiscard]] std::optional<std::size_t> row() const { return _row; }

    // The same error, placed in row `row` of a list read.
    [[nodiscard]] RecordError inRow(std::size_t row) const;

private:
    std::string _key;
    std::string _problem;
    std::optional<std::size_t> _row;
};

} // namespace tesmaro
