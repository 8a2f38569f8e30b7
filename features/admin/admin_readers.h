#pragma once

#include "engine/json.h"
#include "l10n/s.h"

#include <QDateTime>
#include <QString>

class QWidget;

#include <optional>
#include <vector>

namespace tesmaro {

// The console's readers and formatters. A reader never throws: a value of the wrong type reads
// as 0, empty or none and is logged, so that one odd row cannot take the console down.
class AdminReaders {
public:
    // The JSON objects of a list; null or missing: empty; anything else that is no list: empty.
    [[nodiscard]] static std::vector<Json> list(const Json &value);
    // A whole number, cut toward zero and clamped to the 64-bit range.
    [[nodiscard]] static qint64 i(const Json &value);
    [[nodiscard]] static double d(const Json &value);
    // An ISO-8601 text in local time; none for null, another type or a text that does not parse.
    [[nodiscard]] static std::optional<QDateTime> ts(const Json &value);
    // The value of `key` of an object; null when the key is missing or `row` is no object.
    [[nodiscard]] static const Json &at(const Json &row, const char *key);
    [[nodiscard]] static QString text(const Json &value);

    // "tani", "3 h", "2 ditë": the units in the language of `s`, one day in the singular.
    [[nodiscard]] static QString ago(const S &s, const std::optional<QDateTime> &time, const QDateTime &now);
    // The interface's strings for a widget of the console. The console holds its own texts in
    // Albanian; its relative times, its sign-out tooltip and its generic error follow the
    // interface's language, the S of the scope around the console.
    [[nodiscard]] static S interfaceStrings(QWidget *inConsole);
    [[nodiscard]] static QString date(const std::optional<QDateTime> &time);
    [[nodiscard]] static QString clock(const QDateTime &time);
    // "$" and the amount with a point and `decimals` decimals.
    [[nodiscard]] static QString dollars(double amount, int decimals);
};

} // namespace tesmaro
