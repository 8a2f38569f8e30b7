/*
 * Checks the helpers that turn backend JSON into what the admin console shows: numbers, lists,
 * times, ages, stamps, device labels, initials, colours and the painted bar plot. Most tests walk
 * a table of named cases through one helper and print the case name on a failure. Ages and stamps
 * are measured against a now that is passed in, so the result does not hang on the clock. The plot
 * is painted into an image and probed at pixels worked out from its size.
 */
#include "features/admin/admin_avatar.h"
#include "features/admin/admin_bars.h"
#include "features/admin/admin_opens.h"
#include "features/admin/admin_overview.h"
#include "features/admin/admin_readers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTimeZone>

namespace tesmaro::test {
namespace {

struct IntCase {
    const char *name;
    Json value;
    qint64 expected;
};

// A bad number must give a value, not an exception. 1e20 lies outside qint64, so it has to be
// clamped before the cast, which would otherwise be undefined; 9.2e18 is just inside the limit of
// about 9.223e18.
TEST(AdminReadersTest, WholeNumbersNeverThrowAndClamp) {
    const IntCase cases[] = {
        {"null", Json(), 0},
        {"whole", Json(42), 42},
        {"cut toward zero", Json(2.9), 2},
        {"negative cut toward zero", Json(-2.9), -2},
        {"text where a number belongs", Json("12"), 0},
        {"object", Json::object(), 0},
        {"huge", Json(1e20), qint64(9.2e18)},
        {"huge negative", Json(-1e20), -qint64(9.2e18)},
    };
    for (const IntCase &c : cases) EXPECT_EQ(AdminReaders::i(c.value), c.expected) << c.name;
    EXPECT_EQ(AdminReaders::d(Json("x")), 0.0);
    EXPECT_EQ(AdminReaders::d(Json(12.5)), 12.5);
}

// Entries that are not objects are dropped, but an empty object counts, hence 2 of the 4. A key
// asked of a number gives null instead of throwing.
TEST(AdminReadersTest, ListsKeepOnlyObjects) {
    EXPECT_TRUE(AdminReaders::list(Json()).empty());
    EXPECT_TRUE(AdminReaders::list(Json("rows")).empty());
    EXPECT_EQ(AdminReaders::list(Json::array({Json::object(), 3, "x", Json{{"a", 1}}})).size(), 2u);
    EXPECT_EQ(AdminReaders::at(Json(3), "a"), Json());
}

TEST(AdminReadersTest, TimesThatDoNotParseAreNone) {
    EXPECT_FALSE(AdminReaders::ts(Json()).has_value());
    EXPECT_FALSE(AdminReaders::ts(Json(5)).has_value());
    EXPECT_FALSE(AdminReaders::ts(Json("yesterday")).has_value());
    EXPECT_TRUE(AdminReaders::ts(Json("2026-03-05T09:05:00.000Z")).has_value());
}

struct AgoCase {
    const char *name;
    // Negative means later than now.
    qint64 secondsBefore;
    Lang lang;
    const char *expected;
};

// Ages are cut to whole hours below a day and to whole days after it, so 23 h 59 stays 23 h. Under
// an hour, or in the future, the answer is the word for now. Serbian takes the singular again at
// 21.
TEST(AdminReadersTest, AgesInNowHoursAndDays) {
    const QDateTime now(QDate(2026, 6, 10), QTime(12, 0), Qt::UTC);
    const AgoCase cases[] = {
        {"59 minutes", 59 * 60, Lang::sq, "tani"},
        {"60 minutes", 60 * 60, Lang::sq, "1 h"},
        {"23 h 59", 23 * 3600 + 59 * 60, Lang::sq, "23 h"},
        {"24 hours", 24 * 3600, Lang::sq, "1 ditë"},
        {"later than now", -3600, Lang::sq, "tani"},
        {"3 days in English", 3 * 86400, Lang::en, "3 d"},
        {"3 days in Serbian", 3 * 86400, Lang::sr, "3 dana"},
        {"a day in Serbian", 86400, Lang::sr, "1 dan"},
        {"21 days in Serbian", 21 * 86400, Lang::sr, "21 dan"},
        {"an hour in English", 3600, Lang::en, "1 h"},
    };
    for (const AgoCase &c : cases) {
        EXPECT_EQ(AdminReaders::ago(S(c.lang), now.addSecs(-c.secondsBefore), now), QString::fromUtf8(c.expected)) << c.name;
    }
    EXPECT_EQ(AdminReaders::ago(S(Lang::sq), std::nullopt, now), QStringLiteral("–"));
    EXPECT_EQ(AdminReaders::date(QDateTime(QDate(2026, 3, 5), QTime(1, 0))), QStringLiteral("05.03.2026"));
    EXPECT_EQ(AdminReaders::date(std::nullopt), QStringLiteral("–"));
    EXPECT_EQ(AdminReaders::clock(QDateTime(QDate(2026, 3, 5), QTime(9, 5))), QStringLiteral("09:05"));
    EXPECT_EQ(AdminReaders::dollars(12.5, 2), QStringLiteral("$12.50"));
    EXPECT_EQ(AdminReaders::dollars(0.1234, 3), QStringLiteral("$0.123"));
}

struct StampCase {
    const char *name;
    QDateTime time;
    QDateTime now;
    const char *expected;
};

// The day word comes from calendar dates, not elapsed hours. 00:10 on 25 October is 25 h + 23 h 20
// min = 48 h 20 min before 23:30 on the 26th and is still yesterday; 23:50 on the 24th is only 25
// h 40 min before 00:30 on the 26th and is not.
TEST(AdminOpensTest, StampsTodayYesterdayAndEarlierAcrossClockChanges) {
    // A fixed zone keeps the clock changes in the cases whatever zone the machine runs in.
    const QTimeZone zone("Europe/Tirane");
    const auto at = [&](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), zone); };
    const StampCase cases[] = {
        {"today just after midnight", at(2026, 6, 10, 0, 5), at(2026, 6, 10, 12, 0), "sot 00:05"},
        {"yesterday late", at(2026, 6, 9, 23, 59), at(2026, 6, 10, 12, 0), "dje 23:59"},
        {"days back", at(2026, 3, 3, 14, 5), at(2026, 6, 10, 12, 0), "03.03.26 14:05"},
        // The spring day has 23 hours: 24 hours before 00:30 is two calendar days back.
        {"yesterday over the spring change", at(2026, 3, 29, 0, 10), at(2026, 3, 30, 0, 30), "dje 00:10"},
        // The autumn day has 25 hours.
        {"yesterday over the autumn change", at(2026, 10, 25, 0, 10), at(2026, 10, 26, 23, 30), "dje 00:10"},
        {"two days back over the autumn change", at(2026, 10, 24, 23, 50), at(2026, 10, 26, 0, 30), "24.10.26 23:50"},
    };
    for (const StampCase &c : cases) EXPECT_EQ(AdminOpens::stamp(c.time, c.now), QString::fromUtf8(c.expected)) << c.name;
    EXPECT_EQ(AdminOpens::stamp(std::nullopt, at(2026, 6, 10, 12, 0)), QStringLiteral("–"));
}

