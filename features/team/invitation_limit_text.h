#pragma once

#include "l10n/s.h"

#include <QString>

#include <exception>
#include <optional>

namespace tesmaro {

// What the team page says when the backend refuses an invitation e-mail for its daily limits (the
// code "LIMIT": 50 a company and 50 a user each day, 3 a day to one address); none for any other
// failure.
[[nodiscard]] std::optional<QString> invitationLimitText(const S &s, const std::exception &failure);

} // namespace tesmaro
