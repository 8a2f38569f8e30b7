// The bell and its list: the badge, the age texts, the live list with its read marks, the row
// that opens a notification, and the read marks that every way of closing ends in.
#include "features/shell/notification_bell.h"

#include "app/push.h"
#include "core/v_theme_x.h"
#include "features/shell/notification_list.h"
#include "l10n/strings_scope.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_label.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/event_wait.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string_view>

namespace tesmaro::test {
namespace {


// One unread count and the exact text the badge must hold for it; the text is read as UTF-8.
struct BadgeCase {
    int unread;
    const char *badge;
};
// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay beside
// BadgeCase; without it a failing case would be printed as raw bytes.
void PrintTo(const BadgeCase &c, std::ostream *os) { *os << c.unread << " unread"; }

class BellBadge : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(BellBadge, ShowsTheDigitsBelowTenElseNinePlus) {
    EXPECT_EQ(NotificationBell::badgeText(GetParam().unread), QString::fromUtf8(GetParam().badge));
}

// The counts stand on both sides of the switch: 9 is the last one shown in digits, 10 the first
// shown as "9+", and 50 shows that the text no longer changes after that.
INSTANTIATE_TEST_SUITE_P(Counts, BellBadge,
                         ::testing::Values(BadgeCase{0, ""}, BadgeCase{1, "1"}, BadgeCase{9, "9"},
                                           BadgeCase{10, "9+"}, BadgeCase{50, "9+"}));

// One age and the words for it in one language. The name becomes the suffix of the test's name
// through the generator at the end of the suite, so two cases must not share one.
struct AgeCase {
    const char *name;
    qint64 ageSeconds; // now minus createdAt
    Lang lang;
    const char *text;
};
void PrintTo(const AgeCase &c, std::ostream *os) { *os << c.name; }

class BellAge : public ::testing::TestWithParam<AgeCase> {};

// The clock is set to the creation time plus the age, so the result depends on the case alone and
// not on when the test runs. Units are cut off, not rounded: 59 * 60 + 59 seconds is one second
// short of an hour and still reads "59 min".
TEST_P(BellAge, TruncatesToWholeMinutesAndHoursThenShowsTheDate) {
    const AgeCase &c = GetParam();
    FakeClock clock;
    Clock::install(&clock);
    // Local time pins the calendar day to 3 December in whatever zone the machine has, and the
    // dated cases expect "3.12.". The same 08:30 taken as UTC would still be 2 December, 22:30,
    // ten hours to the west.
    const QDateTime created(QDate(2026, 12, 3), QTime(8, 30), Qt::LocalTime);
    clock.setNow(created.addSecs(c.ageSeconds));
    const QString text = NotificationBell::_ago(S(c.lang), created);
    // The installed clock is a local of this test, so it has to be taken out before the function
    // returns; otherwise the installed pointer would outlive it.
    Clock::install(nullptr);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
}

// Each border is tried from both sides: 59 and 60 seconds, 59m59s and 60 minutes, 23h59m and 24
// hours. 23h59m is 86340 seconds, a little under 24 hours, and cuts to "23 h". From 24 hours on,
// the text is the creation date as day and month, so 24 hours and 40 days read alike. A negative
// age, a creation time ahead of the clock, reads "now" and not a negative number.
INSTANTIATE_TEST_SUITE_P(
    Ages, BellAge,
    ::testing::Values(AgeCase{"zero", 0, Lang::en, "now"}, AgeCase{"59s", 59, Lang::en, "now"},
                      AgeCase{"59s_sq", 59, Lang::sq, "tani"}, AgeCase{"59s_sr", 59, Lang::sr, "sada"},
                      AgeCase{"60s", 60, Lang::en, "1 min"}, AgeCase{"59m59s", 59 * 60 + 59, Lang::en, "59 min"},
                      AgeCase{"60m", 3600, Lang::en, "1 h"}, AgeCase{"60m_sq", 3600, Lang::sq, "1 orë"},
                      AgeCase{"60m_sr", 3600, Lang::sr, "1 h"}, AgeCase{"23h59m", 23 * 3600 + 59 * 60, Lang::en, "23 h"},
                      AgeCase{"24h", 24 * 3600, Lang::en, "3.12."}, AgeCase{"24h_sq", 24 * 3600, Lang::sq, "3.12."},
                      AgeCase{"40days", 40 * 24 * 3600, Lang::en, "3.12."},
                      AgeCase{"future", -3600, Lang::en, "now"}),
    [](const ::testing::TestParamInfo<AgeCase> &info) { return std::string(info.param.name); });

// Each icon is compared with the bell and, through its elements, with the icons of the kinds
// before it in the loop, so two kinds sharing a drawing fail at the second of them.
TEST(BellIcons, EachKnownKindHasItsOwnIconAndOthersTheBell) {
    const VIcon bell = NotificationBell::bellIcon();
    QList<QString> seen;
    for (const char *kind : {"measurement_sent", "quote_accepted", "quote_declined", "member_joined", "added_to_company"}) {
        const VIcon icon = NotificationBell::iconOf(QString::fromUtf8(kind));
        EXPECT_NE(icon, bell) << kind;
        EXPECT_FALSE(seen.contains(icon.elements())) << kind;
        seen << icon.elements();
    }
    // A kind outside the known ones must fall back to the bell, so a notification of a new kind
    // still has an icon.
    EXPECT_EQ(NotificationBell::iconOf(QStringLiteral("invoice_paid")), bell);
}

// A window with the bell on its page, in one language, and the feed of one user.
class BellScreenTest : public SignInTest {
protected:
    // The base sets up first, then the user signs in, and only then does the realtime client get
    // the token; the rows that the tests store later carry this user's id.
    void SetUp() override {
        SignInTest::SetUp();
        // The feed's user is signed in: the tables and the realtime channel run as her.
        bellUser = signInAs(QStringLiteral("dita@example.com"));
        RealtimeClient::instance().setAuth(accessToken);
        backend.onRpc("mark_notifications_read", [this](const Json &, const HttpRequest &) {
            ++markCalls;
            return Json();
        }, QStringList{});
    }

