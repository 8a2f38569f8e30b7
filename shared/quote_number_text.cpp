/*
 * Returns a number that passes QuoteRow's test unchanged and puts a translated phrase in place of
 * any other; the QString overload converts its argument and defers to the std::string one, so both
 * apply the same test.
 */
#include "shared/quote_number_text.h"

#include "data/records/quote_row.h"
#include "l10n/s.h"

namespace tesmaro {

QString quoteNumberText(const std::string &number, const S &s) {
    if (QuoteRow::isBackendNumber(number)) return QString::fromStdString(number);
    return s.t(QStringLiteral("(ende pa numër)"), QStringLiteral("(no number yet)"), QStringLiteral("(još bez broja)"),
               QStringLiteral("(noch ohne Nummer)"), QStringLiteral("(ancora senza numero)"),
               QStringLiteral("(pas encore numéroté)"));
}

QString quoteNumberText(const QString &number, const S &s) { return quoteNumberText(number.toStdString(), s); }

} // namespace tesmaro
