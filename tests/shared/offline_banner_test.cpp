// The strip above every screen, driven through the process-wide offline layer: set by hand for
// its states, against the local backend for "Try now".
#include "shared/offline_banner.h"

#include "core/v_theme_x.h"
#include "data/offline.h"
#include "l10n/strings_scope.h"
#include "shared/v_text_button.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/backend_test.h"
#include "tests/support/event_wait.h"
#include "tests/support/fake_preferences.h"
#include "server/local/quote_procedures.h"
#include "tests/support/ui_harness.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <memory>
#include <ostream>
#include <stdexcept>

using namespace std::chrono_literals;

namespace tesmaro {
namespace {

// The creation of quote `quote` (a test's name for its id) in company c-1.
Json createQuote(const std::string &quote) {
    // The customer and title are sent as explicit nulls, so the edit carries both keys even though
    // the tests set neither.
    return {{"op", "create_quote"}, {"quote", test::idFor(quote)}, {"company", test::idFor("c-1")}, {"customer", nullptr}, {"title", nullptr}};
}

// One instance serves the whole process, so queued edits, the online flag and the signed-in user
// outlive a test. The fixtures reset it before and after each test for that reason.
Offline &offline() { return Offline::instance(); }

// A read that fails the way an unreachable backend does: the flag turns off.
void goOffline() {
    // The first function is the read from the backend, the second the fallback kept on the device.
    // The first throws and the second answers 0, so a value of 0 with the flag off shows that the
    // fallback was used.
    const int value = test::runTask(offline().read<int>(
        [](Attempt) -> QCoro::Task<int> {
            // The unreachable co_return below is what makes this lambda a coroutine. Without it
            // the exception would leave the call itself instead of being raised when the task is
            // awaited.
            throw std::runtime_error("Connection refused");
            co_return 0;
        },
        []() -> QCoro::Task<std::optional<int>> { co_return 0; }));
    // An ASSERT in a helper returns from the helper alone. The calling test goes on, so a failure
    // here is usually followed by failures of the caller's own checks.
    ASSERT_EQ(value, 0);
    ASSERT_FALSE(offline().online());
}

// The store as the program found it at start: `health` as it answers, and `refused` edits kept
// aside by an earlier run.
void startWithStore(test::FakePreferences &prefs, const char *health, int refused) {
    // The health and the refused edits have to be in place before init() runs at the end, because
    // that is where the layer takes up what the store holds.
    prefs.setHealth(QString::fromUtf8(health));
    // With no refused edits the key is not written at all, which is different from a group with an
    // empty list.
    if (refused > 0) {
        Json entries = Json::array();
        for (int i = 0; i < refused; ++i) entries.push_back(createQuote("q-r" + std::to_string(i)));
        // One refusal holds all the entries, and the strip counts the entries, not the groups:
        // refused = 3 writes a single group, and the text says 3. The null user matches the
        // signed-out state in which these tests run.
        const Json group{{"user", nullptr},
                         {"at", "2026-01-15T12:00:00.000Z"},
                         {"refusal", {{"status", 409}, {"code", "23503"}, {"message", "refused"}}},
                         {"entries", entries}};
        // OkHidesTheStoreNoticeForTheRunAndShowsWhatLiesBeneath reads this same key back to see
        // what an acknowledgement changed, so the two must stay equal.
        prefs.values()[QStringLiteral("qm.outbox.refused.20260115T120000000.a1")] = QString::fromStdString(group.dump());
    }
    test::runTask(offline().init());
}

// Queues edits while signed out, so that nothing is sent.
void queue(int count) {
    // The names start at q-1 on each call. Calling queue(1) twice therefore queues two edits for
    // the same quote, and they still count as two changes.
    for (int i = 0; i < count; ++i) {
        test::runTask(offline().enqueue(createQuote("q-" + std::to_string(i + 1))));
    }
}

// A screen (a plain surface) in the banner, in a language scope, as the root view wraps it. The
// pointer starts away from it, wherever an earlier test left it.
struct BannerScreen {
    // Checks elsewhere compare against the default 900 by 220, so changing the defaults breaks
    // them. The pointer is parked before anything is shown, since a pointer over the banner makes
    // it hold its layout when the strip changes.
    explicit BannerScreen(Lang lang = Lang::en, int width = 900, int height = 220) {
        test::parkPointer();
        auto *child = new QWidget;
        child->setObjectName(QStringLiteral("screen"));
        // The screen paints its own background, so that a pixel taken below the strip, or at the
        // top once the strip has gone, shows the page's surface and not the strip's colour.
        child->setAutoFillBackground(true);
        banner = new OfflineBanner(child);
        // The scope wraps the banner and is the window that is sized and shown. The banner is
        // reached through a plain pointer, to be used no longer than this struct lives.
        scope = std::make_unique<StringsScope>(S(lang), banner);
        scope->resize(width, height);
        test::showAndWait(scope.get());
    }
    // The point lies in the top left corner, before the icon and the text, so it gives the plain
    // background of the strip. With no strip it gives the screen beneath. Each call paints the
    // banner anew, so it shows the colours of that moment.
    [[nodiscard]] QColor stripPixel() const { return banner->grab().toImage().pixelColor(2, 2); }
    std::unique_ptr<StringsScope> scope;
    OfflineBanner *banner = nullptr;
};

// The fake preferences are a member, so they are built before SetUp and destroyed after TearDown,
// and both resets run while they exist.
class OfflineBannerTest : public ::testing::Test {
protected:
    void SetUp() override { offline().reset(); }
    void TearDown() override {
        // A synchronisation still under way must end before the reset, or it would go on against a
        // layer already emptied for the next test. The result is not checked, so running out of
        // time here does not fail the test.
        test::waitUntil([] { return !offline().syncing(); });
        offline().reset();
    }
    test::FakePreferences prefs;
};

// One row of the table: the state of the layer to set up, then the strip and text expected of it.
// The last two fields have defaults, so rows with a sound store and no refused edits end at the
// text. The name also becomes the test's name and part of the picture's file name.
struct StripCase {
    const char *name;
    Lang lang;
    bool online;
    int pending;
    OfflineBanner::Strip strip;
    const char *text;
    const char *health = "sound";
    int refused = 0;
};

// GoogleTest finds this by the argument's type and prints the row's name in a failure. Without it
// the struct would be shown as raw bytes.
void PrintTo(const StripCase &c, std::ostream *os) { *os << c.name; }

class StripStates : public OfflineBannerTest, public ::testing::WithParamInterface<StripCase> {};

// The layer is brought to the row's state once, and a new screen is then built for each palette.
// The strip is thus checked as it first appears, not after a change.
TEST_P(StripStates, ShowTheirTextAndTryNowOnlyWhileOffline) {
    const auto &c = GetParam();
    // The store comes first because it runs init(), then the connection, then the queue, so the
    // edits are added to a layer that already has its health and its online flag.
    startWithStore(prefs, c.health, c.refused);
    if (!c.online) goOffline();
    queue(c.pending);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Declared before the screen, so the palette is in force while the screen is built and is
        // put back only after the screen has been destroyed.
        test::PaletteScope palette(dark ? VColors::darkPalette() : VColors::lightPalette());
        BannerScreen screen(c.lang);
        OfflineBanner *banner = screen.banner;
        EXPECT_EQ(banner->strip(), c.strip);
        EXPECT_EQ(banner->stripText(), QString::fromUtf8(c.text));
        EXPECT_EQ(banner->tryNowButton()->isVisible(), c.strip == OfflineBanner::Strip::offline);
        // These two strips are notices to acknowledge: they share the OK button and the danger
        // colour, and neither shows "Try now", even when the layer is offline as in the
        // unsaved_over_offline row.
        const bool error = c.strip == OfflineBanner::Strip::store || c.strip == OfflineBanner::Strip::unsaved;
        EXPECT_EQ(banner->okButton()->isVisible(), error);
        // The screen fills what the strip leaves.
        const int strip = banner->stripRect().height();
        // A state without a strip must take no height at all, and a state with one must take some.
        // The next check then ties the two areas together: a strip 40 high would leave the screen
        // at y = 40 with a height of 180.
        EXPECT_EQ(strip == 0, c.strip == OfflineBanner::Strip::none);
        EXPECT_EQ(banner->child()->geometry(), QRect(0, strip, 900, 220 - strip));
        if (c.strip != OfflineBanner::Strip::none) {
            const VColors p = VThemeX::v();
            // No animation has to be waited for, because a strip that has just appeared starts in
            // its final colours.
            EXPECT_EQ(screen.stripPixel(), error                                    ? p.dangerSoft
                                           : c.strip == OfflineBanner::Strip::offline ? p.warningSoft
                                                                                     : p.infoSoft);
        }
        test::saveGrab(screen.scope.get(),
                       QStringLiteral("offline_banner/%1_%2").arg(QString::fromUtf8(c.name), dark ? "dark" : "light"));
    }
}

// The rows also fix which strip wins: store_unwritable is offline with two edits queued and still
// shows the store notice, and unsaved_over_offline shows the refused edits. Serbian needs three
// forms, so 1, 2 and 5 are all tried: "1 izmena", "2 izmene", "5 izmena", the last with a
// different participle. The function at the end names the tests; GoogleTest accepts only letters,
// digits and underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(
    OfflineBanner, StripStates,
    ::testing::Values(
        StripCase{"online_empty", Lang::en, true, 0, OfflineBanner::Strip::none, ""},
        // One change is one change, in every language.
        StripCase{"online_one_queued", Lang::en, true, 1, OfflineBanner::Strip::sending,
                  "Sending 1 change made offline…"},
        StripCase{"online_one_queued_sq", Lang::sq, true, 1, OfflineBanner::Strip::sending,
                  "Po dërgohet 1 ndryshim i bërë pa internet…"},
        StripCase{"online_one_queued_sr", Lang::sr, true, 1, OfflineBanner::Strip::sending,
                  "Šalje se 1 izmena napravljena bez interneta…"},
        StripCase{"online_five_queued_sr", Lang::sr, true, 5, OfflineBanner::Strip::sending,
                  "Šalje se 5 izmena napravljenih bez interneta…"},
        StripCase{"offline_one_queued", Lang::en, false, 1, OfflineBanner::Strip::offline,
                  "Offline · quotes are kept on this device (1 change waiting) and sent by themselves when the "
                  "internet is back"},
        StripCase{"offline_one_queued_sq", Lang::sq, false, 1, OfflineBanner::Strip::offline,
                  "Pa internet · ofertat ruhen në këtë pajisje (1 ndryshim pret) dhe dërgohen vetë kur të "
                  "kthehet interneti"},
        StripCase{"offline_two_queued_sr", Lang::sr, false, 2, OfflineBanner::Strip::offline,
                  "Bez interneta · ponude se čuvaju na uređaju (2 izmene čekaju) i šalju se kad se internet vrati"},
        StripCase{"offline_empty", Lang::en, false, 0, OfflineBanner::Strip::offline,
                  "Offline · quotes are kept on this device and sent by themselves when the internet is back"},
        StripCase{"offline_three_queued", Lang::en, false, 3, OfflineBanner::Strip::offline,
                  "Offline · quotes are kept on this device (3 changes waiting) and sent by themselves when the "
                  "internet is back"},
        StripCase{"offline_three_queued_sq", Lang::sq, false, 3, OfflineBanner::Strip::offline,
                  "Pa internet · ofertat ruhen në këtë pajisje (3 ndryshime presin) dhe dërgohen vetë kur të "
                  "kthehet interneti"},
        StripCase{"online_two_queued_sr", Lang::sr, true, 2, OfflineBanner::Strip::sending,
                  "Šalju se 2 izmene napravljene bez interneta…"},
        // Above the others: a store that cannot keep changes, then refused edits kept aside.
        StripCase{"store_unwritable", Lang::en, false, 2, OfflineBanner::Strip::store,
                  "This computer cannot store changes: they are kept only until the program is closed.", "unwritable"},
        StripCase{"store_unwritable_sq", Lang::sq, true, 0, OfflineBanner::Strip::store,
                  "Ky kompjuter nuk mund të ruajë ndryshimet: ato mbahen vetëm deri sa të mbyllet programi.", "unwritable"},
        StripCase{"store_unwritable_sr", Lang::sr, true, 0, OfflineBanner::Strip::store,
                  "Ovaj računar ne može da sačuva izmene: čuvaju se samo dok se program ne zatvori.", "unwritable"},
        StripCase{"store_unwritable_de", Lang::de, true, 0, OfflineBanner::Strip::store,
                  "Dieser Computer kann keine Änderungen speichern: sie bleiben nur erhalten, bis das Programm "
                  "geschlossen wird.",
                  "unwritable"},
        StripCase{"store_unwritable_it", Lang::it, true, 0, OfflineBanner::Strip::store,
                  "Questo computer non può salvare le modifiche: restano solo finché il programma non viene chiuso.",
                  "unwritable"},
        StripCase{"store_unwritable_fr", Lang::fr, true, 0, OfflineBanner::Strip::store,
                  "Cet ordinateur ne peut pas enregistrer les modifications : elles sont conservées seulement jusqu'à "
                  "la fermeture du programme.",
                  "unwritable"},
        // A repaired store says what it kept; without its count of queued edits it cannot say what it lost.
        StripCase{"store_repaired_says_what_was_kept", Lang::en, true, 0, OfflineBanner::Strip::store,
                  "This computer's store was damaged and has been repaired; the damaged file is kept beside it. Queued changes "
                  "kept: 0 (they are being sent); any others could not be read.",
                  "repaired"},
        StripCase{"unsaved_over_offline", Lang::en, false, 1, OfflineBanner::Strip::unsaved,
                  "Changes that could not be saved: 3. The server refused them; they are kept on this computer.",
                  "sound", 3},
        StripCase{"unsaved_sq", Lang::sq, true, 0, OfflineBanner::Strip::unsaved,
                  "Ndryshime që nuk u ruajtën: 2. Serveri i refuzoi; ato mbahen në këtë kompjuter.", "sound", 2},
        StripCase{"unsaved_sr", Lang::sr, true, 0, OfflineBanner::Strip::unsaved,
                  "Izmene koje nisu sačuvane: 2. Server ih je odbio; čuvaju se na ovom računaru.", "sound", 2},
        StripCase{"unsaved_de", Lang::de, true, 0, OfflineBanner::Strip::unsaved,
                  "Nicht gespeicherte Änderungen: 2. Der Server hat sie abgelehnt; sie bleiben auf diesem Computer "
                  "erhalten.",
                  "sound", 2},
        StripCase{"unsaved_it", Lang::it, true, 0, OfflineBanner::Strip::unsaved,
                  "Modifiche non salvate: 2. Il server le ha rifiutate; restano su questo computer.", "sound", 2},
        StripCase{"unsaved_fr", Lang::fr, true, 0, OfflineBanner::Strip::unsaved,
                  "Modifications non enregistrées : 2. Le serveur les a refusées ; elles restent sur cet ordinateur.",
                  "sound", 2}),
    [](const ::testing::TestParamInfo<StripCase> &info) { return std::string(info.param.name); });