struct DeviceCase {
    const char *name;
    const char *platform;
    const char *agent;
    const char *expected;
};

// The narrower name has to win: an Edge agent also holds Chrome and Safari, a Chrome agent also
// holds Safari, and an iPhone agent also holds Mac OS X.
TEST(AdminOpensTest, DeviceLabels) {
    const DeviceCase cases[] = {
        {"desktop Chrome", "web", "Mozilla/5.0 (Windows NT 10.0) AppleWebKit Chrome/120 Safari/537", "Web · Windows · Chrome"},
        {"desktop Edge", "web", "Mozilla/5.0 (Windows NT 10.0) Chrome/120 Safari/537 Edg/120", "Web · Windows · Edge"},
        {"iPhone browser", "web", "Mozilla/5.0 (iPhone; CPU iPhone OS like Mac OS X) Safari/604", "Web · iPhone · Safari"},
        {"desktop app on a Mac", "macOS", "Tesmaro/1.0 (Mac OS X)", "App Mac · Mac · App"},
        {"desktop app on Linux", "Linux", "Tesmaro/1.0 (Linux x86_64)", "App Linux · Linux · App"},
        {"lower-case ios", "ios", "", "–"},
        {"nothing known", "toaster", "", "–"},
    };
    for (const DeviceCase &c : cases) {
        EXPECT_EQ(AdminOpens::device(QString::fromUtf8(c.platform), QString::fromUtf8(c.agent)), QString::fromUtf8(c.expected)) << c.name;
    }
    EXPECT_EQ(AdminOpens::icon("Linux", ""), AdminOpens::icon("macOS", ""));
    EXPECT_NE(AdminOpens::icon("Linux", ""), AdminOpens::icon("toaster", ""));
    EXPECT_EQ(AdminOpens::icon("web", "iPhone"), AdminOpens::icon("iOS", ""));
}

