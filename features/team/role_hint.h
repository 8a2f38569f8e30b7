#pragma once

#include "l10n/s.h"

#include <QString>

namespace tesmaro {

// What a role sees and does, in one line of the interface language, told from the role's rights
// (RoleRights) as the team's table of roles tells it: the areas it has and what of the money it
// does not see.
[[nodiscard]] QString roleHint(const S &s, const QString &role);

} // namespace tesmaro
