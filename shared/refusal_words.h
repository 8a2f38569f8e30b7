#pragma once

#include "l10n/s.h"

#include <QString>

#include <exception>
#include <optional>

namespace tesmaro {

// The user's words for a refusal of the backend that trying again cannot mend, by its SQLSTATE:
// not allowed in this company (42501), gone meanwhile (P0002), there already (23505), naming
// something no longer there (23503), a text too long (22001), a value out of range (22003,
// 23514), a value not in its form (22P02), another value not taken (the rest of class 22,
// 23502), and a change that reached no row ("no_row"). None for any other code, which the caller
// words as it does (the backend's own text, or its generic message).
class RefusalWords {
public:
    [[nodiscard]] static std::optional<QString> of(const S &s, const QString &code);
    // The code of a failure the backend refused on purpose: its SQLSTATE, or "no_row" for a change
    // that reached no row (NoRowError); none for anything else.
    [[nodiscard]] static std::optional<QString> codeOf(const std::exception_ptr &failure);
    [[nodiscard]] static std::optional<QString> codeOf(const std::exception &failure);
};

} // namespace tesmaro
