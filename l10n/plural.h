#pragma once

#include "l10n/s.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tesmaro {

// A counted word in the forms its language needs: `one` for a single thing, `few` (Serbian
// only: 2–4, 22–24, …; empty: as `other`) and `other` for the rest.
struct PluralWord {
    QString one;
    QString other;
    QString few = {};
};

// "1 piece", "3 pieces", "21 komad", "3 komada": the count, a blank and the word's form for it
// in the language of `s`. Albanian, English, German and Italian take `one` for 1 alone; French for
// 0 and 1; Serbian for …1 but not …11, `few` for …2 to …4 but not …12 to …14. Without German,
// Italian or French forms, English's are used.
[[nodiscard]] QString countOf(const S &s, qint64 count, const PluralWord &sq, const PluralWord &en, const PluralWord &sr,
                              const std::optional<PluralWord> &de = std::nullopt,
                              const std::optional<PluralWord> &it = std::nullopt,
                              const std::optional<PluralWord> &fr = std::nullopt);

// The word's form alone, by the same rules.
[[nodiscard]] QString pluralOf(const S &s, qint64 count, const PluralWord &sq, const PluralWord &en, const PluralWord &sr,
                               const std::optional<PluralWord> &de = std::nullopt,
                               const std::optional<PluralWord> &it = std::nullopt,
                               const std::optional<PluralWord> &fr = std::nullopt);

} // namespace tesmaro
