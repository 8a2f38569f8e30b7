#pragma once

#include "l10n/lang.h"

#include <QtGlobal>

namespace tesmaro {

// The form a word takes after a count, by the rules of the language: Albanian, English, German
// and Italian tell one (1) from many; French counts 0 and 1 as one; Serbian says one after 1,
// 21, 31 … (not 11), few after 2–4, 22–24 … (not 12–14) and many after the rest. A caller
// passes the wordings of each form through S::t and picks them by this; `few` is `many` in
// every language but Serbian.
enum class PluralForm { one, few, many };

[[nodiscard]] PluralForm pluralForm(Lang lang, qint64 count);

} // namespace tesmaro
