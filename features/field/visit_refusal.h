#pragma once

#include "l10n/s.h"

#include <QString>

#include <exception>
#include <optional>

namespace tesmaro {

// What a field screen says, in words, of a write of a visit that the backend refused for good:
// a change that its rules do not allow (a sent measurement's lines and sent state, a customer
// that is not the company's, a visit no longer the user's), a sent measurement left without its
// customer, a visit deleted or taken from the user meanwhile, a value it does not take (a text too
// long). None for a failure that a retry may mend, which keeps the generic text.
[[nodiscard]] std::optional<QString> visitRefusalText(const S &s, const std::exception &error);

} // namespace tesmaro
