/*
 * Converts between the form's typed text and its values in both directions, without touching a
 * widget. Numbers go out through formNumberText and come back through parseFormNumber, whose
 * grammar check accepts everything the former writes. Input that cannot be read gives none rather
 * than an exception.
 */
#include "shared/form_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tesmaro {
namespace {

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Optional sign, digits with at most one point (".5" and "5." count), an optional exponent;
// nothing else. The exponent lets a number written by formNumberText read back.
bool isDecimal(QStringView s) {
    // The index only moves forward, each part taking what it can, so leftovers fail the last test:
    // "1.2.3" stops at the second point.
    qsizetype i = 0;
    const auto n = s.size();
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        ++i;
    }
    int mantissaDigits = 0;
    while (i < n && isDigit(s[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && isDigit(s[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    // Digits on either side of the point count together, which refuses ".", "-" and "e5".
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'-' || s[i] == u'+')) {
            ++i;
        }
        int exponentDigits = 0;
        while (i < n && isDigit(s[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0) {
            return false;
        }
    }
    return i == n;
}

} // namespace

QString dateParam(const QDate &date) {
    return QString::number(date.year()) + u'-' + twoDigits(date.month()) + u'-' + twoDigits(date.day());
}

std::optional<QDate> dateFromParam(const QString &text) {
    // Cuts off a time part: "2024-03-05T10:00:00" leaves "2024-03-05".
    const QString day = text.trimmed().left(10);
    // The length test comes first because the two index reads need it.
    if (day.size() != 10 || day[4] != u'-' || day[7] != u'-') {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

QString formDateText(const std::optional<QDate> &date) {
    if (!date || !date->isValid()) {
        return QStringLiteral("–");
    }
    return twoDigits(date->day()) + u'.' + twoDigits(date->month()) + u'.' + QString::number(date->year());
}

QDate firstFormDate() { return QDate(2020, 1, 1); }
QDate lastFormDate() { return QDate(2100, 1, 1); }

QDate pickerStartDate(const std::optional<QDate> &stored, const QDate &today) {
    const QDate wanted = stored && stored->isValid() ? *stored : today;
    // A stored 4 May 2019 opens on 1 January 2020; today is clamped the same way.
    return std::clamp(wanted, firstFormDate(), lastFormDate());
}

QString formNumberText(const std::optional<double> &value) {
    if (!value || !std::isfinite(*value)) {
        return {};
    }
    const double v = *value == 0 ? 0.0 : *value;  // no "-0"
    std::array<char, 64> buffer{};
    // From 1e15 on, the shortest form takes over and may carry an exponent, as in "1e+20"; the
    // limit also keeps the fixed form well inside the buffer.
    const bool whole = std::trunc(v) == v && std::abs(v) < 1e15;
    const auto written = whole ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                               std::chars_format::fixed, 0)
                               : std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    return QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
}

std::optional<double> parseFormNumber(const QString &text) {
    QString s = text.trimmed();
    s.replace(u',', u'.');
    if (s.isEmpty() || !isDecimal(s)) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = s.toDouble(&ok);
    // The grammar has no size limit: "1e999" passes it but overflows here and gives none.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<QString> formTextValue(const QString &text) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

} // namespace tesmaro
