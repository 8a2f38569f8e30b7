#pragma once

#include "features/catalog/kind_labels.h"

namespace tesmaro {

// The seven roles of a member, in this order, with their names in the interface language
// (Albanian, English and Serbian wordings; the other languages fall back as every text does).
[[nodiscard]] KeyLabels roleLabels(const S &s);

} // namespace tesmaro
