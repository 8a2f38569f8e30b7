#include "shared/price_set.h"

#include "shared/form_values.h"

#include <cmath>

namespace tesmaro {
namespace {

// Halves away from zero; adding +0 turns a rounded -0 into 0.
double toCents(double value) { return std::round(value * 100) / 100 + 0.0; }

} // namespace

PriceSet::PriceSet(double price) : _price(toCents(price)) {}

std::optional<PriceSet> PriceSet::fromText(const QString &text) {
    QString s = text.trimmed();
    s.remove(u' ');
    s.remove(QChar(0x00A0));  // a no-break space, as pasted from formatted amounts
    s.remove(u'€');
    if (s.contains(u',')) {
        s.remove(u'.');
        s.replace(u',', u'.');
    }
    const std::optional<double> value = parseFormNumber(s);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return PriceSet(*value);
}

QString PriceSet::inputText(double current) {
    QString text = QString::number(current, 'f', 2);
    if (text == QLatin1String("-0.00")) {
        text = QStringLiteral("0.00");
    }
    return text.replace(u'.', u',');
}

} // namespace tesmaro
