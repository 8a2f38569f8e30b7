#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace tesmaro {

// JSON below the interface keeps its keys in the order they were written.
using Json = nlohmann::ordered_json;

// The one error for stored engine JSON that cannot be read; the message names the key.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace tesmaro
