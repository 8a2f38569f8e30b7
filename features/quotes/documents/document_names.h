#pragma once

#include "data/records/company_info.h"
#include "data/records/quote_item.h"
#include "data/records/quote_service.h"
#include "l10n/s.h"

#include <QColor>
#include <QString>

#include <optional>

namespace tesmaro {

// How quote documents name what the system generated, in the document's own language (the
// language of `s`), which need not be the one the quote was edited in. Names a user typed stay as
// typed; a stored name that equals a generated one in any of the six languages is generated
// again. None of these fails.

// The kind's word and, for more than one field (never for a shutter), " · 2 fields".
[[nodiscard]] QString autoItemName(const QuoteItem &item, const S &s);
// The position's printed name: the stored one unless it is empty or an automatic name.
[[nodiscard]] QString itemName(const QuoteItem &item, const S &s);
// The printed name of a service line: the kind's name again when the stored name is the kind's
// name in any language ("transport", "demontim", "montim" only), else the stored name.
[[nodiscard]] QString serviceName(const QuoteService &service, const S &s);
// "Transport", "Removal of old windows", "Installation"; "Service" for every other kind.
[[nodiscard]] QString serviceKindName(const S &s, const QString &kind);
// "paushall" and "copë" translated, "m2" as "m²", any other unit as stored.
[[nodiscard]] QString serviceUnit(const QString &unit, const S &s);

// Technical values of documents (Uw, glass area): exactly two decimals after a comma, no
// grouping, no unit ("1,40").
[[nodiscard]] QString _u(double value);

// The documents' brand colour: the company's six hexadecimal digits (any "#" left out), else
// the accent #E4521B.
[[nodiscard]] QColor _brand(const CompanyInfo &company);
// The same reading, with none where `_brand` falls back to the accent.
[[nodiscard]] std::optional<QColor> storedBrand(const CompanyInfo &company);

} // namespace tesmaro