// At 420 pixels the offline sentence with its count does not fit beside the button on one line, so
// the strip has to grow downwards.
TEST_F(OfflineBannerTest, ANarrowWindowWrapsTheTextBesideIconAndButton) {
    goOffline();
    queue(3);
    BannerScreen screen(Lang::en, 420, 200);
    const QRect strip = screen.banner->stripRect();
    EXPECT_GT(strip.height(), 2 * OfflineBanner::kPaddingY + 16);
    const QRect button = screen.banner->tryNowButton()->geometry();
    // Both rectangles are in the banner's coordinates. The whole button must lie inside, so
    // wrapped text may not push it over an edge of the strip.
    EXPECT_TRUE(strip.contains(button));
    EXPECT_EQ(screen.banner->child()->y(), strip.height());
    test::saveGrab(screen.scope.get(), QStringLiteral("offline_banner/offline_three_queued_narrow"));
}

// One screen lives through all the changes, and the checks follow each change without waiting: the
// banner must have taken up the new state by the time the call returns. The parked pointer matters
// here, as a held strip would not change its layout.
TEST_F(OfflineBannerTest, RedrawsOnEveryChangeOfTheOfflineLayer) {
    BannerScreen screen;
    EXPECT_EQ(screen.banner->strip(), OfflineBanner::Strip::none);
    queue(1);
    EXPECT_EQ(screen.banner->stripText(), QStringLiteral("Sending 1 change made offline…"));
    // This queues the same quote again, and the count still goes from 1 to 2, which also moves the
    // text from the singular to the plural.
    queue(1);
    EXPECT_EQ(screen.banner->stripText(), QStringLiteral("Sending 2 changes made offline…"));
    // Losing the connection keeps the queue, so the two edits counted above appear again in the
    // offline sentence.
    goOffline();
    EXPECT_EQ(screen.banner->strip(), OfflineBanner::Strip::offline);
    EXPECT_TRUE(screen.banner->stripText().contains(QStringLiteral(" (2 changes waiting)")));
    // The language follows the scope.
    screen.scope->setS(S(Lang::sr));
    // Nothing in the offline layer changed here. The new strings alone must reach both the text
    // and the label of the button.
    EXPECT_TRUE(screen.banner->stripText().startsWith(QStringLiteral("Bez interneta")));
    EXPECT_EQ(screen.banner->tryNowButton()->label(), QStringLiteral("Pokušaj"));
}