    // The window goes first, with the page, the bell and any open list in it, and the events it
    // leaves behind run while the base's backend still stands. Taking the base down first would
    // let widgets outlive what they talk to.
    void TearDown() override {
        navigator.reset();
        processEvents();
        SignInTest::TearDown();
    }

    // Puts a row for the signed-in user into the backend's table. The id is a short name such as
    // "n-1" that idFor turns into the stored id; withNames turns it back when a test compares. An
    // unread row has a null read_at, a read one a fixed time.
    void store(const QString &id, const QString &kind, const QString &title, const QString &body, qint64 ageSeconds,
               bool read = false) {
        // This is the real time, not a fake clock, so a row goes on ageing while the test runs.
        // Ages given here need some room before the next border.
        const QDateTime created = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
        backend.tables().insert("notifications",
                                {{"id", idFor(id.toStdString())},
                                 {"user_id", bellUser.toStdString()},
                                 {"kind", kind.toStdString()},
                                 {"title", title.toStdString()},
                                 {"body", body.toStdString()},
                                 {"data", nullptr},
                                 {"created_at", created.toString(Qt::ISODateWithMs).toStdString()},
                                 {"read_at", read ? Json("2026-03-01T08:00:00Z") : Json()}});
    }

    // Stores five rows from oldest to newest, so a list that shows the newest first cannot owe its
    // order to the order of insertion. n-5 and n-2 are read in any case; n-4, n-3 and n-1 follow
    // allRead, which gives three unread rows by default and none with true. The ages keep clear of
    // the borders: 20 seconds reads "now" for another 40, and 47 minutes has a full minute before
    // it changes.
    void storeSample(bool allRead = false) {
        store("n-5", "member_joined", "New member", "Arben Krasniqi joined the company.", 6 * 24 * 3600, true);
        store("n-4", "quote_declined", "Quote declined", "Quote 2026-0031 was declined by Hotel Drini.",
              3 * 3600 + 20, allRead);
        store("n-3", "quote_accepted", "Quote accepted", "Quote 2026-0042 was accepted online by Dita Berisha.",
              47 * 60, allRead);
        store("n-2", "invoice_paid", "Unknown kind", "A kind the bell does not know shows the bell.", 5 * 60, true);
        store("n-1", "measurement_sent", "New site measurement",
              "Rruga e Durrësit 12, Tirana: 4 openings measured by Ilir.", 20, allRead);
    }

