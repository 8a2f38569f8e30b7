#pragma once

#include "engine/json.h"

#include <stdexcept>
#include <string>

namespace tesmaro {

// The one error for stored engine JSON that cannot be read; the message names the key.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace tesmaro
