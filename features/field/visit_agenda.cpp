/*
 * Decides which visits the agenda lists and under which day, and turns the editor's input into
 * times to store, with no state kept between calls. For the list, rows are filtered by status and
 * gathered by the local date of their start. For the editor, typed text becomes a time and a
 * number of hours, localStart joins date and time into an instant, endOf adds the hours and
 * utcText writes the result.
 */
#include "features/field/visit_agenda.h"

#include "l10n/s.h"
#include "shared/form_values.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace tesmaro {
namespace {

QString textAt(const Json &row, const char *key) {
    const auto found = row.find(key);
    return found != row.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

bool VisitAgenda::inTab(const Json &row, int tab) {
    // Closed is what gets tested, so a missing or unknown status counts as upcoming.
    const QString status = textAt(row, "status");
    const bool closed = status == QLatin1String("done") || status == QLatin1String("cancelled");
    switch (tab) {
    case upcoming:
        return !closed;
    case done:
        return closed;
    default:
        return true;
    }
}

std::vector<VisitAgenda::Group> VisitAgenda::groups(const std::vector<Json> &rows, int tab) {
    std::vector<Group> out;
    Group undated;
    for (const Json &row : rows) {
        if (!inTab(row, tab)) continue;
        const std::optional<QDateTime> at = localAt(row, "starts_at");
        if (!at) {
            undated.rows.push_back(row);
            continue;
        }
        const QDate day = at->date();
        // All groups are searched, not just the last, so rows need not come sorted: Monday,
        // Tuesday, Monday gives two groups, of two rows and one.
        auto group = std::find_if(out.begin(), out.end(), [&](const Group &g) { return g.day == day; });
        if (group == out.end()) out.push_back({.day = day, .rows = {row}});
        else group->rows.push_back(row);
    }
    if (!undated.rows.empty()) out.push_back(std::move(undated));
    return out;
}

// Numbered as in QDate, 1 for Monday to 7 for Sunday; the 0 of an invalid date would read as
// Sunday too.
QString VisitAgenda::weekday(const S &s, int dayOfWeek) {
    switch (dayOfWeek) {
    case 1:
        return s.t(QStringLiteral("E hënë"), QStringLiteral("Monday"), QStringLiteral("Ponedeljak"));
    case 2:
        return s.t(QStringLiteral("E martë"), QStringLiteral("Tuesday"), QStringLiteral("Utorak"));
    case 3:
        return s.t(QStringLiteral("E mërkurë"), QStringLiteral("Wednesday"), QStringLiteral("Sreda"));
    case 4:
        return s.t(QStringLiteral("E enjte"), QStringLiteral("Thursday"), QStringLiteral("Četvrtak"));
    case 5:
        return s.t(QStringLiteral("E premte"), QStringLiteral("Friday"), QStringLiteral("Petak"));
    case 6:
        return s.t(QStringLiteral("E shtunë"), QStringLiteral("Saturday"), QStringLiteral("Subota"));
    default:
        return s.t(QStringLiteral("E diel"), QStringLiteral("Sunday"), QStringLiteral("Nedelja"));
    }
}

QString VisitAgenda::header(const S &s, const std::optional<QDate> &day, const QDate &today) {
    if (!day) return QStringLiteral("–");
    QString text;
    if (*day == today) text = s.t(QStringLiteral("Sot"), QStringLiteral("Today"), QStringLiteral("Danas")) + QStringLiteral(" · ");
    else if (*day == today.addDays(1))
        text = s.t(QStringLiteral("Nesër"), QStringLiteral("Tomorrow"), QStringLiteral("Sutra")) + QStringLiteral(" · ");
    text += weekday(s, day->dayOfWeek()) + QStringLiteral(", ") + day->toString(QStringLiteral("dd.MM.yyyy"));
    return text.toUpper();
}

std::optional<QDateTime> VisitAgenda::localAt(const Json &row, const char *key) {
    const QString text = textAt(row, key);
    if (text.isEmpty()) return std::nullopt;
    // Text with a Z or an offset is read as that instant, text without one as local time. The
    // later conversion decides the day: 2026-12-13T23:30:00Z falls on 14 December at UTC+1.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid()) return std::nullopt;
    return at.toLocalTime();
}

QDate VisitAgenda::tomorrow(const QDateTime &nowUtc) {
    // Steps the date, not 24 hours: on a 25-hour day, 00:30 plus 24 hours is 23:30 of the same
    // date.
    return nowUtc.toLocalTime().date().addDays(1);
}

std::optional<QTime> VisitAgenda::parseTime(const QString &text) {
    // The pattern bounds both numbers, so the QTime made from them is valid; 24:00 and 9:5 are
    // refused.
    static const QRegularExpression pattern(QStringLiteral("^([01]?\\d|2[0-3]):([0-5]\\d)$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

std::optional<QDateTime> VisitAgenda::localStart(const QDate &date, const QTime &time) {
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime at(date, time, Qt::LocalTime);
    // A time the clock skips comes back moved: refuse it rather than store another hour.
    if (!at.isValid() || at.date() != date || at.time() != time) return std::nullopt;
    // A time the clock passes twice: take the first (the earlier instant with the same face).
    for (const int back : {3600, 1800, 7200}) {
        // addSecs counts elapsed time, so on an ordinary day the earlier instant shows another
        // time and is passed over. Where the clock goes back an hour, the second 02:30 less 3600
        // seconds shows 02:30 again and is taken.
        const QDateTime earlier = at.addSecs(-back);
        if (earlier.date() == date && earlier.time() == time) return earlier;
    }
    return at;
}

std::optional<double> VisitAgenda::durationHours(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return 2.0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) return 2.0;
        const std::optional<double> parsed = parseFormNumber(text);
        if (!parsed) return std::nullopt;
        // Runs again as a number, so typed hours meet the limits below: a typed 0 is refused, not
        // taken as blank.
        return durationHours(*parsed);
    }
    bool ok = false;
    const double hours = value.toDouble(&ok);
    if (!ok || !std::isfinite(hours) || hours <= 0 || hours > 1000) return std::nullopt;
    return hours;
}

QDateTime VisitAgenda::endOf(const QDateTime &start, double hours) {
    // 1.33 hours are 79.8 minutes, rounded to 80, so 4800 seconds are added.
    return start.addSecs(static_cast<qint64>(std::llround(hours * 60)) * 60);
}

double VisitAgenda::hoursOf(const Json &row) {
    const std::optional<QDateTime> start = localAt(row, "starts_at");
    const std::optional<QDateTime> end = localAt(row, "ends_at");
    if (!start || !end) return 2;
    // The integer division drops leftover seconds: 5430 seconds are 90 minutes, so 1.5 hours.
    return static_cast<double>(start->secsTo(*end) / 60) / 60.0;
}

QString VisitAgenda::addressFor(const QString &typed, const std::optional<Customer> &customer) {
    if (!typed.trimmed().isEmpty()) return typed.trimmed();
    if (!customer) return {};
    QStringList parts;
    // Blank parts are left out, so a customer with only a city gives the city without a comma.
    if (customer->address && !QString::fromStdString(*customer->address).trimmed().isEmpty())
        parts << QString::fromStdString(*customer->address).trimmed();
    if (customer->city && !QString::fromStdString(*customer->city).trimmed().isEmpty())
        parts << QString::fromStdString(*customer->city).trimmed();
    return parts.join(QStringLiteral(", "));
}

QString VisitAgenda::utcText(const QDateTime &at) {
    // Converted first because Qt writes a local time without its offset, which would lose the
    // instant; UTC text ends in Z.
    return at.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace tesmaro
