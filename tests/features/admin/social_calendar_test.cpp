/*
 * Exercises SocialCalendar with JSON post rows placed at exact microsecond offsets from a fixed
 * noon, so boundaries can be hit without reading the real clock. A row first gets its stand from
 * its status, due time and the automatic switch. That stand is then passed, with the same now, to
 * the filters, day groups, counts and confirmation text. Lists of posts and stands run in
 * parallel, so stands are worked out after sorting. The remaining cases check labels, publish
 * answers, edits made in a named time zone, and the reading of due times.
 */
#include "features/admin/social/social_calendar.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tesmaro::test {
namespace {

// The fixed now of these cases: 15 January 2026, 12:00 local time.
const QDateTime kNow = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::LocalTime);
// Must stay below kNow: both are built at start-up in the order they are written, so above it this
// would convert a date-time that is not yet set.
const qint64 kNowMicros = SocialCalendar::micros(kNow);

// A due time `offset` microseconds from now, with its microseconds written out.
std::string dueAt(qint64 offset) {
    // Carries the whole instant in microseconds, because QDateTime keeps only milliseconds and
    // would lose the one-microsecond offsets the boundary cases depend on.
    const qint64 micros = kNowMicros + offset;
    // Rounds down for instants before 1970 too, where plain division would round towards zero. For
    // -1 this gives second -1 and a rest of 999999, so the rest stays between 0 and 999999.
    const qint64 secs = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    const qint64 rest = micros - secs * 1000000;
    // The fraction is padded to six digits: a rest of 1 must be written .000001, since .1 would
    // mean 100000 microseconds.
    return (QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) +
            QString::number(rest).rightJustified(6, QLatin1Char('0')) + QStringLiteral("+00:00"))
        .toStdString();
}

// Builds a planned, non-manual photo row due at the offset, then lays extra over it. A key in
// extra replaces the default or adds a column; it can't remove one, so cases that need a column
// absent build their row by hand.
Json post(qint64 offset, Json extra = Json::object()) {
    Json row{{"id", "p"}, {"due_at", dueAt(offset)}, {"status", "planned"}, {"manual", false}, {"kind", "photo"}};
    for (const auto &[key, value] : extra.items()) row[key] = value;
    return row;
}

// One hour in microseconds, the unit dueAt takes its offsets in.
constexpr qint64 kHour = 3600000000LL;

// One row of the stand table: extra overrides the columns that post() sets, and name is printed
// when the expectation fails.
struct StandCase {
    const char *name;
    qint64 offset;
    Json extra;
    bool autoOn;
    SocialStand expected;
};

// With automatic off, a post is late from the very microsecond it is due. With it on, it stays
// planned up to and including three hours overdue, and one microsecond more makes it late. A
// handled status wins over both time and the manual flag: five hours overdue but publishing is
// still publishing. Only a real true marks a post manual; the text "yes" does not.
TEST(SocialCalendarTest, StandsAtTheirBoundaries) {
    const StandCase cases[] = {
        {"due exactly now, automatic off", 0, Json::object(), false, SocialStand::late},
        {"due exactly now, automatic on", 0, Json::object(), true, SocialStand::planned},
        {"ahead by a microsecond, off", 1, Json::object(), false, SocialStand::planned},
        {"overdue exactly 3 h, on", -3 * kHour, Json::object(), true, SocialStand::planned},
        {"overdue 3 h and a microsecond, on", -3 * kHour - 1, Json::object(), true, SocialStand::late},
        {"overdue a microsecond, off", -1, Json::object(), false, SocialStand::late},
        {"publishing", -5 * kHour, Json{{"status", "publishing"}}, false, SocialStand::publishing},
        {"published and manual", 0, Json{{"status", "published"}, {"manual", true}}, false, SocialStand::published},
        {"failed", kHour, Json{{"status", "failed"}}, true, SocialStand::failed},
        {"skipped", kHour, Json{{"status", "skipped"}}, true, SocialStand::skipped},
        {"manual ahead", kHour, Json{{"manual", true}}, false, SocialStand::manual},
        {"manual must be true", kHour, Json{{"manual", "yes"}}, false, SocialStand::planned},
        {"unknown status counts as not handled", -kHour, Json{{"status", "queued"}}, true, SocialStand::planned},
    };
    for (const StandCase &c : cases) {
        EXPECT_EQ(SocialCalendar::stand(post(c.offset, c.extra), kNowMicros, c.autoOn), c.expected) << c.name;
    }
}

