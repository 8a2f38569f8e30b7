#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tesmaro {

// The value rules of the generic form, apart from its widgets: how values are shown in its
// inputs and how the inputs are read back into a result.

// The date as the backend takes it: year (unpadded), "-", two-digit month, "-", two-digit day.
[[nodiscard]] QString dateParam(const QDate &date);
// A date column's text (yyyy-MM-dd, optionally followed by a time, as the backend sends
// timestamps) as a date, or none when it is not one.
[[nodiscard]] std::optional<QDate> dateFromParam(const QString &text);
// A form date as shown: dd.MM.yyyy with the year unpadded, or "–" when there is none.
[[nodiscard]] QString formDateText(const std::optional<QDate> &date);

// The dates the form's date picker allows.
[[nodiscard]] QDate firstFormDate();  // 1 January 2020
[[nodiscard]] QDate lastFormDate();   // 1 January 2100
// The date the picker opens on: the stored date, or today when none, kept within the allowed
// range (a picker cannot open on a date it does not offer).
[[nodiscard]] QDate pickerStartDate(const std::optional<QDate> &stored, const QDate &today);

// The starting text of a number input: a whole number without decimals (12.0 gives 12), any
// other number in its shortest form with a point (12.5 stays 12.5); empty for none.
[[nodiscard]] QString formNumberText(const std::optional<double> &value);
// A number input read back: trimmed, every "," taken as "."; none when empty or not a decimal
// number (1,5 gives 1.5; 1.234,5 and 1,2,3 and a lone minus give none).
[[nodiscard]] std::optional<double> parseFormNumber(const QString &text);
// A text input read back: trimmed, none when nothing is left.
[[nodiscard]] std::optional<QString> formTextValue(const QString &text);

} // namespace tesmaro