    // Starts the feed and runs that task before the bell is built, so rows meant to be there from
    // the start have to be stored before this call. Later ones arrive through the realtime
    // channel. The language reaches the bell through the StringsScope around the page.
    void open(Lang lang = Lang::en, int width = 1000, int height = 700) {
        runTask(Push::instance().start(bellUser));
        navigator = std::make_unique<Navigator>();
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        bell = new NotificationBell;
        layout->addWidget(bell, 0, Qt::AlignRight | Qt::AlignTop);
        // The stretch takes the free height below, which keeps the bell at the top of the page.
        layout->addStretch(1);
        navigator->setPage(new StringsScope(S(lang), page));
        navigator->resize(width, height);
        showAndWait(navigator.get());
    }

    // Looks the list up afresh on each call, in the top layer only. It gives null while no layer
    // is open, or when the top one holds no list, so tests wait on it after opening and must not
    // keep the pointer past a close.
    [[nodiscard]] NotificationList *list() const {
        OverlayLayer *top = navigator->topLayer();
        return top != nullptr ? top->content()->findChild<NotificationList *>() : nullptr;
    }

    // A missing badge and a hidden one both count as not shown. The text from shownBadge() is
    // checked separately, since a text alone does not tell whether the widget can be seen.
    [[nodiscard]] bool badgeShown() const {
        auto *badge = findByName(bell, QStringLiteral("notification-bell-badge"));
        return badge != nullptr && badge->isVisible();
    }

    // Clicks the window outside the list, which closes it.
    void clickOutside() { click(navigator->topLayer(), QPoint(navigator->width() - 8, navigator->height() - 8)); }