TEST(SocialCalendarTest, FiltersAdmitTheirPosts) {
    // Time elapsed since local midnight, 12 hours here. An offset of minus this and one more hour
    // lands at 23:00 the day before, which the yesterday rows need.
    const qint64 sinceMidnight = SocialCalendar::micros(kNow) - SocialCalendar::micros(QDateTime(kNow.date(), QTime(0, 0), Qt::LocalTime));
    struct FilterCase {
        const char *name;
        Json post;
        // False in each row, so a planned post is late as soon as it is due; the automatic grace
        // time is covered by the next test.
        bool autoOn;
        // Matched by position with kSocialFilters, so the order and the number of six must change
        // together with that list.
        std::array<bool, 6> admitted; // upcoming, today, manual, attention, published, all
    };
    // Upcoming is wider than its name: it also admits today's published post and yesterday's
    // failed or late ones, but not yesterday's published one. Manual also admits a post that has
    // caption_li but no li_done_at, even when it is skipped and the caption is empty; li_done_at
    // takes it out again.
    const FilterCase cases[] = {
        {"tomorrow, planned", post(24 * kHour), false, {true, false, false, false, false, true}},
        {"today, published", post(-kHour, {{"status", "published"}}), false, {true, true, false, false, true, true}},
        {"today, skipped", post(-kHour, {{"status", "skipped"}}), false, {true, true, false, false, false, true}},
        {"yesterday, failed", post(-sinceMidnight - kHour, {{"status", "failed"}}), false, {true, false, false, true, false, true}},
        {"yesterday, late", post(-sinceMidnight - kHour), false, {true, false, false, true, false, true}},
        {"skipped with LinkedIn pending", post(2 * 24 * kHour, {{"status", "skipped"}, {"caption_li", ""}}), false,
         {true, false, true, false, false, true}},
        {"LinkedIn done", post(2 * 24 * kHour, {{"caption_li", "x"}, {"li_done_at", "2026-01-01T00:00:00Z"}}), false,
         {true, false, false, false, false, true}},
        {"manual yesterday, posted", post(-sinceMidnight - kHour, {{"manual", true}, {"status", "published"}}), false,
         {false, false, false, false, true, true}},
    };
    for (const FilterCase &c : cases) {
        // The stand is computed once and handed to admits, so a wrong stand would show up here as
        // wrong filter answers.
        const SocialStand stand = SocialCalendar::stand(c.post, kNowMicros, c.autoOn);
        for (std::size_t f = 0; f < kSocialFilters.size(); ++f) {
            EXPECT_EQ(SocialCalendar::admits(kSocialFilters[f], c.post, stand, kNowMicros), c.admitted[f])
                << c.name << ", filter " << socialFilterLabel(kSocialFilters[f]).toStdString();
        }
    }
}

TEST(SocialCalendarTest, OverdueWithinTheWindowFromYesterdayIsListedOnlyUnderAll) {
    // Uses its own now of 01:00, because from noon the three-hour window doesn't reach back over
    // midnight. The post, due at 23:30, is 90 minutes overdue: still planned with automatic on, so
    // attention leaves it out, yet its day is already past, so today and upcoming do too.
    const qint64 now = SocialCalendar::micros(QDateTime(QDate(2026, 1, 15), QTime(1, 0), Qt::LocalTime));
    const Json overdue{{"id", "p"}, {"status", "planned"}, {"due_at", SocialCalendar::utcText(QDateTime(QDate(2026, 1, 14), QTime(23, 30), Qt::LocalTime)).toStdString()}};
    const SocialStand stand = SocialCalendar::stand(overdue, now, true);
    EXPECT_EQ(stand, SocialStand::planned);
    const std::array<bool, 6> expected{false, false, false, false, false, true};
    for (std::size_t f = 0; f < kSocialFilters.size(); ++f) EXPECT_EQ(SocialCalendar::admits(kSocialFilters[f], overdue, stand, now), expected[f]) << f;
}

