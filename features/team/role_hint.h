#pragma once

#include "l10n/s.h"

#include <QString>

namespace tesmaro {

// What a role sees and does, in one line of the interface language; a role without a line of
// its own (the reseller and any unknown one) reads as the reseller.
[[nodiscard]] QString roleHint(const S &s, const QString &role);

} // namespace tesmaro
