#pragma once

#include "engine/json.h"
#include "features/admin/social/social_filter.h"
#include "features/admin/social/social_stand.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <array>
#include <optional>
#include <vector>

namespace tesmaro {

// The rules of the social calendar over its rows as the backend gives them (maps of columns):
// due times, states, filters, grouping by day, names and the texts built from posts. All pure;
// "now" is always given, in microseconds since the epoch (UTC) where instants are compared.
class SocialCalendar {
public:
    static constexpr qint64 kAutoGraceMicros = 10800000000LL; // 3 hours

    // A column's text; empty for null or another type.
    [[nodiscard]] static QString text(const Json &post, const char *key);
    // Only the value true counts.
    [[nodiscard]] static bool flag(const Json &post, const char *key);
    // The column is there and not null.
    [[nodiscard]] static bool present(const Json &post, const char *key);

    // `due_at` to the microsecond, UTC; none when it is missing or does not parse.
    [[nodiscard]] static std::optional<qint64> dueMicros(const Json &post);
    // `due_at` in local time (an invalid time when it does not parse).
    [[nodiscard]] static QDateTime due(const Json &post);
    [[nodiscard]] static qint64 micros(const QDateTime &time) { return time.toMSecsSinceEpoch() * 1000; }

    [[nodiscard]] static QString two(int number);
    [[nodiscard]] static QString clock(const QDateTime &time);
    [[nodiscard]] static QString dayName(QDate day);
    [[nodiscard]] static bool sameDay(const QDateTime &a, const QDateTime &b);
    [[nodiscard]] static QStringList strings(const Json &value);
    [[nodiscard]] static QString kindName(const Json &post);
    // "Facebook" and "Instagram" as the post targets them, joined by " dhe ".
    [[nodiscard]] static QString channels(const Json &post);

    // What the rules read of a post's due time, read once: the instant and its local day.
    struct Facts {
        std::optional<qint64> due;
        QDate day;
    };
    [[nodiscard]] static Facts facts(const Json &post);
    // The facts of every post of a list in time order, local days worked out once per day.
    [[nodiscard]] static std::vector<Facts> facts(const std::vector<Json> &posts);
    // The local day of an instant.
    [[nodiscard]] static QDate localDay(qint64 micros);

    [[nodiscard]] static bool autoOn(const Json &account);
    [[nodiscard]] static SocialStand stand(const Json &post, qint64 nowMicros, bool autoOn);
    [[nodiscard]] static SocialStand stand(const Json &post, const Facts &facts, qint64 nowMicros, bool autoOn);
    [[nodiscard]] static bool admits(SocialFilter filter, const Json &post, SocialStand stand, qint64 nowMicros);
    [[nodiscard]] static bool admits(SocialFilter filter, const Json &post, const Facts &facts, SocialStand stand, qint64 nowMicros,
                                     QDate today);

    // By due instant, then by id as texts.
    [[nodiscard]] static std::vector<Json> sorted(std::vector<Json> posts);
    // The posts a filter admits, by local day: days in the order of their first posts.
    struct Day {
        QDate date;
        std::vector<std::size_t> posts; // indexes into the list
    };
    [[nodiscard]] static std::vector<Day> group(const std::vector<Json> &posts, const std::vector<SocialStand> &stands,
                                                SocialFilter filter, qint64 nowMicros);
    [[nodiscard]] static std::vector<Day> group(const std::vector<Json> &posts, const std::vector<Facts> &facts,
                                                const std::vector<SocialStand> &stands, SocialFilter filter, qint64 nowMicros);
    [[nodiscard]] static std::array<int, 6> counts(const std::vector<Json> &posts, const std::vector<SocialStand> &stands,
                                                   qint64 nowMicros);
    [[nodiscard]] static std::array<int, 6> counts(const std::vector<Json> &posts, const std::vector<Facts> &facts,
                                                   const std::vector<SocialStand> &stands, qint64 nowMicros);

    // The question before automatic posting is switched on.
    [[nodiscard]] static QString autoConfirmBody(const std::vector<Json> &posts, const std::vector<SocialStand> &stands,
                                                 qint64 nowMicros);
    [[nodiscard]] static QString publishConfirmBody(const Json &post, bool retry);

    // What a publish answer tells the operator: the toast's text and whether it is an error.
    struct Report {
        QString text;
        bool error = false;
    };
    [[nodiscard]] static Report publishReport(const Json &answer);

    // The instant of a wall-clock time on a day in a zone: none inside a spring-forward gap; the
    // first of the two in an autumn overlap.
    [[nodiscard]] static std::optional<QDateTime> localInstant(QDate day, QTime time, const QTimeZone &zone);

    // The editor's checks in order, the first failing one as `error`; else the columns to write.
    struct Edit {
        QString error;
        Json columns;
    };
    [[nodiscard]] static Edit checkEdit(QDate day, const QString &time, const QString &instagram, const QString &facebook,
                                        bool toFb, bool toIg, const QTimeZone &zone, const QDateTime &now);
    [[nodiscard]] static QString utcText(const QDateTime &time);
};

} // namespace tesmaro
