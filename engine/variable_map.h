#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tesmaro {

// One named number of a quantity formula; `integer` marks counts, which formulas read as doubles.
struct Variable {
    std::string name;
    double value = 0;
    bool integer = false;

    friend bool operator==(const Variable &, const Variable &) = default;
};

// Names to numbers, in the order they were added; names are unique.
class VariableMap {
public:
    VariableMap() = default;
    // A repeated name keeps its first place and takes the later value.
    explicit VariableMap(const std::vector<Variable> &entries);

    [[nodiscard]] const std::vector<Variable> &entries() const { return _entries; }
    [[nodiscard]] std::size_t size() const { return _entries.size(); }
    [[nodiscard]] bool contains(std::string_view name) const;
    [[nodiscard]] std::optional<double> find(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> names() const;
    // A copy with the name set: replaced in place when present, else appended.
    [[nodiscard]] VariableMap with(std::string name, double value, bool integer = false) const;

    friend bool operator==(const VariableMap &, const VariableMap &) = default;

private:
    std::vector<Variable> _entries;
};

void PrintTo(const VariableMap &map, std::ostream *os);

} // namespace tesmaro
