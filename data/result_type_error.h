#pragma once

#include <stdexcept>
#include <string>

namespace tesmaro {

// A backend answer whose JSON type is not the one the caller asked for.
class ResultTypeError : public std::runtime_error {
public:
    explicit ResultTypeError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace tesmaro
