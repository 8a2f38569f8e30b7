#pragma once

#include "engine/format_error.h"
#include "data/records/customer.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tesmaro {

class S;

// The rules of the visit agenda apart from its widgets: which visits a tab shows, how they group
// by the user's local day, the day headers, and how the editor's values become a visit's times
// and address. Days are calendar days of the local time zone, so DST days count as one day.
struct VisitAgenda {
    enum Tab { upcoming = 0, done = 1, all = 2 };

    // One day of the list: its local date (none for visits without a valid start, listed last
    // under "–") and its visits in load order.
    struct Group {
        std::optional<QDate> day;
        std::vector<Json> rows;
    };

    [[nodiscard]] static bool inTab(const Json &row, int tab);
    // The visits of the tab grouped by local day, days in the order their first visit came.
    [[nodiscard]] static std::vector<Group> groups(const std::vector<Json> &rows, int tab);
    // The header of a day, in capitals: "TODAY · MONDAY, 14.12.2026"; "–" for none.
    [[nodiscard]] static QString header(const S &s, const std::optional<QDate> &day, const QDate &today);
    [[nodiscard]] static QString weekday(const S &s, int dayOfWeek);

    // A timestamp column as a local time; none when missing or not a time.
    [[nodiscard]] static std::optional<QDateTime> localAt(const Json &row, const char *key);
    // The local date of tomorrow: the next calendar day, whatever the length of today.
    [[nodiscard]] static QDate tomorrow(const QDateTime &nowUtc);

    // "9:05" or "09:05" as a time; none unless it looks like 09:30 with hours up to 23.
    [[nodiscard]] static std::optional<QTime> parseTime(const QString &text);
    // The instant of that local date and time: none when the clock skips it (spring forward);
    // the first of the two when the clock passes it twice (autumn).
    [[nodiscard]] static std::optional<QDateTime> localStart(const QDate &date, const QTime &time);
    // Hours as the editor takes them: blank counts as 2; none unless finite, above 0 and at most 1000.
    [[nodiscard]] static std::optional<double> durationHours(const QVariant &value);
    // The end: the start plus the hours in whole minutes (the nearest).
    [[nodiscard]] static QDateTime endOf(const QDateTime &start, double hours);
    // The editor's starting duration: whole minutes from start to end over 60; 2 without an end.
    [[nodiscard]] static double hoursOf(const Json &row);
    // The typed address, or else the customer's address and city, those set, joined with ", ".
    [[nodiscard]] static QString addressFor(const QString &typed, const std::optional<Customer> &customer);
    // UTC ISO-8601 with milliseconds, as the backend stores timestamps.
    [[nodiscard]] static QString utcText(const QDateTime &at);
};

} // namespace tesmaro