    QString bellUser;
    // Calls of mark_notifications_read since SetUp. A test expects 1 for one close with unread
    // rows and 0 when there was nothing to mark.
    int markCalls = 0;
    // Owns the window and the widgets in it; it is null until open() and again after TearDown.
    std::unique_ptr<Navigator> navigator;
    // A plain pointer into the widget tree: the layout makes the bell a child of the page, so it
    // is valid from open() until the navigator goes.
    NotificationBell *bell = nullptr;
};

// Follows the badge through a first load, a live arrival and a marking. Nine stored rows show "9",
// the tenth comes over the channel and turns it into "9+", and marking them read empties and hides
// the badge.
TEST_F(BellScreenTest, TheBadgeFollowsTheUnreadCountLive) {
    for (int i = 1; i <= 9; ++i) store(QStringLiteral("n-%1").arg(i), "measurement_sent", "M", "B", 100 * i);
    open();
    EXPECT_EQ(bell->shownBadge(), "9");
    EXPECT_TRUE(badgeShown());
    saveGrab(bell, QStringLiteral("shell/bell_badge_9"));
    // The channel must have joined before the row is inserted. A row sent earlier could pass with
    // nobody listening, and the wait for "9+" would run out.
    ASSERT_TRUE(waitUntil([&] {
        return Push::instance().channel() != nullptr &&
               Push::instance().channel()->state() == RealtimeChannel::State::Joined;
    }));

    realtime.insertNotification({{"id", idFor("n-10")},
                                 {"user_id", bellUser.toStdString()},
                                 {"kind", "quote_accepted"},
                                 {"title", "T"},
                                 {"body", "B"},
                                 {"data", nullptr},
                                 {"read_at", nullptr}});
    ASSERT_TRUE(waitUntil([&] { return bell->shownBadge() == "9+"; }));
    saveGrab(bell, QStringLiteral("shell/bell_badge_9plus"));

    // Marks through Push directly, with no list involved, so the bell has to follow the count
    // itself and not the closing of its list.
    runTask(Push::instance().markAllRead());
    EXPECT_EQ(bell->shownBadge(), "");
    EXPECT_FALSE(badgeShown());
}

// The one test that opens the list by clicking the button; the others call _open to hold its task.
// Here the end can only be seen from outside, by the layer going and the marks being sent.
TEST_F(BellScreenTest, PressingTheBellOpensTheListWhereTheLeftTopCornerSays) {
    storeSample();
    open();
    click(requireByName(bell, QStringLiteral("notification-bell-button")));
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    processEvents();
    // The list spans x 16 to 416 and y 72 to 592 in the 1000 by 700 window. The bell sits at the
    // right edge of the page, so this place does not come from the bell's own position.
    EXPECT_EQ(navigator->topLayer()->content()->geometry(), QRect(16, 72, 400, 520));
    // Newest first, each with its age.
    const auto rows = list()->findChildren<QWidget *>(QRegularExpression("^notification-row-"));
    // The prefix "notification-row-" is 17 characters long, so mid(17) leaves the id, which
    // withNames turns back into the short name.
    QStringList names;
    for (QWidget *row : rows) names << withNames(row->objectName().mid(17));
    EXPECT_EQ(names, (QStringList{"n-1", "n-2", "n-3", "n-4", "n-5"}));
    QStringList ages;
    for (QWidget *row : rows) ages << requireByName<VLabel>(row, QStringLiteral("notification-age"))->text();
    // From the stored ages: 20 seconds is "now", 300 is "5 min", 2820 is "47 min", and 3 * 3600 +
    // 20 cuts to "3 h".
    EXPECT_EQ(ages.mid(0, 4), (QStringList{"now", "5 min", "47 min", "3 h"}));
    // The fifth row is six days old and shows a date, which changes with the day the test runs, so
    // only its closing dot is checked.
    EXPECT_TRUE(ages.at(4).endsWith('.'));
    for (const auto &palette : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        PaletteScope scope(*palette);
        // The window has to be repainted under the new palette before the picture is taken;
        // otherwise it could still show the colours of the pass before.
        navigator->update();
        processEvents();
        saveGrab(navigator.get(), palette->dark ? QStringLiteral("shell/bell_list_dark")
                                                : QStringLiteral("shell/bell_list_light"));
    }
    clickOutside();
    // Both are awaited together, since the call to the backend belongs to the closing and need not
    // have arrived at the moment the layer goes.
    ASSERT_TRUE(waitUntil([&] { return navigator->layerCount() == 0 && markCalls == 1; }));
    EXPECT_EQ(Push::instance().unread(), 0);
    EXPECT_FALSE(badgeShown());
}

// Marking from inside the list must leave the list open, take away its button and the badge, and
// leave nothing for the close to send.
TEST_F(BellScreenTest, MarkAllReadKeepsTheListOpenAndDropsTheTintAndTheBadge) {
    storeSample();
    open();
    // Calling _open directly gives the task, and its being ready is the sign that the list has
    // closed and the work after the close has ended too.
    QCoro::Task<> shown = NotificationBell::_open(bell);
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    processEvents();
    // Finds the heading anew each time and gives its place within the list, so a rebuilt heading
    // is measured as well as a kept one. The point (-1, -1) stands for a missing heading.
    auto headingAt = [&] {
        QWidget *heading = requireByName(list(), QStringLiteral("notification-heading"));
        return heading != nullptr ? heading->mapTo(list(), QPoint(0, 0)) : QPoint(-1, -1);
    };
    const QPoint headingBefore = headingAt();
    click(requireByName(list(), QStringLiteral("notification-mark-all")));
    ASSERT_TRUE(waitUntil([&] { return markCalls == 1; }));
    processEvents();
    EXPECT_EQ(Push::instance().unread(), 0);
    // The title keeps its place when the button beside it goes.
    EXPECT_EQ(headingAt(), headingBefore);
    EXPECT_FALSE(badgeShown());
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(findByName(list(), QStringLiteral("notification-mark-all")), nullptr);
    saveGrab(navigator.get(), QStringLiteral("shell/bell_list_all_read"));

    // Closing still awaits the marks, which have nothing left to do.
    clickOutside();
    ASSERT_TRUE(waitUntil([&] { return shown.isReady(); }));
    // Still 1, not 2: the close found nothing unread and made no second call.
    EXPECT_EQ(markCalls, 1);
}

// Starts with every row read, so there is no button to mark them at first. The live row must bring
// the button and the badge "1" while the list stays open, and it counts as unread until the close.
TEST_F(BellScreenTest, ANotificationArrivingWhileTheListIsOpenShowsAtOnceAndIsReadOnClose) {
    storeSample(true);
    open();
    QCoro::Task<> shown = NotificationBell::_open(bell);
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    EXPECT_EQ(findByName(list(), QStringLiteral("notification-mark-all")), nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return Push::instance().channel() != nullptr &&
               Push::instance().channel()->state() == RealtimeChannel::State::Joined;
    }));
    realtime.insertNotification({{"id", idFor("n-live")},
                                 {"user_id", bellUser.toStdString()},
                                 {"kind", "quote_accepted"},
                                 {"title", "Live"},
                                 {"body", "Arrived while open"},
                                 {"data", nullptr},
                                 {"read_at", nullptr}});
    // Looks for the row in the list that is already open, so it has to be added live and not by
    // opening the list again.
    ASSERT_TRUE(waitUntil([&] { return findByName(list(), QStringLiteral("notification-row-") + qidFor("n-live")) != nullptr; }));
    EXPECT_NE(findByName(list(), QStringLiteral("notification-mark-all")), nullptr);
    EXPECT_EQ(bell->shownBadge(), "1");

