#include "core/formatting.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

constexpr int kMaxDecimals = 12;
const QString kMinusSign = QStringLiteral("\u2212");
const QString kEuroSuffix = QStringLiteral(" \u20AC");

struct Fixed {
    QString whole;
    QString fraction;
};

// The magnitude with `decimals` decimals, rounded half away from zero at the last digit.
Fixed fixed(double magnitude, int decimals) {
    const double scaled = std::round(magnitude * std::pow(10.0, decimals));
    QString digits;
    if (scaled < 9007199254740992.0) { // 2^53: every whole number below is exact
        digits = QString::number(static_cast<qint64>(scaled));
    } else {
        // Beyond 2^53 a double holds no fraction worth rounding; print it as it is.
        const QString text = QString::number(magnitude, 'f', decimals);
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        return dot < 0 ? Fixed{text, {}} : Fixed{text.left(dot), text.mid(dot + 1)};
    }
    if (digits.size() <= decimals) {
        digits = QString(decimals + 1 - digits.size(), QLatin1Char('0')) + digits;
    }
    return Fixed{digits.left(digits.size() - decimals), digits.right(decimals)};
}

QString grouped(const QString &whole) {
    QString out;
    const qsizetype n = whole.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) {
            out += QLatin1Char('.');
        }
        out += whole.at(i);
    }
    return out;
}

// qtyText and pct: whole numbers plain, others with `decimals` decimals and a comma.
QString plainNumber(double value, int decimals) {
    if (!std::isfinite(value)) {
        return QString::number(value);
    }
    if (value == std::round(value)) {
        const Fixed whole = fixed(std::abs(value), 0);
        return (value < 0 ? QStringLiteral("-") : QString()) + whole.whole;
    }
    const Fixed f = fixed(std::abs(value), decimals);
    return (value < 0 ? QStringLiteral("-") : QString()) + f.whole + QLatin1Char(',') + f.fraction;
}

} // namespace

QString euro(double value, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (!std::isfinite(value)) {
        return QString::number(value) + kEuroSuffix;
    }
    if (value == 0.0) {
        value = 0.0; // minus zero shows as zero
    }
    const Fixed f = fixed(std::abs(value), decimals);
    QString text = value < 0 ? kMinusSign : QString();
    text += grouped(f.whole);
    if (decimals > 0) {
        text += QLatin1Char(',') + f.fraction;
    }
    return text + kEuroSuffix;
}

QString qtyText(double value) { return plainNumber(value, 2); }

QString pct(double value) { return plainNumber(value, 1); }

QString _date(const QDate &date) {
    if (!date.isValid()) return {};
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QString _date(const QDateTime &dateTime) { return dateTime.isValid() ? _date(dateTime.date()) : QString(); }

} // namespace tesmaro
