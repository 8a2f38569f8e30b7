#pragma once

#include "l10n/s.h"

#include <QString>

#include <exception>
#include <optional>

namespace tesmaro {

// What a screen says when the backend refused a value that trying again cannot change: a text
// longer than its field holds (22001), a number out of its range or a value its column does not
// take (22003, 23514), a value a procedure does not take (22023), a value that is not of its kind
// (22P02). None for any other failure, which the screen words as it does.
[[nodiscard]] std::optional<QString> refusalText(const S &s, const std::exception &failure);
[[nodiscard]] std::optional<QString> refusalText(const S &s, const std::exception_ptr &failure);
// The same from a refusal's code (RefusalWords::codeOf).
[[nodiscard]] std::optional<QString> refusalTextFor(const S &s, const std::optional<QString> &code);

} // namespace tesmaro
