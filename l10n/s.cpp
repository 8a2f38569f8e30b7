/*
 * Gives texts in the language an S holds. The methods for codes and openings find a row in
 * StringTables and read it through word(), while pieces and codeSent bring their own wordings;
 * both ways end in _t, which alone decides the language and its fallbacks.
 */
#include "l10n/s.h"

#include "l10n/plural_form.h"
#include "l10n/string_tables.h"

#include <span>

namespace tesmaro {
namespace {

// The dictionaries' translation of `de`, or the English wording when none applies.
QString fromDictionary(const std::optional<QString> &de, const char *StringTables::Entry::*column, const QString &en) {
    if (de.has_value()) {
        // The German wording is the key and must match an entry exactly; changing it in a caller
        // alone loses the Italian and French translations, and English appears instead.
        const int index = StringTables::dictionaryIndex(*de);
        if (index >= 0) {
            return QString::fromUtf8(StringTables::dictionary()[static_cast<std::size_t>(index)].*column);
        }
    }
    return en;
}

// Returns the first row whose code matches exactly, or null. The pointer leads into the table
// itself, so it is valid only as long as the table is.
const StringTables::Coded *find(std::span<const StringTables::Coded> table, const QString &code) {
    const QByteArray key = code.toUtf8();
    for (const auto &row : table) {
        if (key == row.code) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

const S &S::fallback() {
    static const S albanian(Lang::sq);
    return albanian;
}

QString S::_t(const QString &sq, const QString &en, const QString &sr, const std::optional<QString> &de,
              const std::optional<QString> &it, const std::optional<QString> &fr) const {
    switch (_lang) {
    case Lang::sq:
        return sq;
    case Lang::en:
        return en;
    case Lang::sr:
        return sr;
    case Lang::de:
        return de.value_or(en);
    case Lang::it:
        return it.has_value() ? *it : fromDictionary(de, &StringTables::Entry::it, en);
    case Lang::fr:
        return fr.has_value() ? *fr : fromDictionary(de, &StringTables::Entry::fr, en);
    }
    // Each enumerator returns above; this covers a value outside the enum.
    return en;
}

QString S::openingName(int openingIndex) const {
    const auto names = StringTables::openingNames();
    if (openingIndex < 0 || static_cast<std::size_t>(openingIndex) >= names.size()) {
        return {};
    }
    return word(names[static_cast<std::size_t>(openingIndex)]);
}

QString S::quoteStatus(const QString &code) const {
    const auto *row = find(StringTables::quoteStatuses(), code);
    // word() passes no Italian or French, so these are looked up by the row's German wording, and
    // a row without German gives English.
    return row != nullptr ? word(row->wording) : code;
}

QString S::orderStatus(const QString &code) const {
    const auto *row = find(StringTables::orderStatuses(), code);
    return row != nullptr ? word(row->wording) : code;
}

QString S::problem(const QString &code) const {
    // Without a colon the first section is the whole code, so plain codes are found too.
    const auto *row = find(StringTables::problems(), code.section(QLatin1Char(':'), 0, 0));
    return row != nullptr ? word(row->wording) : code;
}

QString S::pieces(qint64 count) const {
    // "copë" and "kom" serve every count; English tells one piece from more.
    const bool one = pluralForm(Lang::en, count) == PluralForm::one;
    // With no German wording there is no dictionary key either, so German, Italian and French all
    // get the English text. The number keeps its sign: -1 gives "-1 pc" in English.
    return QString::number(count) +
           _t(QStringLiteral(" copë"), one ? QStringLiteral(" pc") : QStringLiteral(" pcs"), QStringLiteral(" kom"));
}

QString S::codeSent(const QString &email) const {
    return _t(QStringLiteral("Ju dërguam një kod në "), QStringLiteral("We sent a code to "),
              QStringLiteral("Poslali smo kod na ")) +
           email + QLatin1Char('.');
}

} // namespace tesmaro