// Three posts share the instant 13:00, so only the id can order them. Uppercase sorts before
// lowercase, which gives B, a, b between z at 11:00 and c on the next day.
TEST(SocialCalendarTest, SortsByInstantThenIdAndGroupsByDay) {
    std::vector<Json> posts{post(kHour, {{"id", "b"}, {"theme", "B"}}), post(kHour, {{"id", "a"}, {"theme", "A"}}),
                            post(-kHour, {{"id", "z"}}), post(24 * kHour, {{"id", "c"}}), post(kHour, {{"id", "B"}})};
    posts = SocialCalendar::sorted(posts);
    QStringList ids;
    for (const Json &p : posts) ids << SocialCalendar::text(p, "id");
    EXPECT_EQ(ids, (QStringList{"z", "B", "a", "b", "c"}));
    std::vector<SocialStand> stands;
    // Filled after sorting, so that stands[i] belongs to posts[i]; group and counts receive the
    // two lists side by side.
    for (const Json &p : posts) stands.push_back(SocialCalendar::stand(p, kNowMicros, false));
    const auto days = SocialCalendar::group(posts, stands, SocialFilter::all, kNowMicros);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].date, kNow.date());
    // A day holds indexes into the sorted list, not copies of the posts: 0 to 3 are z, B, a and b.
    EXPECT_EQ(days[0].posts, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(days[1].posts, (std::vector<std::size_t>{4}));
    // Under another view the day's first post, and so its theme, can differ.
    const auto planned = SocialCalendar::group(posts, stands, SocialFilter::attention, kNowMicros);
    // Only z, an hour overdue with automatic off, is late, so the next day drops out instead of
    // remaining as an empty group.
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].posts, (std::vector<std::size_t>{0}));
    const auto counts = SocialCalendar::counts(posts, stands, kNowMicros);
    // In filter order: upcoming 5, today 4, manual 0, attention 1, published 0, all 5. The overdue
    // z counts in four of them, so the numbers are not meant to add up.
    EXPECT_EQ(counts, (std::array<int, 6>{5, 4, 0, 1, 0, 5}));
}

// A story shows its media count at three items but not at one or with null media, a carousel shows
// it even at 0, and a reel leaves it out. An unknown kind falls back to Foto. In strings, a number
// becomes its digits and null an empty text, so positions are kept.
TEST(SocialCalendarTest, NamesAndDays) {
    const Json three = Json::array({"a", "b", "c"});
    EXPECT_EQ(SocialCalendar::kindName({{"kind", "story"}, {"media", Json::array({"a"})}}), QStringLiteral("Story"));
    EXPECT_EQ(SocialCalendar::kindName({{"kind", "story"}, {"media", nullptr}}), QStringLiteral("Story"));
    EXPECT_EQ(SocialCalendar::kindName({{"kind", "story"}, {"media", three}}), QStringLiteral("Story · 3"));
    EXPECT_EQ(SocialCalendar::kindName({{"kind", "carousel"}}), QStringLiteral("Carousel · 0"));
    EXPECT_EQ(SocialCalendar::kindName({{"kind", "reel"}, {"media", three}}), QStringLiteral("Reel"));
    EXPECT_EQ(SocialCalendar::kindName({{"kind", "gif"}}), QStringLiteral("Foto"));
    EXPECT_EQ(SocialCalendar::dayName(QDate(2026, 1, 5)), QStringLiteral("E hënë, 5 janar"));
    EXPECT_EQ(SocialCalendar::dayName(QDate(2026, 3, 1)), QStringLiteral("E diel, 1 mars"));
    EXPECT_EQ(SocialCalendar::clock(QDateTime(QDate(2026, 1, 5), QTime(7, 30))), QStringLiteral("07:30"));
    EXPECT_EQ(SocialCalendar::strings(Json::array({"a", 5, nullptr})), (QStringList{"a", "5", ""}));
    EXPECT_EQ(SocialCalendar::channels({{"to_fb", true}, {"to_ig", true}}), QStringLiteral("Facebook dhe Instagram"));
    EXPECT_EQ(SocialCalendar::channels({{"to_fb", false}, {"to_ig", true}}), QStringLiteral("Instagram"));
}

