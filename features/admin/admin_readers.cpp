/*
 * Turns loosely typed JSON values into the rows, numbers, times and texts the console shows, and
 * formats them for display. A caller takes a field with at(), which gives null when there is none,
 * and hands it to a typed reader. The readers take null as an ordinary gap and log other wrong
 * types through wrongType(). The formatters work on the typed result and write a dash for a
 * missing time.
 */
#include "features/admin/admin_readers.h"

#include "l10n/plural.h"
#include "l10n/strings_scope.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace tesmaro {
namespace {

// Only the name of the JSON type is logged, so the content of the value stays out of the log.
void wrongType(const char *wanted, const Json &value) {
    qWarning() << "CONSOLE: expected" << wanted << "but got" << value.type_name();
}

} // namespace

std::vector<Json> AdminReaders::list(const Json &value) {
    std::vector<Json> rows;
    if (value.is_null()) return rows;
    if (!value.is_array()) {
        wrongType("a list", value);
        return rows;
    }
    // An odd element is dropped alone, so the result can be shorter than the list and its indexes
    // need not match.
    for (const Json &row : value) {
        if (row.is_object()) {
            rows.push_back(row);
        } else {
            wrongType("an object", row);
        }
    }
    return rows;
}

qint64 AdminReaders::i(const Json &value) {
    // Integers skip the way through double, which would round values beyond 2^53.
    if (value.is_number_integer()) return value.get<qint64>();
    const double real = d(value);
    // NaN fails both range checks below, so it has to be caught before the conversion.
    if (std::isnan(real)) return 0;
    // Clamped before the conversion, which is undefined outside the range.
    constexpr double kHigh = 9.2e18;
    if (real >= kHigh) return qint64(kHigh);
    if (real <= -kHigh) return -qint64(kHigh);
    return qint64(std::trunc(real));
}

double AdminReaders::d(const Json &value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_null()) wrongType("a number", value);
    return 0;
}

std::optional<QDateTime> AdminReaders::ts(const Json &value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) {
        wrongType("a time", value);
        return std::nullopt;
    }
    const QString stamp = QString::fromStdString(value.get<std::string>());
    QDateTime time = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!time.isValid()) time = QDateTime::fromString(stamp, Qt::ISODate);
    if (!time.isValid()) {
        qWarning() << "CONSOLE: a time that does not parse";
        return std::nullopt;
    }
    return time.toLocalTime();
}

const Json &AdminReaders::at(const Json &row, const char *key) {
    // Static, so the reference stays valid after the call. A found value is a reference into `row`
    // and lives no longer than it.
    static const Json none;
    if (!row.is_object()) return none;
    const auto found = row.find(key);
    return found != row.end() ? *found : none;
}

QString AdminReaders::text(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (!value.is_null()) wrongType("a text", value);
    return {};
}

QString AdminReaders::ago(const S &s, const std::optional<QDateTime> &time, const QDateTime &now) {
    if (!time) return QStringLiteral("–");
    // Whole minutes, cut: 59 reads as "now", 150 as "2 h" and 2880 as two days. A time after `now`
    // gives a negative count and so also reads as "now".
    const qint64 minutes = time->secsTo(now) / 60;
    if (minutes < 60) return s.t(QStringLiteral("tani"), QStringLiteral("now"), QStringLiteral("sada"));
    if (minutes < 24 * 60) return QString::number(minutes / 60) + QStringLiteral(" h");
    return countOf(s, minutes / (24 * 60), {QStringLiteral("ditë"), QStringLiteral("ditë")}, {QStringLiteral("d"), QStringLiteral("d")},
                   {QStringLiteral("dan"), QStringLiteral("dana")});
}

S AdminReaders::interfaceStrings(QWidget *inConsole) {
    StringsScope *scope = StringsScope::nearest(inConsole);
    // If the nearest scope is the console's own, the lookup starts again from its parent widget
    // and so finds the language around the console.
    if (scope != nullptr && scope->objectName() == QLatin1String("adminConsole") && scope->parentWidget() != nullptr) {
        return StringsX::s(scope->parentWidget());
    }
    return StringsX::s(inConsole);
}

QString AdminReaders::date(const std::optional<QDateTime> &time) {
    if (!time) return QStringLiteral("–");
    return time->date().toString(QStringLiteral("dd.MM.yyyy"));
}

QString AdminReaders::clock(const QDateTime &time) { return time.time().toString(QStringLiteral("HH:mm")); }

QString AdminReaders::dollars(double amount, int decimals) {
    if (!std::isfinite(amount)) amount = 0;
    return QLatin1Char('$') + QString::number(amount, 'f', decimals);
}

} // namespace tesmaro
