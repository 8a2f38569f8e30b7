/*
 * Keeps named numbers in a vector and searches it from the front, so entries stay in insertion
 * order. Both ways of adding an entry look for the name first, which keeps names unique. Because
 * equality compares the vectors, two maps with the same pairs in a different order are unequal.
 */
#include "engine/variable_map.h"

#include <algorithm>
#include <utility>

namespace tesmaro {

VariableMap::VariableMap(const std::vector<Variable> &entries) {
    // Built in place: every pricing run makes one, and a copy per entry cost more than the norms.
    _entries.reserve(entries.size());
    for (const auto &entry : entries) {
        // Searches what has been built so far: A=1, B=2, A=3 ends as A=3, B=2.
        const auto it = std::find_if(_entries.begin(), _entries.end(),
                                     [&entry](const Variable &v) { return v.name == entry.name; });
        if (it != _entries.end()) {
            it->value = entry.value;
            it->integer = entry.integer;
        } else {
            _entries.push_back(entry);
        }
    }
}

// Asks for presence, not value, so a variable set to 0 is contained.
bool VariableMap::contains(std::string_view name) const { return find(name).has_value(); }

std::optional<double> VariableMap::find(std::string_view name) const {
    const auto it = std::find_if(_entries.begin(), _entries.end(),
                                 [name](const Variable &v) { return v.name == name; });
    if (it == _entries.end()) return std::nullopt;
    return it->value;
}

std::vector<std::string> VariableMap::names() const {
    std::vector<std::string> result;
    result.reserve(_entries.size());
    for (const auto &entry : _entries) result.push_back(entry.name);
    return result;
}

// Works on a copy and leaves this map untouched. The search reads the name by reference and must
// finish before the name is moved into the entry.
VariableMap VariableMap::with(std::string name, double value, bool integer) const {
    VariableMap copy = *this;
    const auto it = std::find_if(copy._entries.begin(), copy._entries.end(),
                                 [&name](const Variable &v) { return v.name == name; });
    if (it != copy._entries.end()) {
        *it = Variable{std::move(name), value, integer};
    } else {
        copy._entries.push_back(Variable{std::move(name), value, integer});
    }
    return copy;
}

void PrintTo(const VariableMap &map, std::ostream *os) {
    *os << '{';
    bool first = true;
    for (const auto &entry : map.entries()) {
        if (!first) *os << ", ";
        first = false;
        *os << entry.name << ": " << entry.value;
    }
    *os << '}';
}

} // namespace tesmaro