// Both notices are due from the start, an unwritable store and two refused edits, and the store's
// covers the other. Each press of OK takes away one of them.
TEST_F(OfflineBannerTest, OkHidesTheStoreNoticeForTheRunAndShowsWhatLiesBeneath) {
    startWithStore(prefs, "unwritable", 2);
    BannerScreen screen;
    ASSERT_EQ(screen.banner->strip(), OfflineBanner::Strip::store);
    EXPECT_EQ(screen.banner->okButton()->label(), QStringLiteral("OK"));
    test::click(screen.banner->okButton());
    // The refused edits come next; acknowledged, they stay stored and the strip goes.
    ASSERT_EQ(screen.banner->strip(), OfflineBanner::Strip::unsaved);
    test::saveGrab(screen.scope.get(), QStringLiteral("offline_banner/unsaved_after_store_ok"));
    test::click(screen.banner->okButton());
    // The acknowledgement of refused edits is waited for, while the store notice above had to be
    // gone as soon as it was pressed.
    ASSERT_TRUE(test::waitUntil([&] { return screen.banner->strip() == OfflineBanner::Strip::none; }));
    // The group is read back from the preferences, not from the layer: acknowledging marks it as
    // seen, and both entries must still be there.
    const Json kept = Json::parse(prefs.values()[QStringLiteral("qm.outbox.refused.20260115T120000000.a1")].toStdString());
    EXPECT_EQ(kept["seen"], true);
    EXPECT_EQ(kept["entries"].size(), 2u);
    EXPECT_EQ(screen.banner->child()->geometry(), QRect(0, 0, 900, 220));
    // A store that still cannot keep changes is not shown again in this run.
    offline().setUserId(QStringLiteral("u-2"));
    // Changing the user makes the layer report again while the store is still unwritable. The
    // earlier OK must hold against that.
    EXPECT_EQ(screen.banner->strip(), OfflineBanner::Strip::none);
}