TEST(SocialCalendarTest, ConfirmationBodies) {
    EXPECT_EQ(SocialCalendar::publishConfirmBody({{"title", "Hapja"}}, false),
              QStringLiteral("Del menjëherë në , pa pritur orën e planit.\n\nHapja"));
    EXPECT_EQ(SocialCalendar::publishConfirmBody({{"title", "Hapja"}, {"to_fb", true}, {"to_ig", true}}, false),
              QStringLiteral("Del menjëherë në Facebook dhe Instagram, pa pritur orën e planit.\n\nHapja"));
    // A null title reads as empty text, and the retry wording names no channel.
    EXPECT_EQ(SocialCalendar::publishConfirmBody({{"title", nullptr}}, true),
              QStringLiteral("Përsëritet vetëm kanali që dështoi. Kontrolloni më parë profilin, që postimi të mos dalë dy herë.\n\n"));
    // Waiting posts are planned and ahead: by hand, failed and late ones never count.
    std::vector<Json> posts{post(-kHour), post(2 * kHour, {{"manual", true}}), post(3 * kHour, {{"status", "failed"}}),
                            post(24 * kHour, {{"title", "E para"}}), post(48 * kHour)};
    // With automatic off, the first post is late, the second manual and the third failed. That
    // leaves the two at 24 and 48 hours, hence the 2 in the expected text and 16 January at 12:00
    // as the first.
    std::vector<SocialStand> stands;
    for (const Json &p : posts) stands.push_back(SocialCalendar::stand(p, kNowMicros, false));
    const QDateTime first = kNow.addDays(1);
    EXPECT_EQ(SocialCalendar::autoConfirmBody(posts, stands, kNowMicros),
              QStringLiteral("2 postime dalin vetë në Facebook dhe Instagram, secili në orën e vet.\n\nI pari: ") +
                  SocialCalendar::dayName(first.date()) + QStringLiteral(" në 12:00\nE para\n\nStory-t me sondazh ose link dhe LinkedIn-i mbeten me dorë."));
    // Given only the late and the manual post, nothing is waiting, so the body is a single
    // sentence without a first post.
    EXPECT_EQ(SocialCalendar::autoConfirmBody({posts[0], posts[1]}, {stands[0], stands[1]}, kNowMicros), QStringLiteral("Nuk ka postime në pritje."));
}

// One publish answer with the message and error flag it must give. The text is UTF-8, so it is
// decoded with fromUtf8 before comparing.
struct ReportCase {
    const char *name;
    Json answer;
    const char *text;
    bool error;
};

