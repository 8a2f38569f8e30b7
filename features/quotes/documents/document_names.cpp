/*
 * Produces the names, units, numbers and brand colour that appear in quote documents. Stored names
 * are compared with what the generators return in each language: a match is generated again in the
 * language of the document, and anything else is kept. itemName relies on autoItemName for this
 * and serviceName on serviceKindName, so changing a generator's wording also changes which stored
 * names are recognised.
 */
#include "features/quotes/documents/document_names.h"

#include "core/color_math.h"
#include "features/configurator/page/position_names.h"

#include <cmath>

namespace tesmaro {
namespace {

constexpr QRgb kDocumentBrandDefault = 0xFFE4521B;

QString shutterWord(const S &s) {
    return s.t(QStringLiteral("Roletë"), QStringLiteral("Roller shutter"), QStringLiteral("Roletna"),
               QStringLiteral("Rollladen"));
}

} // namespace

QString autoItemName(const QuoteItem &item, const S &s) {
    const QString kind = QString::fromStdString(item.kind);
    // A stand-alone shutter is counted by its piece, never by fields.
    if (kind == QLatin1String("shutter")) return shutterWord(s);
    return autoPositionName(s, kind, item.design);
}

QString itemName(const QuoteItem &item, const S &s) {
    const QString stored = QString::fromStdString(item.name);
    // The comparison uses the item's present kind and design. A shutter stored as "Roletë" prints
    // as "Roller shutter" in English, even if a user typed that word.
    for (const Lang lang : Lang::values()) {
        if (stored == autoItemName(item, S(lang))) return autoItemName(item, s);
    }
    return stored.isEmpty() ? autoItemName(item, s) : stored;
}

QString serviceName(const QuoteService &service, const S &s) {
    const QString kind = QString::fromStdString(service.kind);
    const QString stored = QString::fromStdString(service.name);
    // Other kinds skip the comparison because serviceKindName gives them all the same general
    // word, and a name typed as "Service" would be translated. An empty stored name is returned
    // empty.
    if (kind == QLatin1String("transport") || kind == QLatin1String("demontim") || kind == QLatin1String("montim")) {
        for (const Lang lang : Lang::values()) {
            if (stored == serviceKindName(S(lang), kind)) return serviceKindName(s, kind);
        }
    }
    return stored;
}

QString serviceKindName(const S &s, const QString &kind) {
    if (kind == QLatin1String("transport")) {
        return s.t(QStringLiteral("Transporti"), QStringLiteral("Transport"), QStringLiteral("Transport"),
                   QStringLiteral("Transport"));
    }
    if (kind == QLatin1String("demontim")) {
        return s.t(QStringLiteral("Demontimi i dritareve të vjetra"), QStringLiteral("Removal of old windows"),
                   QStringLiteral("Demontaža starih prozora"), QStringLiteral("Demontage der alten Fenster"));
    }
    if (kind == QLatin1String("montim")) {
        return s.t(QStringLiteral("Montimi"), QStringLiteral("Installation"), QStringLiteral("Montaža"),
                   QStringLiteral("Montage"));
    }
    return s.t(QStringLiteral("Shërbim"), QStringLiteral("Service"), QStringLiteral("Usluga"), QStringLiteral("Leistung"));
}

QString serviceUnit(const QString &unit, const S &s) {
    if (unit == QLatin1String("paushall")) {
        return s.t(QStringLiteral("paushall"), QStringLiteral("lump sum"), QStringLiteral("paušal"),
                   QStringLiteral("pauschal"));
    }
    // The ë lies outside ASCII, so this comparison needs a UTF-16 literal; QLatin1String would
    // read its UTF-8 bytes as two characters.
    if (unit == QStringLiteral("copë")) {
        return s.t(QStringLiteral("copë"), QStringLiteral("pcs"), QStringLiteral("kom"), QStringLiteral("Stk."));
    }
    if (unit == QLatin1String("m2")) return QStringLiteral("m²");
    return unit;
}

QString _u(double value) {
    // NaN and infinities leave here as Qt's own text, without decimals.
    if (!std::isfinite(value)) return QString::number(value);
    // To the nearest hundredth, halves away from zero, as every amount the client rounds.
    const double hundredths = std::round(value * 100);
    const double rounded = hundredths == 0 ? 0.0 : hundredths / 100; // no "-0,00"
    // QString::number ignores the system locale and writes a point, so replacing that one
    // character is enough.
    return QString::number(rounded, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QColor _brand(const CompanyInfo &company) {
    return storedBrand(company).value_or(QColor::fromRgba(kDocumentBrandDefault));
}

std::optional<QColor> storedBrand(const CompanyInfo &company) {
    // A missing colour goes to the parser as empty text, so absent and unreadable values share the
    // path to none. _brand builds on this, which keeps the two readings alike.
    const std::optional<std::uint32_t> argb = ColorMath::parseArgb(company.brandColor.value_or(std::string()));
    if (!argb) return std::nullopt;
    return QColor::fromRgba(*argb);
}

} // namespace tesmaro