// The button here is OK, not "Try now", and the French notice is one of the longer ones, so this
// covers wrapping for the other kind of strip.
TEST_F(OfflineBannerTest, ANarrowWindowWrapsTheStoreNoticeBesideItsButton) {
    startWithStore(prefs, "unwritable", 0);
    BannerScreen screen(Lang::fr, 420, 200);
    const QRect strip = screen.banner->stripRect();
    EXPECT_GT(strip.height(), 2 * OfflineBanner::kPaddingY + 16);
    EXPECT_TRUE(strip.contains(screen.banner->okButton()->geometry()));
    test::saveGrab(screen.scope.get(), QStringLiteral("offline_banner/store_unwritable_narrow_fr"));
}

// The driver replaces real time: the animation moves only when the test advances it, so the colour
// halfway can be read reliably. It is declared before the screen, so it is in place before any
// colour starts to move.
TEST_F(OfflineBannerTest, ColoursMoveFromInformationToWarningOver200Ms) {
    test::ManualAnimationDriver driver;
    queue(1);
    BannerScreen screen;
    const VColors p = VThemeX::v();
    // A strip that appears has its colours at once.
    EXPECT_EQ(screen.stripPixel(), p.infoSoft);
    goOffline();
    // 96 of the 200 ms have passed, so the colour must be neither the old nor the new one. The 112
    // ms added below bring the total to 208, just past the end.
    driver.advance(96);
    const QColor between = screen.stripPixel();
    EXPECT_NE(between, p.infoSoft);
    EXPECT_NE(between, p.warningSoft);
    driver.advance(112);
    EXPECT_EQ(screen.stripPixel(), p.warningSoft);
}

