#pragma once

#include <exception>

namespace tesmaro {

// Raised by an action of the catalogue's save wrapper to end it without a word: the user picked
// no file, cancelled a confirmation, or has already been told what went wrong.
struct CatalogCancelled final : std::exception {
    [[nodiscard]] const char *what() const noexcept override { return "cancelled"; }
};

} // namespace tesmaro
