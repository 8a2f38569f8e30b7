#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tesmaro {

// Texts of numbers on screen, independent of the interface language: a comma before decimals,
// and halves rounded away from zero at the last shown digit, like every amount the client
// computes (value × 10^decimals, rounded, so what is shown matches what is stored).
// Documents format their amounts with their own rules.

// Money: "." between groups of three digits, "," before `decimals` decimals (none when 0),
// " €" after; the minus is U+2212. An exact zero of either sign shows without a sign, while
// an amount that is negative but rounds to zero keeps its minus.
[[nodiscard]] QString euro(double value, int decimals = 2);

// A quantity: whole numbers in plain digits, others with two decimals; no grouping, and the
// ordinary hyphen as minus.
[[nodiscard]] QString qtyText(double value);

// A percentage without the sign: whole numbers in plain digits, others with one decimal.
[[nodiscard]] QString pct(double value);

// A date as day.month.year: day and month with two digits, the year as it is ("07.03.2026").
// The date-time is written in the zone it carries: records convert their timestamps to local
// time once, where they are read, so no conversion happens here. An invalid date gives "".
[[nodiscard]] QString _date(const QDate &date);
[[nodiscard]] QString _date(const QDateTime &dateTime);

} // namespace tesmaro