// A read that succeeds: the backend answers again, though nobody pressed anything.
void comeBackOnline() {
    // The read answers 1 and the fallback 0, so a value of 1 proves that the answer came from the
    // read itself.
    const int value = test::runTask(offline().read<int>([](Attempt) -> QCoro::Task<int> { co_return 1; },
                                                        []() -> QCoro::Task<std::optional<int>> { co_return 0; }));
    ASSERT_EQ(value, 1);
    ASSERT_TRUE(offline().online());
}

// A screen whose "New quote" sits at its top right, just under where "Try now" stands.
struct PageScreen : BannerScreen {
    // The base has already shown the window by now, so the page has its real width and the button
    // can be placed from its right edge: a button 100 wide on a page of 900 stands at x = 794.
    PageScreen() {
        // The handler keeps a pointer to this struct, so a PageScreen has to stay where it was
        // built.
        newQuote = new VTextButton({.label = QStringLiteral("New quote"), .onPressed = [this] { ++newQuotePresses; }},
                                   banner->child());
        newQuote->setObjectName(QStringLiteral("newQuote"));
        const QSize size = newQuote->sizeHint();
        newQuote->setGeometry(banner->child()->width() - size.width() - 6, 4, size.width(), size.height());
        // Qt does not show a child that is added to a parent already visible, so the button has to
        // be shown explicitly.
        newQuote->show();
    }
    // Within the page the button never moves. Measured in the banner it shifts with the page,
    // which is how the tests see whether the page moved.
    [[nodiscard]] QPoint newQuoteInBanner() const { return newQuote->mapTo(banner, QPoint(0, 0)); }
    VTextButton *newQuote = nullptr;
    int newQuotePresses = 0;
};

// While the strip is held, strip() already tells the new state, but stripRect(), shownText() and
// the page's position still describe what is on the screen. The test records the layout first,
// changes the connection with the pointer on "Try now", and compares before and after the pointer
// leaves.
TEST_F(OfflineBannerTest, ConnectionBackUnderThePointerMovesNothingUntilThePointerLeaves) {
    goOffline();
    PageScreen screen;
    OfflineBanner *banner = screen.banner;
    ASSERT_EQ(banner->strip(), OfflineBanner::Strip::offline);
    const QRect strip = banner->stripRect();
    const QRect page = banner->child()->geometry();
    const QPoint newQuote = screen.newQuoteInBanner();
    const QRect tryNow = banner->tryNowButton()->geometry();
    const QPoint tryNowSpot = tryNow.center();
    // The fault this guards against: once the strip goes, "New quote" lies where "Try now" was.
    ASSERT_TRUE(QRect(newQuote - QPoint(0, strip.height()), screen.newQuote->size()).contains(tryNowSpot));
    test::hover(banner->tryNowButton());
    // The pointer is over the button, a child of the banner, and that counts as being over the
    // banner, which is what makes it hold.
    ASSERT_TRUE(banner->underMouse());

    comeBackOnline();
    // The state changes at once although the strip is still drawn: code that asks strip() learns
    // that there is nothing left to report.
    EXPECT_EQ(banner->strip(), OfflineBanner::Strip::none);
    EXPECT_TRUE(banner->isHolding());
    EXPECT_EQ(banner->stripRect(), strip);
    EXPECT_EQ(banner->child()->geometry(), page);
    EXPECT_EQ(screen.newQuoteInBanner(), newQuote);
    EXPECT_FALSE(banner->tryNowButton()->isVisible());
    EXPECT_EQ(banner->shownText(), QStringLiteral("Connected again"));
    // Calm colours, nothing to press.
    test::ManualAnimationDriver driver;
    // The strip was in the warning colour and moves to the calm one. Ending that animation here
    // keeps the pixel checks below from reading a colour in between.
    driver.finish();
    EXPECT_EQ(screen.stripPixel(), VThemeX::v().infoSoft);
    // The path of the saved picture comes back and the picture is loaded from it, so an empty path
    // has to stop the test before the pixels are read.
    const QString grab = test::saveGrab(screen.scope.get(), QStringLiteral("offline_banner/connected_again_under_pointer"));
    ASSERT_FALSE(grab.isEmpty());
    const QImage image(grab);
    EXPECT_EQ(image.pixelColor(2, 2), VThemeX::v().infoSoft);
    // The page's own surface starts just under the kept strip, as it did.
    EXPECT_NE(image.pixelColor(2, strip.height() + 2), VThemeX::v().infoSoft);
    // Where "Try now" stood is plain strip now; the tick stands by the text.
    int painted = 0;
    // Counts the pixels in the button's old place that differ from the strip's background. QRect's
    // bottom() and right() are the last row and column inside, hence the <= in both loops.
    for (int y = tryNow.top(); y <= tryNow.bottom(); ++y) {
        for (int x = tryNow.left(); x <= tryNow.right(); ++x) painted += image.pixelColor(x, y) != VThemeX::v().infoSoft;
    }
    EXPECT_EQ(painted, 0);
    EXPECT_NE(image.pixelColor(OfflineBanner::kPaddingX + OfflineBanner::kIconSize / 2, strip.center().y() + 2),
              VThemeX::v().infoSoft);

    // The click that was on its way to "Try now" reaches neither the page nor a synchronisation.
    QTest::mouseClick(banner, Qt::LeftButton, Qt::NoModifier, tryNowSpot);
    // "New quote" would lie under this spot had the page moved up, so a press counted here means
    // that the click fell through to the page.
    EXPECT_EQ(screen.newQuotePresses, 0);
    EXPECT_FALSE(offline().syncing());
    EXPECT_EQ(banner->child()->geometry(), page);

    // The calm notice follows the language.
    screen.scope->setS(S(Lang::sq));
    EXPECT_EQ(banner->shownText(), QStringLiteral("Lidhja u rikthye"));
    screen.scope->setS(S(Lang::sr));
    EXPECT_EQ(banner->shownText(), QStringLiteral("Veza je ponovo uspostavljena"));
    // The three notices differ in length, but a change of language must not resize a strip that is
    // being held.
    EXPECT_EQ(banner->stripRect(), strip);

    // Once the pointer has gone, the strip goes and the page takes its place.
    test::unhover(banner);
    // Leaving releases the strip at once: nothing is waited for between the pointer's leaving and
    // these checks.
    EXPECT_FALSE(banner->isHolding());
    EXPECT_EQ(banner->stripRect().height(), 0);
    EXPECT_EQ(banner->child()->geometry(), QRect(0, 0, 900, 220));
    EXPECT_EQ(screen.newQuoteInBanner(), newQuote - QPoint(0, strip.height()));
    const QImage after(test::saveGrab(screen.scope.get(), QStringLiteral("offline_banner/connected_again_after_leave")));
    EXPECT_NE(after.pixelColor(2, 2), VThemeX::v().infoSoft);
    // The button's place in the page is moved by the page's own place in the banner. It now covers
    // the spot that was clicked, which shows that the hold was what kept that click from it.
    EXPECT_EQ(screen.newQuote->geometry().translated(screen.newQuote->parentWidget()->pos()).contains(tryNowSpot), true);
}

