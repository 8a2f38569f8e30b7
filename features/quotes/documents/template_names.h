#pragma once

#include "features/quotes/documents/quote_template.h"
#include "l10n/s.h"

#include <QString>

namespace tesmaro {

// The display name of a quote design: "Plan", "Classic", "Modern", "Minimal", "Catalogue",
// "Compact" in English.
[[nodiscard]] QString templateName(const S &s, QuoteTemplate design);
// Its one-line description in the design picker.
[[nodiscard]] QString _templateHint(const S &s, QuoteTemplate design);

} // namespace tesmaro