    // Escape is another way of closing than the click outside, and it has to end in the same
    // single call.
    pressKey(navigator->topLayer(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown.isReady(); }));
    EXPECT_EQ(markCalls, 1);
    EXPECT_EQ(Push::instance().unread(), 0);
}

// Checks the order of three steps after a tap: the list closes, the notification opens, and only
// then are all rows marked read.
TEST_F(BellScreenTest, TappingARowClosesTheListThenOpensItThenMarksAllRead) {
    storeSample();
    open();
    QStringList events;
    // The navigator is the context of the connection, so it ends with the window; Push is a shared
    // instance and lives on after this test.
    QObject::connect(&Push::instance(), &Push::opened, navigator.get(), [&](const AppNotification &n) {
        // Writes down the state at the moment the signal fires, because afterwards the order could
        // no longer be told. A layer that has finished but is not yet removed is taken off the
        // count: one such layer gives 1 - 1 = 0.
        events << QStringLiteral("opened %1, layers %2, unread %3")
                      .arg(withNames(n.id()))
                      .arg(navigator->layerCount() - (navigator->topLayer() && navigator->topLayer()->finished()))
                      .arg(Push::instance().unread());
    });
    QCoro::Task<> shown = NotificationBell::_open(bell);
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    processEvents();
    click(requireByName(list(), QStringLiteral("notification-row-") + qidFor("n-3")));
    ASSERT_TRUE(waitUntil([&] { return shown.isReady(); }));
    // "layers 0" shows that the list had closed before the row was opened, and "unread 3" that the
    // three unread sample rows had not been marked yet. Opening n-3 happens once, as the list
    // holds one entry.
    EXPECT_EQ(events, QStringList{"opened n-3, layers 0, unread 3"});
    EXPECT_EQ(markCalls, 1);
    EXPECT_EQ(Push::instance().unread(), 0);
}

struct EmptyCase {
    Lang lang;
    const char *text;
};
void PrintTo(const EmptyCase &c, std::ostream *os) { *os << int(c.lang); }

// The fixture already derives from a GoogleTest class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class BellEmptyList : public BellScreenTest, public ::testing::WithParamInterface<EmptyCase> {};