// The opposite case to the one above: the strip is due to appear, not to go, and the pointer is
// over the page. Here the pointer does not have to leave; resting for kRestMs is enough to let the
// strip in.
TEST_F(OfflineBannerTest, AStripDoesNotAppearUnderAPointerThatIsMovingOverThePage) {
    PageScreen screen;
    OfflineBanner *banner = screen.banner;
    const QPoint newQuote = screen.newQuoteInBanner();
    test::hover(screen.newQuote);
    ASSERT_TRUE(banner->underMouse());
    QElapsedTimer rest;
    rest.start();
    goOffline();
    // The state is offline at once, but the strip has no height and "Try now" is hidden until the
    // hold ends.
    EXPECT_EQ(banner->strip(), OfflineBanner::Strip::offline);
    EXPECT_TRUE(banner->isHolding());
    EXPECT_EQ(banner->stripRect().height(), 0);
    EXPECT_EQ(screen.newQuoteInBanner(), newQuote);
    EXPECT_FALSE(banner->tryNowButton()->isVisible());
    // A click aimed at "New quote" is not taken by a strip that came in between.
    rest.start();
    // The clock was restarted just before this click, so the rest measured below begins no earlier
    // than the pointer's last action, and the lower bound on it is fair.
    test::click(screen.newQuote);
    EXPECT_EQ(screen.newQuotePresses, 1);
    EXPECT_EQ(screen.newQuoteInBanner(), newQuote);
    // The pointer at rest is no longer aiming: the strip comes and the page makes room. (A timer
    // may fire up to a twentieth early.)
    ASSERT_TRUE(test::waitUntil([&] { return !banner->isHolding(); }));
    // The check allows a tenth, twice what the timer may take off: a rest of 1000 ms would pass
    // from 900 ms on.
    EXPECT_GE(rest.elapsed(), OfflineBanner::kRestMs * 9 / 10);
    EXPECT_GT(banner->stripRect().height(), 0);
    EXPECT_TRUE(banner->tryNowButton()->isVisible());
    // The page moves down by exactly the height of the strip, so "New quote" moves by the same
    // amount.
    EXPECT_EQ(screen.newQuoteInBanner(), newQuote + QPoint(0, banner->stripRect().height()));
}

