#pragma once

#include "engine/json.h"

#include <ostream>

namespace nlohmann {

// Test output shows a JSON value as its compact text. gtest finds this by argument-dependent
// lookup; without it every unit instantiated gtest's container printer for Json, element by element.
inline void PrintTo(const ordered_json &value, std::ostream *os) {
    // Long values are cut, so that a failing document of megabytes does not flood the log.
    constexpr std::size_t kShown = 2000;
    const std::string text = value.dump();
    *os << text.substr(0, kShown);
    if (text.size() > kShown) *os << "… (" << text.size() << " characters)";
}

} // namespace nlohmann