// No rows are stored, so the list shows its empty text, and closing it must not call the backend
// at all.
TEST_P(BellEmptyList, ShowsTheEmptyTextInTheLanguageOfTheScreen) {
    open(GetParam().lang);
    QCoro::Task<> shown = NotificationBell::_open(bell);
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    processEvents();
    EXPECT_EQ(requireByName<VLabel>(list(), QStringLiteral("notification-empty"))->text(),
              QString::fromUtf8(GetParam().text));
    if (GetParam().lang == Lang::en) {
        saveGrab(navigator.get(), QStringLiteral("shell/bell_list_empty"));
    }
    clickOutside();
    ASSERT_TRUE(waitUntil([&] { return shown.isReady(); }));
    EXPECT_EQ(markCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, BellEmptyList,
    ::testing::Values(
        EmptyCase{Lang::sr, "Još nema obaveštenja."},
        EmptyCase{Lang::en, "No notifications yet. Site measurements and quotes accepted online show up here."},
        EmptyCase{Lang::sq,
                  "Ende asnjë njoftim. Këtu dalin matjet nga terreni dhe ofertat që klientët i pranojnë online."}));

// Being added to a company is worded by the program in the reader's language, from the company's
// name and the role the notification carries; without them the backend's own words show.
struct AddedCase {
    Lang lang;
    const char *title;
    const char *body;
};
void PrintTo(const AddedCase &c, std::ostream *os) { *os << int(c.lang); }

// Takes the window and the signed-in user from BellScreenTest and adds only the case as a
// parameter.
class BellAddedToCompany : public BellScreenTest, public ::testing::WithParamInterface<AddedCase> {};

TEST_P(BellAddedToCompany, IsWordedInTheLanguageOfTheScreen) {
    // The company's name contains "%2", which must come out unchanged. With chained QString::arg
    // calls, a name put in first would offer its own "%2" as the next placeholder, and the role
    // would land inside the name: "Dritare Sales Sh.p.k.". The backend's body differs from the
    // expected one in English too, so that case also shows that the program words it.
    backend.tables().insert("notifications", {{"id", idFor("n-added")},
                                              {"user_id", bellUser.toStdString()},
                                              {"kind", "added_to_company"},
                                              {"title", "You were added to Dritare %2 Sh.p.k."},
                                              {"body", "Dritare %2 Sh.p.k. added you to its team as sales."},
                                              {"data", {{"company_name", "Dritare %2 Sh.p.k."}, {"role", "sales"}}}});
    open(GetParam().lang);
    QCoro::Task<> shown = NotificationBell::_open(bell);
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    processEvents();
    QWidget *row = requireByName<QWidget>(list(), QStringLiteral("notification-row-") + qidFor("n-added"));
    EXPECT_EQ(requireByName<VLabel>(row, QStringLiteral("notification-title"))->text(), QString::fromUtf8(GetParam().title));
    EXPECT_EQ(requireByName<VLabel>(row, QStringLiteral("notification-body"))->text(), QString::fromUtf8(GetParam().body));
    if (GetParam().lang == Lang::sq) {
        saveGrab(navigator.get(), QStringLiteral("shell/bell_added_to_company"));
        // Its own icon is drawn left of the title, in the accent ink of an unread row.
        const QRect title = requireByName<VLabel>(row, QStringLiteral("notification-title"))->geometry();
        // The picture may have more pixels than the row has units on a dense screen, so the loop
        // scales each point: at a ratio of 2, x = 16 is read at pixel 32.
        const QImage image = row->grab().toImage();
        const QColor ink = VThemeX::v().accentInk;
        int inked = 0;
        // Walks the 18 by 18 square at (16, 12) where the icon is drawn. A point counts as ink
        // when its red, green and blue differ from the accent ink by less than 60 in sum, which
        // lets slightly blended edges through.
        for (int y = 12; y < 12 + 18; ++y) {
            for (int x = 16; x < 16 + 18; ++x) {
                const QColor pixel = image.pixelColor(x * image.width() / row->width(), y * image.height() / row->height());
                if (std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green()) + std::abs(pixel.blue() - ink.blue()) < 60) ++inked;
            }
        }
        // More than 15 of the 324 points must be ink. A line icon leaves most of its square empty,
        // so the bar is low.
        EXPECT_GT(inked, 15);
        // The title starts at 34 or further right, past the square, so the ink counted above
        // cannot be its letters.
        EXPECT_GE(title.left(), 16 + 18);
    }
    clickOutside();
    ASSERT_TRUE(waitUntil([&] { return shown.isReady(); }));
}

// The role is stored as "sales" and shown by its name: "Shitje" in Albanian, "Prodaja" in Serbian,
// and "Sales" in the other four.
INSTANTIATE_TEST_SUITE_P(
    Languages, BellAddedToCompany,
    ::testing::Values(
        AddedCase{Lang::sq, "U shtuat në Dritare %2 Sh.p.k.", "Ekipi i Dritare %2 Sh.p.k. ju shtoi si: Shitje."},
        AddedCase{Lang::en, "You were added to Dritare %2 Sh.p.k.", "The team of Dritare %2 Sh.p.k. added you as: Sales."},
        AddedCase{Lang::sr, "Dodati ste u Dritare %2 Sh.p.k.", "Tim firme Dritare %2 Sh.p.k. vas je dodao kao: Prodaja."},
        AddedCase{Lang::de, "Sie wurden zu Dritare %2 Sh.p.k. hinzugefügt", "Das Team von Dritare %2 Sh.p.k. hat Sie hinzugefügt als: Sales."},
        AddedCase{Lang::it, "Sei stato aggiunto a Dritare %2 Sh.p.k.", "Il team di Dritare %2 Sh.p.k. ti ha aggiunto come: Sales."},
        AddedCase{Lang::fr, "Vous avez été ajouté à Dritare %2 Sh.p.k.", "L'équipe de Dritare %2 Sh.p.k. vous a ajouté comme : Sales."}));