// "Try now" against the local backend, signed in as the owner of company c-1.
class TryNow : public test::BackendTest {
protected:
    // The backend has to be set up before the company and its owner can be added. The short limits
    // let a failing request end quickly, and the period of an hour is far longer than a test, so a
    // send seen here comes from the test's own steps.
    void SetUp() override {
        BackendTest::SetUp();
        addCompany(test::qidFor("c-1"));
        addMember(test::qidFor("c-1"), signInAs(QStringLiteral("owner@example.com")));
        offline().reset();
        offline().setTimings({.read = 500ms, .replay = 500ms, .period = 1h});
    }
    void TearDown() override {
        // The faults go first, so that a send still under way can finish. Then the layer comes to
        // rest and is reset, and the backend goes last, since the layer may be using it until
        // then.
        backend.server().clearFaults();
        test::waitUntil([] { return !offline().syncing(); });
        offline().reset();
        BackendTest::TearDown();
    }
    // Three edits of a signed-in user left by a run that met an unavailable backend.
    void startOfflineWithThreeEdits() {
        // The user is set before init(), because edits are not sent while signed out and this
        // start depends on a first attempt. That attempt meets the single 503, which turns the
        // layer offline with all three edits still queued. The fault is then used up, so a later
        // press succeeds unless the test adds another.
        offline().setUserId(QStringLiteral("u-1"));
        backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", test::Fault::respond(503, {{"message", "down"}}, 1));
        // Written straight into the store under the queue's key, so init() finds the edits as it
        // would after a restart.
        prefs.values()[QStringLiteral("qm.outbox")] =
            QString::fromStdString(Json::array({createQuote("q-1"), createQuote("q-2"), createQuote("q-3")}).dump());
        test::runTask(offline().init());
        ASSERT_TRUE(test::waitUntil([] { return !offline().syncing(); }));
        ASSERT_FALSE(offline().online());
        ASSERT_EQ(offline().outbox().size(), 3u);
    }
    test::FakePreferences prefs;
    test::QuoteProcedures procedures{backend};
};

// The requests of the start are cleared before the press, so the three counted at the end are the
// press's own, one for each waiting edit and none besides.
TEST_F(TryNow, SendsTheWaitingEditsAndTheStripGoes) {
    startOfflineWithThreeEdits();
    BannerScreen screen;
    ASSERT_EQ(screen.banner->strip(), OfflineBanner::Strip::offline);
    EXPECT_TRUE(screen.banner->stripText().contains(QStringLiteral(" (3 changes waiting)")));
    backend.clearRequests();
    test::hover(screen.banner->tryNowButton());
    test::click(screen.banner->tryNowButton());
    // Checked directly after the click: the press itself starts the synchronisation, with no turn
    // of the event loop needed first.
    EXPECT_TRUE(offline().syncing());
    ASSERT_TRUE(test::waitUntil([&] { return screen.banner->strip() == OfflineBanner::Strip::none; }));
    // The user's own press: the strip goes though the pointer is still over it.
    EXPECT_TRUE(screen.banner->underMouse());
    EXPECT_FALSE(screen.banner->isHolding());
    EXPECT_EQ(screen.banner->child()->geometry(), QRect(0, 0, 900, 220));
    EXPECT_TRUE(offline().online());
    EXPECT_EQ(backend.tables().rows("quotes").size(), 3u);
    EXPECT_EQ(backend.requestLines().size(), 3);
    EXPECT_FALSE(screen.banner->tryNowButton()->isVisible());
}

// Offline with nothing waiting to be sent: a press asks the backend itself, or the strip would say
// offline until some screen read again.
TEST_F(TryNow, WithNothingWaitingAPressFindsTheBackendAnsweringAgain) {
    offline().setUserId(QStringLiteral("u-1"));
    goOffline();
    BannerScreen screen;
    ASSERT_EQ(screen.banner->strip(), OfflineBanner::Strip::offline);
    // Given without a count, this fault stays until clearFaults(), so the first press is sure to
    // fail.
    backend.fault("GET", "/rest/v1/memberships", test::Fault::close());
    backend.clearRequests();
    test::click(screen.banner->tryNowButton());
    // The request is waited for first. Asking only whether the layer is syncing could be answered
    // before the press had sent anything, and the checks below would pass without testing it.
    ASSERT_TRUE(test::waitUntil([&] { return !backend.requestLines().isEmpty(); }));
    ASSERT_TRUE(test::waitUntil([] { return !offline().syncing(); }));
    QTest::qWait(100);
    // Still unreachable: the strip stays and says so.
    EXPECT_FALSE(offline().online());
    EXPECT_EQ(screen.banner->strip(), OfflineBanner::Strip::offline);
    EXPECT_TRUE(screen.banner->tryNowButton()->isVisible());
    backend.server().clearFaults();
    backend.clearRequests();
    test::click(screen.banner->tryNowButton());
    ASSERT_TRUE(test::waitUntil([&] { return screen.banner->strip() == OfflineBanner::Strip::none; }));
    EXPECT_TRUE(offline().online());
    // One request, and it is a read: with nothing in the queue, the press asks for the memberships
    // and sends no edit.
    ASSERT_EQ(backend.requestLines().size(), 1);
    EXPECT_TRUE(backend.requestLines()[0].startsWith("GET /rest/v1/memberships"));
}

