#pragma once

#include <nlohmann/json.hpp>

namespace tesmaro {

// JSON below the interface keeps its keys in the order they were written.
using Json = nlohmann::ordered_json;

} // namespace tesmaro

// The members of Json are compiled once, in json.cpp, instead of again in every unit that uses
// them: most units use it, and its instantiation was a large part of each unit's compile time.
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