// A measurement sent to the office, or a quote accepted or declined on the portal, is worded in
// the reader's language from what the backend gives in the data: whom it measured (null when it
// names nobody), or the quote's number and the customer's name, with the reason as written. A row
// without that data keeps the backend's words.
struct WordedCase {
    const char *kind;
    Lang lang;
    Json data;
    const char *title;
    const char *body;
};
// Several cases share a kind and a language, so the data is printed too, to tell them apart.
void PrintTo(const WordedCase &c, std::ostream *os) { *os << c.kind << " " << int(c.lang) << " " << c.data.dump(); }

class BellWordsOfTheData : public ::testing::TestWithParam<WordedCase> {};

// Needs no window: the notification is built from JSON and its words are asked for directly.
TEST_P(BellWordsOfTheData, AreInTheReadersLanguage) {
    const WordedCase &c = GetParam();
    // The string_view compares the characters; == on two const char pointers would compare
    // addresses.
    const bool measurement = std::string_view(c.kind) == "measurement_sent";
    // The backend's own words are the same for each case of a family, in English, and name Arta or
    // Hotel Drini, so a fallback to them can be recognised in the result.
    const AppNotification shown = AppNotification::fromJson(
        {{"id", "n-1"},
         {"kind", c.kind},
         {"title", measurement ? "Measurement sent" : "Quote Q-0007 declined"},
         {"body", measurement ? "The measurement of Arta was sent to the office." : "Hotel Drini declined the quote."},
         {"data", c.data},
         {"created_at", "2026-03-01T08:00:00Z"}});
    EXPECT_EQ(NotificationBell::titleOf(S(c.lang), shown), QString::fromUtf8(c.title));
    EXPECT_EQ(NotificationBell::bodyOf(S(c.lang), shown), QString::fromUtf8(c.body));
}

// Three states of a field matter. A contact with a name is put into the sentence, a null one gives
// a sentence without a name, and a missing key falls back to the backend's words. For quotes a
// null name becomes "The customer" or "Le client", and a given reason follows after a colon, as in
// "odbio ponudu: Preskupo". Names holding "%2" must come out unchanged here too.
INSTANTIATE_TEST_SUITE_P(
    Languages, BellWordsOfTheData,
    ::testing::Values(
        WordedCase{"measurement_sent", Lang::sq, {{"visit_id", "v"}, {"contact", "Arta %2"}}, "Matja u dërgua",
                   "Matja e Arta %2 u dërgua në zyrë."},
        WordedCase{"measurement_sent", Lang::en, {{"visit_id", "v"}, {"contact", "Arta"}}, "Measurement sent",
                   "The measurement of Arta was sent to the office."},
        WordedCase{"measurement_sent", Lang::sr, {{"visit_id", "v"}, {"contact", "Arta"}}, "Merenje poslato",
                   "Merenje za Arta je poslato u kancelariju."},
        WordedCase{"measurement_sent", Lang::de, {{"visit_id", "v"}, {"contact", "Arta"}}, "Aufmaß gesendet",
                   "Das Aufmaß von Arta wurde ans Büro gesendet."},
        WordedCase{"measurement_sent", Lang::sq, {{"visit_id", "v"}, {"contact", nullptr}}, "Matja u dërgua",
                   "Një matje u dërgua në zyrë."},
        WordedCase{"measurement_sent", Lang::sr, {{"visit_id", "v"}, {"contact", nullptr}}, "Merenje poslato",
                   "Merenje je poslato u kancelariju."},
        WordedCase{"measurement_sent", Lang::sq, {{"visit_id", "v"}}, "Matja u dërgua",
                   "The measurement of Arta was sent to the office."},
        WordedCase{"quote_accepted", Lang::sq, {{"quote_id", "q"}, {"number", "Q-0007"}, {"name", "Ana %2"}},
                   "Oferta Q-0007 u pranua", "Ana %2 e pranoi dhe e nënshkroi ofertën."},
        WordedCase{"quote_accepted", Lang::fr, {{"quote_id", "q"}, {"number", "Q-0007"}, {"name", "Ana"}},
                   "Devis Q-0007 accepté", "Ana a accepté et signé le devis."},
        WordedCase{"quote_declined", Lang::en, {{"quote_id", "q"}, {"number", "Q-0007"}, {"name", nullptr}, {"reason", ""}},
                   "Quote Q-0007 declined", "The customer declined the quote."},
        WordedCase{"quote_declined", Lang::sr,
                   {{"quote_id", "q"}, {"number", "Q-0007"}, {"name", "Hotel Drini"}, {"reason", "Preskupo"}},
                   "Ponuda Q-0007 odbijena", "Kupac Hotel Drini je odbio ponudu: Preskupo"},
        WordedCase{"quote_declined", Lang::fr,
                   {{"quote_id", "q"}, {"number", "Q-0007"}, {"name", nullptr}, {"reason", "Trop cher"}},
                   "Devis Q-0007 refusé", "Le client a refusé le devis : Trop cher"},
        WordedCase{"quote_declined", Lang::sq, {{"quote_id", "q"}}, "Quote Q-0007 declined",
                   "Hotel Drini declined the quote."}));