// The start used up its own fault, so a new one is added for the press. A single request is
// expected for three edits: the first failure ends the attempt, and the whole queue is kept.
TEST_F(TryNow, AFailedAttemptShowsTheOfflineStripAgain) {
    startOfflineWithThreeEdits();
    BannerScreen screen;
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", test::Fault::respond(503, {{"message", "down"}}, 1));
    backend.clearRequests();
    test::click(screen.banner->tryNowButton());
    ASSERT_TRUE(test::waitUntil([] { return !offline().syncing(); }));
    EXPECT_EQ(backend.requestLines().size(), 1);
    EXPECT_EQ(screen.banner->strip(), OfflineBanner::Strip::offline);
    EXPECT_TRUE(screen.banner->stripText().contains(QStringLiteral(" (3 changes waiting)")));
    EXPECT_TRUE(screen.banner->tryNowButton()->isVisible());
}

TEST_F(TryNow, TheStripDisappearsWhenTheOutboxEmptiesWhileOnline) {
    offline().setUserId(QStringLiteral("u-1"));
    // A slow backend: the edit stays queued while it is being sent.
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", test::Fault::delay(150, 1));
    BannerScreen screen;
    // The enqueue returns while the edit is still on its way, which leaves the 150 ms of delay to
    // see the sending strip.
    test::runTask(offline().enqueue(createQuote("q-1")));
    EXPECT_EQ(screen.banner->strip(), OfflineBanner::Strip::sending);
    EXPECT_EQ(screen.banner->stripText(), QStringLiteral("Sending 1 change made offline…"));
    EXPECT_FALSE(screen.banner->tryNowButton()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return screen.banner->strip() == OfflineBanner::Strip::none; }));
    EXPECT_EQ(backend.tables().rows("quotes").size(), 1u);
    EXPECT_EQ(screen.banner->child()->geometry(), QRect(0, 0, 900, 220));
}

// The delay of 300 ms gives the test time to move the pointer onto the strip before the edit
// arrives. The state is checked again after the move, so the hold is known to start from the
// sending strip.
TEST_F(TryNow, EditsSentUnderThePointerLeaveACalmStripUntilItLeaves) {
    offline().setUserId(QStringLiteral("u-1"));
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", test::Fault::delay(300, 1));
    BannerScreen screen(Lang::sr);
    test::runTask(offline().enqueue(createQuote("q-1")));
    ASSERT_EQ(screen.banner->strip(), OfflineBanner::Strip::sending);
    const QRect strip = screen.banner->stripRect();
    test::hover(screen.banner, strip.center());
    ASSERT_TRUE(screen.banner->underMouse());
    ASSERT_EQ(screen.banner->strip(), OfflineBanner::Strip::sending);
    ASSERT_TRUE(test::waitUntil([&] { return screen.banner->strip() == OfflineBanner::Strip::none; }));
    // The calm notice depends on what has ended: edits that were sent say so, while a connection
    // that came back says "Connected again".
    EXPECT_EQ(screen.banner->shownText(), QStringLiteral("Sve izmene su poslate"));
    screen.scope->setS(S(Lang::sq));
    EXPECT_EQ(screen.banner->shownText(), QStringLiteral("Të gjitha ndryshimet u dërguan"));
    screen.scope->setS(S(Lang::en));
    EXPECT_EQ(screen.banner->shownText(), QStringLiteral("All changes sent"));
    EXPECT_EQ(screen.banner->stripRect(), strip);
    EXPECT_EQ(screen.banner->child()->y(), strip.height());
    test::unhover(screen.banner);
    EXPECT_EQ(screen.banner->child()->geometry(), QRect(0, 0, 900, 220));
    EXPECT_EQ(backend.tables().rows("quotes").size(), 1u);
}

// The stored count says three edits were queued but one can be read, so the layer reports 1 kept
// and 2 lost. Both keys are written before the start, because init() compares them.
TEST_F(OfflineBannerTest, ARepairedStoreCountsTheQueuedEditsItKeptAndLostAndSendsTheKeptOnes) {
    prefs.values()[QStringLiteral("qm.outbox")] = QString::fromStdString(Json::array({createQuote("q-1")}).dump());
    prefs.values()[QStringLiteral("qm.outbox.count")] = QStringLiteral("3");
    startWithStore(prefs, "repaired", 0);
    ASSERT_TRUE(offline().repair().has_value());
    EXPECT_EQ(offline().repair()->kept, 1u);
    EXPECT_EQ(offline().repair()->lost, 2u);
    EXPECT_EQ(offline().outbox().size(), 1u);
    BannerScreen screen;
    EXPECT_EQ(screen.banner->strip(), OfflineBanner::Strip::store);
    EXPECT_EQ(screen.banner->stripText(),
              QStringLiteral("This computer's store was damaged and has been repaired; the damaged file is kept beside it. "
                             "Queued changes kept: 1 (they are being sent); lost: 2."));
    test::saveGrab(screen.scope.get(), QStringLiteral("offline_banner/repaired_counts"));
    test::click(screen.banner->okButton());
    // The kept edit was hidden beneath the notice. The test is signed out, so it stays queued and
    // its strip is there to be seen after the OK.
    EXPECT_EQ(screen.banner->strip(), OfflineBanner::Strip::sending);
}

} // namespace
} // namespace tesmaro
