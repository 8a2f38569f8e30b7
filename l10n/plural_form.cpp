/*
 * Sorts a count into a plural form by its absolute value, so -1 is treated as 1.
 */
#include "l10n/plural_form.h"

#include <cstdlib>

namespace tesmaro {

PluralForm pluralForm(Lang lang, qint64 count) {
    const qint64 n = std::llabs(count);
    switch (lang) {
    case Lang::sr: {
        const qint64 last = n % 10;
        const qint64 lastTwo = n % 100;
        if (last == 1 && lastTwo != 11) return PluralForm::one;
        // The last two digits keep the teens out: 22 is few, but 112 ends in 12 and goes on to
        // many.
        if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return PluralForm::few;
        return PluralForm::many;
    }
    case Lang::fr: return n <= 1 ? PluralForm::one : PluralForm::many;
    case Lang::sq:
    case Lang::en:
    case Lang::de:
    case Lang::it: break;
    }
    return n == 1 ? PluralForm::one : PluralForm::many;
}

} // namespace tesmaro