// In the list itself: a quote declined on the portal, in Albanian, with the customer's reason as
// they wrote it (a long one wraps in the row).
TEST_F(BellScreenTest, AQuoteDeclinedOnThePortalIsWordedInTheListsLanguage) {
    // The data carries the customer's reason with tags in it, and the stored body is in English,
    // so Albanian text in the row can only come from the data.
    backend.tables().insert("notifications", {{"id", idFor("n-declined")},
                                              {"user_id", bellUser.toStdString()},
                                              {"kind", "quote_declined"},
                                              {"title", "Quote Q-0042 declined"},
                                              {"body", "Hotel Drini declined the quote: <b>too dear</b> for this year's budget."},
                                              {"data", {{"quote_id", idFor("q-42")}, {"number", "Q-0042"}, {"name", "Hotel Drini"},
                                                        {"reason", "<b>too dear</b> for this year's budget"}}}});
    open(Lang::sq);
    QCoro::Task<> shown = NotificationBell::_open(bell);
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    processEvents();
    QWidget *row = requireByName<QWidget>(list(), QStringLiteral("notification-row-") + qidFor("n-declined"));
    EXPECT_EQ(requireByName<VLabel>(row, QStringLiteral("notification-title"))->text(), QStringLiteral("Oferta Q-0042 u refuzua"));
    // The tags stay in the label's text as the characters the customer typed; they are neither
    // removed nor escaped.
    EXPECT_EQ(requireByName<VLabel>(row, QStringLiteral("notification-body"))->text(),
              QStringLiteral("Hotel Drini e refuzoi ofertën: <b>too dear</b> for this year's budget"));
    saveGrab(navigator.get(), QStringLiteral("shell/bell_quote_declined"));
    clickOutside();
}

// Data that does not fit the kind must bring back both the backend's title and its body, never a
// sentence with gaps.
TEST(BellWording, OtherKindsAndMissingDataShowTheBackendsWords) {
    const auto notification = [](const char *kind, Json data) {
        return AppNotification::fromJson({{"id", "n-1"}, {"kind", kind}, {"title", "Title"}, {"body", "Body"}, {"data", std::move(data)},
                                          {"created_at", "2026-03-01T08:00:00Z"}});
    };
    const S s(Lang::sq);
    // Three ways of not fitting: a quote with the fields of another kind and so no number, an
    // empty object, and a company name that is a number and not a string.
    for (const AppNotification &shown : {notification("quote_accepted", {{"company_name", "X"}, {"role", "sales"}}),
                                         notification("added_to_company", Json::object()),
                                         notification("added_to_company", {{"company_name", 7}, {"role", "sales"}})}) {
        EXPECT_EQ(NotificationBell::titleOf(s, shown), QStringLiteral("Title"));
        EXPECT_EQ(NotificationBell::bodyOf(s, shown), QStringLiteral("Body"));
    }
    // A role without a name shows as it came.
    EXPECT_EQ(NotificationBell::bodyOf(S(Lang::en), notification("added_to_company", {{"company_name", "X"}, {"role", "installer"}})),
              QStringLiteral("The team of X added you as: installer."));
}

} // namespace
} // namespace tesmaro::test
