/*
 * Words a count by working out the form for each language under that language's own rule, then
 * letting S pick among the results.
 */
#include "l10n/plural.h"

#include "l10n/plural_form.h"

namespace tesmaro {
namespace {

QString formFor(Lang lang, qint64 count, const PluralWord &word) {
    switch (pluralForm(lang, count)) {
    case PluralForm::one: return word.one;
    case PluralForm::few: return word.few.isEmpty() ? word.other : word.few;
    case PluralForm::many: break;
    }
    return word.other;
}

// An absent word must stay absent, not become an empty string, or S would show the empty text
// instead of falling back.
std::optional<QString> formFor(Lang lang, qint64 count, const std::optional<PluralWord> &word) {
    if (!word) return std::nullopt;
    return formFor(lang, count, *word);
}

} // namespace

QString pluralOf(const S &s, qint64 count, const PluralWord &sq, const PluralWord &en, const PluralWord &sr,
                 const std::optional<PluralWord> &de, const std::optional<PluralWord> &it,
                 const std::optional<PluralWord> &fr) {
    // A fallback brings the form of the language it falls to: for 0 without German and French
    // words, French shows English's `other`, though its own rule says `one`.
    return s.t(formFor(Lang::sq, count, sq), formFor(Lang::en, count, en), formFor(Lang::sr, count, sr), formFor(Lang::de, count, de),
               formFor(Lang::it, count, it), formFor(Lang::fr, count, fr));
}

QString countOf(const S &s, qint64 count, const PluralWord &sq, const PluralWord &en, const PluralWord &sr,
                const std::optional<PluralWord> &de, const std::optional<PluralWord> &it,
                const std::optional<PluralWord> &fr) {
    return QString::number(count) + QLatin1Char(' ') + pluralOf(s, count, sq, en, sr, de, it, fr);
}

} // namespace tesmaro
