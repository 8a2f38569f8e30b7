#include "l10n/plural.h"

#include <cstdlib>

namespace tesmaro {
namespace {

enum class Rule { oneAlone, zeroAndOne, serbian };

QString formFor(Rule rule, qint64 count, const PluralWord &word) {
    const qint64 n = std::llabs(count);
    switch (rule) {
    case Rule::oneAlone:
        return n == 1 ? word.one : word.other;
    case Rule::zeroAndOne:
        return n <= 1 ? word.one : word.other;
    case Rule::serbian:
        break;
    }
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    if (last == 1 && lastTwo != 11) return word.one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return word.few.isEmpty() ? word.other : word.few;
    return word.other;
}

std::optional<QString> formFor(Rule rule, qint64 count, const std::optional<PluralWord> &word) {
    if (!word) return std::nullopt;
    return formFor(rule, count, *word);
}

} // namespace

QString pluralOf(const S &s, qint64 count, const PluralWord &sq, const PluralWord &en, const PluralWord &sr,
                 const std::optional<PluralWord> &de, const std::optional<PluralWord> &it,
                 const std::optional<PluralWord> &fr) {
    return s.t(formFor(Rule::oneAlone, count, sq), formFor(Rule::oneAlone, count, en), formFor(Rule::serbian, count, sr),
               formFor(Rule::oneAlone, count, de), formFor(Rule::oneAlone, count, it), formFor(Rule::zeroAndOne, count, fr));
}

QString countOf(const S &s, qint64 count, const PluralWord &sq, const PluralWord &en, const PluralWord &sr,
                const std::optional<PluralWord> &de, const std::optional<PluralWord> &it,
                const std::optional<PluralWord> &fr) {
    return QString::number(count) + QLatin1Char(' ') + pluralOf(s, count, sq, en, sr, de, it, fr);
}

} // namespace tesmaro
