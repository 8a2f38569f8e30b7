/*
 * Turns post rows, held as JSON, into what the calendar shows: due times, local days, each post's
 * stand, the views and their counts, the texts of dialogs and toasts, and the columns an edit
 * writes. Facts are read from a post first, the stand follows from its status, flags and facts,
 * and `admits` uses both to decide for `group` and `counts`. Posts, facts and stands travel as
 * parallel vectors, so index i must mean the same post in each. The current time is passed in,
 * while local days follow the system's time zone.
 */
#include "features/admin/social/social_calendar.h"

#include <QRegularExpression>

#include <algorithm>

namespace tesmaro {
namespace {

// A string comes out without JSON quotes, null as an empty string, and other values as their JSON
// text, so the number 42 gives "42".
QString valueText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    return QString::fromStdString(value.dump());
}

// A missing key, a stored null and a post that is no object all look alike to callers: each gives
// null. The static value makes it possible to return a reference in those cases; otherwise the
// reference points into `post` and lasts no longer than it does.
const Json &column(const Json &post, const char *key) {
    static const Json none;
    if (!post.is_object()) return none;
    const auto found = post.find(key);
    return found == post.end() ? none : *found;
}

} // namespace

// Stricter than valueText: a number or boolean gives an empty string, not its JSON text.
QString SocialCalendar::text(const Json &post, const char *key) {
    const Json &value = column(post, key);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Only a JSON true counts; a missing column, null or the text "true" is false.
bool SocialCalendar::flag(const Json &post, const char *key) { return column(post, key) == Json(true); }

// An empty string still counts as present.
bool SocialCalendar::present(const Json &post, const char *key) { return !column(post, key).is_null(); }

// Gives microseconds since 1970 in UTC, or nothing when the text does not fit. Text without a zone
// is taken as UTC. For example "1970-01-02T01:00:00+01:00" is 1 day and 3600 s less an offset of
// 3600 s, so 86400 s or 86400000000.
std::optional<qint64> SocialCalendar::dueMicros(const Json &post) {
    // Read by hand, as the backend writes it ("2026-01-15T11:00:00.123456+00:00"): the list
    // reads every post's time for every view.
    const Json &value = column(post, "due_at");
    if (!value.is_string()) return std::nullopt;
    const std::string &t = value.get_ref<const std::string &>();
    // Checks the bounds before reading, so a short text fails instead of being read past its end.
    // Signs and spaces are refused. On failure `out` may hold part of the number, so callers must
    // give up then.
    const auto digits = [&t](std::size_t at, std::size_t count, int &out) {
        if (at + count > t.size()) return false;
        out = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The order matters: the length test stands before the fixed positions are indexed. The 19
    // characters are those of "2026-01-15T11:00:00".
    if (!digits(0, 4, year) || t.size() < 19 || t[4] != '-' || !digits(5, 2, month) || t[7] != '-' || !digits(8, 2, day) ||
        (t[10] != 'T' && t[10] != ' ') || !digits(11, 2, hour) || t[13] != ':' || !digits(14, 2, minute) || t[16] != ':' ||
        !digits(17, 2, second)) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // A leap second written as 60 is let through; the sum below carries it into the next minute.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::size_t at = 19;
    qint64 fraction = 0;
    if (at < t.size() && t[at] == '.') {
        ++at;
        int places = 0;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
            // Places after the sixth are passed over, not rounded: ".1234567" gives 123456.
            if (places < 6) {
                fraction = fraction * 10 + (t[at] - '0');
                ++places;
            }
            ++at;
        }
        if (places == 0) return std::nullopt;
        // Short fractions are filled up to microseconds: ".5" becomes 500000.
        for (; places < 6; ++places) fraction *= 10;
    }
    int offset = 0;
    if (at < t.size()) {
        if (t[at] == 'Z' && at + 1 == t.size()) {
            at = t.size();
        } else if (t[at] == '+' || t[at] == '-') {
            const int sign = t[at] == '-' ? -1 : 1;
            int hours = 0, minutes = 0;
            if (!digits(at + 1, 2, hours)) return std::nullopt;
            std::size_t rest = at + 3;
            if (rest < t.size() && t[rest] == ':') ++rest;
            if (rest < t.size() && !digits(rest, 2, minutes)) return std::nullopt;
            if (rest < t.size() && rest + 2 != t.size()) return std::nullopt;
            // The sign covers hours and minutes together: "-03:30" gives -(10800 + 1800) = -12600.
            // The offset is subtracted further down, because local time is UTC plus offset.
            offset = sign * (hours * 3600 + minutes * 60);
        } else {
            return std::nullopt;
        }
    }
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    const qint64 seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset;
    return seconds * 1000000 + fraction;
}

// A post without a readable due time gives an invalid QDateTime, whose date dayName shows as a
// dash.
QDateTime SocialCalendar::due(const Json &post) {
    const std::optional<qint64> at = dueMicros(post);
    if (!at) return {};
    // Rounds down on both sides of 1970. Plain division would round negative values towards zero:
    // -1500 µs must become -2 ms, and (1500 + 999) / 1000 = 2 gives that.
    const qint64 ms = *at >= 0 ? *at / 1000 : -((-*at + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toLocalTime();
}

QString SocialCalendar::two(int number) { return QString::number(number).rightJustified(2, QLatin1Char('0')); }

QString SocialCalendar::clock(const QDateTime &time) {
    const QTime t = time.time();
    return two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

// The Albanian names are spelled out here, so the result does not depend on the system's language.
// Qt counts weekdays from Monday = 1, hence the minus one: 2026-01-15, a Thursday, gives "E enjte,
// 15 janar".
QString SocialCalendar::dayName(QDate day) {
    static const QStringList weekdays{QStringLiteral("E hënë"),  QStringLiteral("E martë"),  QStringLiteral("E mërkurë"),
                                      QStringLiteral("E enjte"), QStringLiteral("E premte"), QStringLiteral("E shtunë"),
                                      QStringLiteral("E diel")};
    static const QStringList months{QStringLiteral("janar"),   QStringLiteral("shkurt"),  QStringLiteral("mars"),
                                    QStringLiteral("prill"),   QStringLiteral("maj"),     QStringLiteral("qershor"),
                                    QStringLiteral("korrik"),  QStringLiteral("gusht"),   QStringLiteral("shtator"),
                                    QStringLiteral("tetor"),   QStringLiteral("nëntor"),  QStringLiteral("dhjetor")};
    if (!day.isValid()) return QStringLiteral("–");
    return weekdays.value(day.dayOfWeek() - 1) + QStringLiteral(", ") + QString::number(day.day()) + QLatin1Char(' ') +
           months.value(day.month() - 1);
}

// Two invalid times are not the same day, although their dates would compare equal.
bool SocialCalendar::sameDay(const QDateTime &a, const QDateTime &b) {
    return a.isValid() && b.isValid() && a.toLocalTime().date() == b.toLocalTime().date();
}

// Keeps one entry for each array item, null items included as empty strings, so that the size can
// serve as a count of media.
QStringList SocialCalendar::strings(const Json &value) {
    QStringList out;
    if (!value.is_array()) return out;
    for (const Json &item : value) out << valueText(item);
    return out;
}

// An unknown or missing kind falls through to "Foto". A carousel shows its media count in every
// case, a story only from two on.
QString SocialCalendar::kindName(const Json &post) {
    const QString kind = text(post, "kind");
    const qsizetype n = strings(column(post, "media")).size();
    if (kind == QLatin1String("carousel")) return QStringLiteral("Carousel · ") + QString::number(n);
    if (kind == QLatin1String("reel")) return QStringLiteral("Reel");
    if (kind == QLatin1String("story")) return n <= 1 ? QStringLiteral("Story") : QStringLiteral("Story · ") + QString::number(n);
    return QStringLiteral("Foto");
}

QString SocialCalendar::channels(const Json &post) {
    QStringList names;
    if (flag(post, "to_fb")) names << QStringLiteral("Facebook");
    if (flag(post, "to_ig")) names << QStringLiteral("Instagram");
    return names.join(QStringLiteral(" dhe "));
}

bool SocialCalendar::autoOn(const Json &account) { return flag(account, "auto_publish"); }

// Without a due time the day stays invalid; `group` uses that invalid date as a day of its own.
SocialCalendar::Facts SocialCalendar::facts(const Json &post) {
    Facts facts;
    facts.due = dueMicros(post);
    if (facts.due) facts.day = localDay(*facts.due);
    return facts;
}

// Gives the same result as reading the posts one by one, but remembers the last day's bounds, so a
// run of posts on one day needs a single time zone lookup. The order of posts affects only the
// speed.
std::vector<SocialCalendar::Facts> SocialCalendar::facts(const std::vector<Json> &posts) {
    std::vector<Facts> out;
    out.reserve(posts.size());
    // The local day found last and where it begins and ends, in microseconds.
    QDate day;
    qint64 from = 0;
    qint64 to = 0;
    for (const Json &post : posts) {
        Facts read;
        read.due = dueMicros(post);
        if (read.due) {
            if (!day.isValid() || *read.due < from || *read.due >= to) {
                day = localDay(*read.due);
                from = QDateTime(day, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
                // The end is taken from the next day's midnight, not by adding 24 hours, since a
                // day with a clock change can last 23 or 25.
                to = QDateTime(day.addDays(1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
                // A day that begins inside a clock change: ask each time.
                if (!(from <= *read.due && *read.due < to)) {
                    // With both bounds at 0 the test above is true for any time, so the next post
                    // looks up its day anew. The day just found still holds for this post.
                    from = 0;
                    to = 0;
                }
            }
            read.day = day;
        }
        out.push_back(read);
    }
    return out;
}

// Rounds down as `due` does, so a moment just before midnight is not moved into the next day, even
// before 1970.
QDate SocialCalendar::localDay(qint64 micros) {
    const qint64 ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}

// Leaves the day unread, which is enough because the stand depends on the due time alone.
SocialStand SocialCalendar::stand(const Json &post, qint64 nowMicros, bool autoOn) {
    Facts read;
    read.due = dueMicros(post);
    return stand(post, read, nowMicros, autoOn);
}

// The order sets the precedence: a stored outcome wins over the manual flag, and the flag wins
// over the clock. Any other status, or none, is judged by the flag and the time.
SocialStand SocialCalendar::stand(const Json &post, const Facts &facts, qint64 nowMicros, bool autoOn) {
    const Json &value = column(post, "status");
    // Has to live as long as `status`, which refers to it when the column holds no text.
    const std::string none;
    const std::string &status = value.is_string() ? value.get_ref<const std::string &>() : none;
    if (status == "publishing") return SocialStand::publishing;
    if (status == "published") return SocialStand::published;
    if (status == "failed") return SocialStand::failed;
    if (status == "skipped") return SocialStand::skipped;
    if (flag(post, "manual")) return SocialStand::manual;
    if (!facts.due) return SocialStand::late;
    // Positive once the time has passed. A future post is planned whether or not automatic posting
    // is on. A past one stays planned only within the grace and with posting on; with it off, the
    // post is late from the due moment itself, d = 0.
    const qint64 d = nowMicros - *facts.due;
    if (d > kAutoGraceMicros) return SocialStand::late;
    if (d < 0 || autoOn) return SocialStand::planned;
    return SocialStand::late;
}

bool SocialCalendar::admits(SocialFilter filter, const Json &post, SocialStand stand, qint64 nowMicros) {
    return admits(filter, post, facts(post), stand, nowMicros, localDay(nowMicros));
}

// The caller passes today's date so that it is worked out once for a whole list. It must be the
// local day of `nowMicros`, or the views would disagree with each other.
bool SocialCalendar::admits(SocialFilter filter, const Json &post, const Facts &facts, SocialStand stand, qint64 nowMicros, QDate todayDate) {
    const bool today = facts.due && facts.day == todayDate;
    switch (filter) {
    case SocialFilter::upcoming: {
        if (today) return true;
        // Posts that still need an eye stay in this view however old they are; posts of today were
        // already admitted above, even those published.
        if (stand == SocialStand::failed || stand == SocialStand::late || stand == SocialStand::publishing) return true;
        return facts.due && *facts.due > nowMicros;
    }
    case SocialFilter::today: return today;
    // A post with `caption_li` belongs here until `li_done_at` is set, whatever its stand, so a
    // published post can be in this view too.
    case SocialFilter::manual: return stand == SocialStand::manual || (present(post, "caption_li") && !present(post, "li_done_at"));
    case SocialFilter::attention: return stand == SocialStand::failed || stand == SocialStand::late;
    case SocialFilter::published: return stand == SocialStand::published;
    case SocialFilter::all: return true;
    }
    return false;
}

// Sorts small pairs of time and index rather than the JSON rows, then moves each row once. A post
// without a due time sorts as 0, the start of 1970. Ids break ties as text, so "10" comes before
// "9".
std::vector<Json> SocialCalendar::sorted(std::vector<Json> posts) {
    std::vector<std::pair<qint64, std::size_t>> keys;
    keys.reserve(posts.size());
    for (std::size_t i = 0; i < posts.size(); ++i) keys.emplace_back(dueMicros(posts[i]).value_or(0), i);
    std::vector<QString> ids;
    ids.reserve(posts.size());
    for (const Json &post : posts) ids.push_back(valueText(column(post, "id")));
    std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first) return a.first < b.first;
        return QString::compare(ids[a.second], ids[b.second], Qt::CaseSensitive) < 0;
    });
    std::vector<Json> out;
    out.reserve(posts.size());
    // Moving empties the source rows, so times and ids had to be copied out beforehand. Each index
    // occurs once, so no row is moved twice.
    for (const auto &key : keys) out.push_back(std::move(posts[key.second]));
    return out;
}

std::vector<SocialCalendar::Day> SocialCalendar::group(const std::vector<Json> &posts, const std::vector<SocialStand> &stands,
                                                       SocialFilter filter, qint64 nowMicros) {
    return group(posts, facts(posts), stands, filter, nowMicros);
}

// Each day holds indices into `posts`, not copies, so they are valid only for that same vector in
// the same order. Days stand in the order in which their first admitted post comes, so sorted
// posts give sorted days. Posts without a due time share one group with an invalid date.
std::vector<SocialCalendar::Day> SocialCalendar::group(const std::vector<Json> &posts, const std::vector<Facts> &facts,
                                                       const std::vector<SocialStand> &stands, SocialFilter filter, qint64 nowMicros) {
    const QDate today = localDay(nowMicros);
    std::vector<Day> days;
    for (std::size_t i = 0; i < posts.size(); ++i) {
        const Facts &read = facts[i];
        if (!admits(filter, posts[i], read, stands[i], nowMicros, today)) continue;
        // Posts come in time order, so a day's posts mostly follow each other.
        auto found = !days.empty() && days.back().date == read.day ? days.end() - 1
                                                                    : std::find_if(days.begin(), days.end(), [&](const Day &day) { return day.date == read.day; });
        if (found == days.end()) {
            days.push_back({read.day, {}});
            // Taken anew because push_back may move the vector's storage and leave the old
            // iterator invalid.
            found = days.end() - 1;
        }
        found->posts.push_back(i);
    }
    return days;
}

std::array<int, 6> SocialCalendar::counts(const std::vector<Json> &posts, const std::vector<SocialStand> &stands, qint64 nowMicros) {
    return counts(posts, facts(posts), stands, nowMicros);
}

// Slot f belongs to kSocialFilters[f]. A post is counted in every view that admits it, so the
// numbers overlap and do not add up to the number of posts.
std::array<int, 6> SocialCalendar::counts(const std::vector<Json> &posts, const std::vector<Facts> &facts,
                                          const std::vector<SocialStand> &stands, qint64 nowMicros) {
    const QDate today = localDay(nowMicros);
    std::array<int, 6> counts{};
    for (std::size_t i = 0; i < posts.size(); ++i) {
        for (std::size_t f = 0; f < kSocialFilters.size(); ++f) {
            if (admits(kSocialFilters[f], posts[i], facts[i], stands[i], nowMicros, today)) ++counts[f];
        }
    }
    return counts;
}

// Expects posts in time order, since the first match is announced as the next to go out.
QString SocialCalendar::autoConfirmBody(const std::vector<Json> &posts, const std::vector<SocialStand> &stands, qint64 nowMicros) {
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < posts.size(); ++i) {
        const std::optional<qint64> at = dueMicros(posts[i]);
        // The stand alone is not enough: a post just past its time is also planned while automatic
        // posting is on.
        if (stands[i] == SocialStand::planned && at && *at > nowMicros) waiting.push_back(i);
    }
    if (waiting.empty()) return QStringLiteral("Nuk ka postime në pritje.");
    const Json &first = posts[waiting.front()];
    const QDateTime at = due(first);
    return QString::number(waiting.size()) + QStringLiteral(" postime dalin vetë në Facebook dhe Instagram, secili në orën e vet.") +
           QStringLiteral("\n\n") + QStringLiteral("I pari: ") + dayName(at.date()) + QStringLiteral(" në ") + clock(at) +
           QLatin1Char('\n') + text(first, "title") + QStringLiteral("\n\n") +
           QStringLiteral("Story-t me sondazh ose link dhe LinkedIn-i mbeten me dorë.");
}

QString SocialCalendar::publishConfirmBody(const Json &post, bool retry) {
    if (retry) {
        return QStringLiteral("Përsëritet vetëm kanali që dështoi. Kontrolloni më parë profilin, që postimi të mos dalë dy herë.") +
               QStringLiteral("\n\n") + text(post, "title");
    }
    return QStringLiteral("Del menjëherë në ") + channels(post) + QStringLiteral(", pa pritur orën e planit.") + QStringLiteral("\n\n") +
           text(post, "title");
}

// Checks the answer's shape first, then `ok`, then the first post's status; further entries are
// not read. The flag in the result is true for failures and false for success or waiting.
SocialCalendar::Report SocialCalendar::publishReport(const Json &answer) {
    const Json &posts = column(answer, "posts");
    // A missing list is accepted, because `column` gives null for it. A list of the wrong shape is
    // reported even when `ok` is true.
    const bool listed = posts.is_null() || (posts.is_array() && std::all_of(posts.begin(), posts.end(), [](const Json &entry) {
                                                return entry.is_object();
                                            }));
    if (!listed) return {QStringLiteral("Nuk u postua (the answer's posts are not post rows)"), true};
    if (column(answer, "ok") != Json(true)) return {valueText(column(answer, "error")), true};
    // An empty or missing list with `ok` true means no post was handled, and ends in the "try
    // again shortly" text below, which is not marked as a failure.
    if (posts.is_array() && !posts.empty()) {
        const Json &entry = posts.front();
        const QString status = text(entry, "status");
        if (status == QLatin1String("published")) return {QStringLiteral("U postua."), false};
        if (status == QLatin1String("publishing")) return {QStringLiteral("Video po përpunohet te Meta. Del për pak minuta."), false};
        QStringList errors;
        if (present(entry, "fb_error")) errors << QStringLiteral("Facebook: ") + valueText(column(entry, "fb_error"));
        if (present(entry, "ig_error")) errors << QStringLiteral("Instagram: ") + valueText(column(entry, "ig_error"));
        // Without a channel's error the toast still says that it did not go out.
        if (errors.isEmpty()) errors << SocialStandLook::of(SocialStand::failed).label;
        return {errors.join(QStringLiteral(" · ")), true};
    }
    return {QStringLiteral("Ky postim është duke u punuar. Provoni pas pak."), false};
}

// Finds the moment at which clocks in the zone show this day and time. If they go from +1 to +2 at
// 02:00, then 02:30 tried with +1 shows 03:30 and with +2 shows 01:30, so nothing is returned.
std::optional<QDateTime> SocialCalendar::localInstant(QDate day, QTime time, const QTimeZone &zone) {
    if (!day.isValid() || !time.isValid() || !zone.isValid()) return std::nullopt;
    const QDateTime wall(day, time, Qt::UTC);
    std::optional<QDateTime> first;
    // The wall time is treated as UTC only to look up offsets; a day either side catches those
    // before and after a clock change.
    for (const qint64 probe : {-86400LL, 0LL, 86400LL}) {
        const int offset = zone.offsetFromUtc(wall.addSecs(probe));
        const QDateTime instant = wall.addSecs(-offset);
        const QDateTime back = instant.toTimeZone(zone);
        if (back.date() != day || back.time() != time) continue;
        // When clocks go back, 02:30 happens twice and both candidates pass the check; the earlier
        // one is taken.
        if (!first || instant < *first) first = instant;
    }
    return first;
}

// Ends in "Z" with three decimal places, a form that dueMicros reads back.
QString SocialCalendar::utcText(const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// Stops at the first problem and returns its text with no columns; an empty text means the columns
// can be written. Captions are trimmed only on the way out, so the length limit applies to the
// text as typed.
SocialCalendar::Edit SocialCalendar::checkEdit(QDate day, const QString &time, const QString &instagram, const QString &facebook,
                                               bool toFb, bool toIg, const QTimeZone &zone, const QDateTime &now) {
    // Accepts "7:30" and "07.30" but not "7:5". It lets hours up to 99 through, so the ranges are
    // checked separately.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2})[:.]([0-9]{2})$"));
    const QString timeError = QStringLiteral("Ora shkruhet si 07:30.");
    const QRegularExpressionMatch match = pattern.match(time.trimmed());
    const int hour = match.hasMatch() ? match.captured(1).toInt() : -1;
    const int minute = match.hasMatch() ? match.captured(2).toInt() : -1;
    if (!match.hasMatch() || hour > 23 || minute > 59) return {timeError, {}};
    if (instagram.size() > 2200) return {QStringLiteral("Instagram pranon deri në 2200 shkronja."), {}};
    if (!toFb && !toIg) return {QStringLiteral("Zgjidhni të paktën një kanal."), {}};
    // A time the clocks skip in spring does not exist on that day.
    const std::optional<QDateTime> instant = localInstant(day, QTime(hour, minute), zone);
    if (!instant) return {timeError, {}};
    return {QString(),
            Json{{"due_at", utcText(*instant).toStdString()},
                 {"caption_ig", instagram.trimmed().toStdString()},
                 {"caption_fb", facebook.trimmed().toStdString()},
                 {"to_fb", toFb},
                 {"to_ig", toIg},
                 {"edited_at", utcText(now).toStdString()}}};
}

} // namespace tesmaro