// At most two words give a letter, and a name of only blanks or separators gives the question
// mark. 𝒜 takes two UTF-16 units in a QString; taking one unit would cut it in half.
TEST(AdminAvatarTest, InitialsAndStableColour) {
    const std::pair<const char *, const char *> cases[] = {
        {"red.house", "RH"}, {"studio", "S"}, {"   ", "?"}, {"._-@", "?"}, {"ana maria lleshi", "AM"}, {"𝒜lpha beta", "𝒜B"}};
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(AdminAvatar::initials(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    }
    // FNV-1a over UTF-8: the same value in every run of every build.
    EXPECT_EQ(AdminAvatar::hash(QStringLiteral("red.house")), 4121468486u);
    EXPECT_EQ(AdminAvatar::colour(QStringLiteral("red.house")), QColor(0xEA580C));
    EXPECT_EQ(AdminAvatar::colour(QStringLiteral("  studio ")), QColor(0x5B7CFA));
}

TEST(AdminOverviewTest, ActiveMeansSeenWithinSixWholeDays) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // ISODate drops the milliseconds, so the parsed time can only be earlier than intended. The 7
    // day case therefore never slips under 7 whole days.
    const auto seen = [&](qint64 seconds) { return Json{{"last_seen", now.addSecs(-seconds).toString(Qt::ISODate).toStdString()}}; };
    EXPECT_EQ(AdminOverview::activeCount({seen(6 * 86400 + 23 * 3600)}, now), 1);
    EXPECT_EQ(AdminOverview::activeCount({seen(7 * 86400)}, now), 0);
    EXPECT_EQ(AdminOverview::activeCount({Json::object()}, now), 0);
    EXPECT_EQ(AdminOverview::activeCount({seen(-3600)}, now), 1);
    EXPECT_EQ(AdminOverview::activeCount({Json{{"last_seen", 12}}}, now), 0);
}

// Paints the plot on a transparent image of 200 × 150.
QImage painted(const AdminBars::Plot &plot, QSize size = {200, 150}) {
    // A transparent start lets alpha 0 mean that nothing was painted at a pixel.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    AdminBars::paint(painter, QSizeF(size), plot);
    return image;
}

TEST(AdminBarsTest, PainterProbes) {
    const QColor users(0, 0, 255), active(0, 200, 0), grid(200, 0, 0), highlight(90, 90, 90);
    // One day with users 4 and active 2: bars of 148 and 75 side by side, each (W − 0.44 W) ÷ 2 − 1 wide.
    const QImage one = painted({{{4}, {2}}, {users, active}, grid, highlight, std::nullopt});
    // Here g is 44 and pitch 56, so the probes stand at x 72 and x 128, mid-bar. The first bar
    // starts at y 150 - 148 = 2, hence painted at 4 and empty at 1; the second starts at 75, hence
    // painted at 76 and empty at 72.
    const double g = 0.22 * 200, pitch = (200 - 2 * g) / 2;
    const int usersX = int(g + pitch / 2), activeX = int(g + pitch + pitch / 2);
    EXPECT_EQ(one.pixelColor(usersX, 150 - 146), users);
    EXPECT_EQ(one.pixelColor(usersX, 1).alpha(), 0);
    EXPECT_EQ(one.pixelColor(activeX, 150 - 74), active);
    EXPECT_EQ(one.pixelColor(activeX, 150 - 78).alpha(), 0);
    // The gap of 1 between the two bars.
    EXPECT_NE(one.pixelColor(int(g + pitch - 0.5), 140), users);
    // All zero: the grid, and no bar.
    const QImage zero = painted({{{0, 0}, {0, 0}}, {users, active}, grid, highlight, std::nullopt}, {148, 75});
    EXPECT_EQ(zero.pixelColor(70, 25), grid);
    EXPECT_EQ(zero.pixelColor(30, 70).alpha(), 0);
    // No rows: nothing at all, not even the grid.
    const QImage none = painted({{{}}, {users}, grid, highlight, std::nullopt}, {148, 75});
    for (int y = 0; y < 75; ++y) EXPECT_EQ(none.pixelColor(70, y).alpha(), 0) << y;
    // A selected day is highlighted over its slot, under the bars.
    const QImage picked = painted({{{1, 0}}, {users}, grid, highlight, 1});
    // Days count from 0, so 1 is the second slot, x 100 to 200. Its value is 0, so no bar covers
    // the highlight.
    EXPECT_EQ(picked.pixelColor(150, 40), highlight);
    EXPECT_EQ(picked.pixelColor(10, 40).alpha(), 0);
}

} // namespace
} // namespace tesmaro::test
