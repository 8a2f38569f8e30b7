#pragma once

#include "l10n/s.h"

#include <QString>

#include <utility>
#include <vector>

namespace tesmaro {

using KeyLabels = std::vector<std::pair<QString, QString>>;

// The article kinds by key with their names, in the order the article editor offers them.
[[nodiscard]] KeyLabels kindLabels(const S &s);
// The name of a kind, or the key itself when it has none (kinds that imports may write).
[[nodiscard]] QString kindLabel(const S &s, const QString &kind);
// The units the article editor offers, as stored value and label (the same in every language).
[[nodiscard]] KeyLabels articleUnits();
// A unit as a table shows it: "m2" as "m²", any other unit unchanged.
[[nodiscard]] QString unitShown(const QString &unit);

} // namespace tesmaro