// A missing ok counts as failure. An ok answer with empty or absent posts is not an error but
// means the post is still being worked on, while an entry that isn't a row is an error. Channel
// errors are joined with Facebook first, and a failed row without one still gets a general
// message.
TEST(SocialCalendarTest, PublishReportsForEachAnswerShape) {
    const ReportCase cases[] = {
        {"not ok", {{"ok", false}, {"error", "token expired"}}, "token expired", true},
        {"ok missing", {{"error", "x"}}, "x", true},
        {"published", {{"ok", true}, {"posts", Json::array({Json{{"status", "published"}}})}}, "U postua.", false},
        {"publishing", {{"ok", true}, {"posts", Json::array({Json{{"status", "publishing"}}})}}, "Video po përpunohet te Meta. Del për pak minuta.", false},
        {"channel errors", {{"ok", true}, {"posts", Json::array({Json{{"status", "failed"}, {"fb_error", "a"}, {"ig_error", "b"}}})}},
         "Facebook: a · Instagram: b", true},
        {"one channel error", {{"ok", true}, {"posts", Json::array({Json{{"status", "failed"}, {"ig_error", "b"}}})}}, "Instagram: b", true},
        {"no channel error", {{"ok", true}, {"posts", Json::array({Json{{"status", "failed"}}})}}, "Dështoi", true},
        {"ok, empty posts", {{"ok", true}, {"posts", Json::array()}}, "Ky postim është duke u punuar. Provoni pas pak.", false},
        {"ok, no posts", {{"ok", true}}, "Ky postim është duke u punuar. Provoni pas pak.", false},
        {"an entry that is no row", {{"ok", true}, {"posts", Json::array({1})}}, "Nuk u postua (the answer's posts are not post rows)", true},
    };
    for (const ReportCase &c : cases) {
        const SocialCalendar::Report report = SocialCalendar::publishReport(c.answer);
        EXPECT_EQ(report.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(report.error, c.error) << c.name;
    }
}

struct EditCase {
    const char *name;
    QString time;
    // Length of the generated caption, including its trailing blank.
    int instagramLength;
    bool fb;
    bool ig;
    const char *error; // empty: accepted
    // Compared only for accepted cases; refused ones leave it empty.
    const char *dueAt;
};

TEST(SocialCalendarTest, EditorChecksInOrder) {
    // A named zone keeps the expected UTC texts the same on any machine. The assertion stops the
    // test if the system has no data for it, as later results would mean nothing.
    const QTimeZone zone("Europe/Tirane");
    ASSERT_TRUE(zone.isValid());
    const QDate day(2026, 1, 15);
    const char *timeError = "Ora shkruhet si 07:30.";
    const char *lengthError = "Instagram pranon deri në 2200 shkronja.";
    const char *channelError = "Zgjidhni të paktën një kanal.";
    // Hours may have one digit and the separator may be a dot or a colon, but minutes need two
    // digits. January in this zone is one hour ahead of UTC, so 09.05 is stored as 08:05. Rows
    // with several faults fix the order of checks: time, then length, then channel. The length
    // limit holds even when Instagram is off.
    const EditCase cases[] = {
        {"09.05", "09.05", 10, true, true, "", "2026-01-15T08:05:00.000Z"},
        {"9:05", "9:05", 10, true, false, "", "2026-01-15T08:05:00.000Z"},
        {"blanks around", " 9:05 ", 10, false, true, "", "2026-01-15T08:05:00.000Z"},
        {"9:5", "9:5", 10, true, true, timeError, ""},
        {"24:00", "24:00", 10, true, true, timeError, ""},
        {"12:60", "12:60", 10, true, true, timeError, ""},
        {"0905", "0905", 10, true, true, timeError, ""},
        {"time before length", "x", 2201, false, false, timeError, ""},
        {"length before channel", "10:00", 2201, false, false, lengthError, ""},
        {"2200 accepted", "10:00", 2200, true, false, "", "2026-01-15T09:00:00.000Z"},
        {"2201 refused with Instagram off", "10:00", 2201, true, false, lengthError, ""},
        {"no channel", "10:00", 0, false, false, channelError, ""},
    };
    const QDateTime now(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC);
    for (const EditCase &c : cases) {
        // A trailing blank counts as a character.
        const QString instagram = QString(std::max(0, c.instagramLength - 1), QLatin1Char('a')) + (c.instagramLength > 0 ? QStringLiteral(" ") : QString());
        // Length is judged before trimming: 2200 letters and a blank are refused at 2201, though
        // the trimmed text would fit. The stored captions are trimmed.
        const SocialCalendar::Edit edit = SocialCalendar::checkEdit(day, c.time, instagram, QStringLiteral("  fb  "), c.fb, c.ig, zone, now);
        EXPECT_EQ(edit.error, QString::fromUtf8(c.error)) << c.name;
        if (*c.error == 0) {
            EXPECT_EQ(edit.columns.value("due_at", ""), c.dueAt) << c.name;
            EXPECT_EQ(edit.columns.value("caption_fb", ""), "fb") << c.name;
            EXPECT_EQ(edit.columns.value("caption_ig", "?"), instagram.trimmed().toStdString()) << c.name;
            EXPECT_EQ(edit.columns.value("to_fb", Json()), c.fb) << c.name;
            EXPECT_EQ(edit.columns.value("edited_at", ""), "2026-01-10T08:00:00.000Z") << c.name;
        }
    }
    // Both captions cleared: two empty texts, not null.
    const auto cleared = SocialCalendar::checkEdit(day, "10:00", "", "   ", true, true, zone, now);
    // The fallback is null, so a missing column fails here just as a null one would.
    EXPECT_EQ(cleared.columns.value("caption_ig", Json()), "");
    EXPECT_EQ(cleared.columns.value("caption_fb", Json()), "");
}

TEST(SocialCalendarTest, DaylightSavingGapIsRefusedAndOverlapTakesTheFirst) {
    const QTimeZone zone("Europe/Tirane");
    const QDateTime now(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    // Clocks go from 02:00 to 03:00 on 29 March 2026.
    const auto gap = SocialCalendar::checkEdit(QDate(2026, 3, 29), "02:30", "", "", true, true, zone, now);
    // 02:30 doesn't exist on that day, and it is refused with the same message as a badly written
    // time instead of being moved.
    EXPECT_EQ(gap.error, QStringLiteral("Ora shkruhet si 07:30."));
    const auto after = SocialCalendar::checkEdit(QDate(2026, 3, 29), "03:00", "", "", true, true, zone, now);
    EXPECT_EQ(after.columns.value("due_at", ""), "2026-03-29T01:00:00.000Z");
    // 02:30 happens twice on 25 October 2026: the first, still in summer time.
    const auto twice = SocialCalendar::checkEdit(QDate(2026, 10, 25), "02:30", "", "", true, true, zone, now);
    EXPECT_EQ(twice.error, QString());
    // Summer time is two hours ahead of UTC, so the first 02:30 is 00:30 UTC; the second would be
    // 01:30.
    EXPECT_EQ(twice.columns.value("due_at", ""), "2026-10-25T00:30:00.000Z");
}

// The facts of a whole list must equal those worked out post by post. Steps of 37 minutes over 200
// posts span about five days, so several midnights are crossed at uneven distances.
TEST(SocialCalendarTest, DaysOfAListMatchEachPostsOwnDay) {
    std::vector<Json> posts;
    // The cast comes first so the product is 64-bit; the last offset, about 4.4e11, would overflow
    // an int.
    for (int i = 0; i < 200; ++i) posts.push_back(post(qint64(i) * 37 * 60 * 1000000));
    // An unreadable due time must also come out the same from both forms.
    posts.push_back(Json{{"id", "x"}, {"due_at", "later"}});
    const std::vector<SocialCalendar::Facts> facts = SocialCalendar::facts(posts);
    // Stops the test on a size mismatch, since the loop below indexes both lists.
    ASSERT_EQ(facts.size(), posts.size());
    for (std::size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(facts[i].day, SocialCalendar::facts(posts[i]).day) << i;
        EXPECT_EQ(facts[i].due, SocialCalendar::dueMicros(posts[i])) << i;
    }
}

// The first three texts are all based on 11:00 UTC: a +01 offset takes an hour off 12:00, a blank
// may replace the T, and .5 means 500000 microseconds. Text that isn't a full valid instant gives
// nullopt, as do a number, an impossible date, trailing characters and a dot without digits.
TEST(SocialCalendarTest, DueTimesReadToTheMicrosecond) {
    EXPECT_EQ(SocialCalendar::dueMicros({{"due_at", "2026-01-15T11:00:00.000001+00:00"}}), 1768474800000001LL);
    EXPECT_EQ(SocialCalendar::dueMicros({{"due_at", "2026-01-15T12:00:00+01"}}), 1768474800000000LL);
    EXPECT_EQ(SocialCalendar::dueMicros({{"due_at", "2026-01-15 11:00:00.5Z"}}), 1768474800500000LL);
    EXPECT_EQ(SocialCalendar::dueMicros({{"due_at", "soon"}}), std::nullopt);
    EXPECT_EQ(SocialCalendar::dueMicros({{"due_at", 5}}), std::nullopt);
    EXPECT_EQ(SocialCalendar::dueMicros({{"due_at", "2026-02-30T10:00:00Z"}}), std::nullopt);
    EXPECT_EQ(SocialCalendar::dueMicros({{"due_at", "2026-01-15T11:00:00Zjunk"}}), std::nullopt);
    EXPECT_EQ(SocialCalendar::dueMicros({{"due_at", "2026-01-15T11:00:00.+00:00"}}), std::nullopt);
}

} // namespace
} // namespace tesmaro::test
