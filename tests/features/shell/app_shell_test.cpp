// The shell: its three layouts by window width and the rail's width animation, the entries the
// roles see in rail, bottom bar and drawer, the highlighted entries, the drawer's actions (the
// PIN lock forgotten before sign-out), and the grabs of every layout.
#include "features/shell/app_shell.h"

#include "app/pin_lock.h"
#include "features/shell/nav_item.h"
#include "features/shell/shell_drawer.h"
#include "features/shell/side_drawer.h"
#include "l10n/strings_scope.h"
#include "shared/kbd.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "tests/shared/palette_scope.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/task_wait.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace tesmaro::test {
namespace {

// Each test puts a real AppShell into a Navigator, drives it with resizes, pointer moves and
// clicks, and reads back geometry, visibility and properties through object names. config() builds
// a configuration whose callbacks only record into Calls, open() shows it and settles it, and the
// test then compares the records. Animations run on ManualAnimationDriver, so after a resize or a
// click the old state stays until the test advances or finishes the driver. PinLock is one shared
// instance, which is why ShellTest resets it before and after each test.
const QString kUser = QStringLiteral("7a2d9c10-0000-4000-8000-0000000000b7");

// The root's side of the shell: what the actions were called with, in order.
struct Calls {
    // Vectors rather than last values: a comparison with {7} also proves that the callback ran
    // exactly once and with nothing before it.
    std::vector<int> go;
    std::vector<Lang> lang;
    std::vector<bool> dark;
    int palette = 0;
    int profile = 0;
    int signOut = 0;
    int deleteAccount = 0;
    // At the moment onSignOut ran.
    std::optional<bool> unlockedAtSignOut;
    // Empty while onSignOut has not run, -1 if it ran without a navigator, otherwise the number of
    // open overlay layers; 0 means that the drawer was already gone.
    std::optional<int> layersAtSignOut;
};

class ShellTest : public ::testing::Test {
protected:
    // The lock outlives a single test within the process, so an unlock left by an earlier one
    // would otherwise decide the sign-out test.
    void SetUp() override { PinLock::instance().reset(); }

    // The widgets go first and their remaining events are delivered while the fixture's records
    // still exist; only then is the lock cleared, so nothing the shell does on its way out can
    // leave a state behind.
    void TearDown() override {
        navigator.reset();
        processEvents();
        PinLock::instance().reset();
    }

    // Each call makes a new body label without a parent, so the result has to reach a shell or its
    // body must be deleted by hand. The callbacks capture the fixture, which therefore has to
    // outlive the shell. The defaults hide nothing and select module 0.
    [[nodiscard]] AppShell::Config config(QSet<int> hidden = {}, int moduleIndex = 0) {
        AppShell::Config c;
        c.onProfile = [this] { ++calls.profile; };
        c.userName = QStringLiteral("Drita Hoxha");
        c.onPalette = [this] { ++calls.palette; };
        // The coroutine never suspends, so both snapshots below are taken during the call itself
        // and show the state the shell had reached when it signed out.
        c.onSignOut = [this]() -> QCoro::Task<> {
            ++calls.signOut;
            calls.unlockedAtSignOut = PinLock::instance().unlocked();
            calls.layersAtSignOut = navigator ? navigator->layerCount() : -1;
            co_return;
        };
        c.onDeleteAccount = [this]() -> QCoro::Task<> {
            ++calls.deleteAccount;
            co_return;
        };
        c.hiddenModules = std::move(hidden);
        c.moduleIndex = moduleIndex;
        // Only records the index. The shell's configuration keeps its old moduleIndex, so a click
        // does not move the highlight in these tests.
        c.onGo = [this](int index) { calls.go.push_back(index); };
        c.body = new QLabel(QStringLiteral("body"));
        c.body->setObjectName(QStringLiteral("body"));
        c.lang = Lang::en;
        c.onLang = [this](Lang lang) { calls.lang.push_back(lang); };
        c.dark = false;
        c.onDark = [this](bool dark) { calls.dark.push_back(dark); };
        c.companyName = QStringLiteral("Dritare Teuta sh.p.k.");
        return c;
    }

    // A window `width` px wide with the shell as its page, every animation settled.
    AppShell *open(AppShell::Config c, int width, int height = 720) {
        // A fresh navigator for each call. The shell pointer set next is a plain one that the
        // fixture never deletes, so it must not be used after the navigator is reset.
        navigator = std::make_unique<Navigator>();
        shell = new AppShell(std::move(c));
        navigator->setPage(new StringsScope(S(Lang::en), shell));
        // Sized before it is shown, so the first visible layout already belongs to the tested
        // width and does not come from a resize.
        navigator->resize(width, height);
        showAndWait(navigator.get());
        // The pointer rests on the body, away from every entry.
        QTest::mouseMove(navigator.get(), QPoint(width - 20, height / 2));
        // Plays out whatever showing the window or moving the pointer started, so tests begin from
        // settled widths.
        driver.finish();
        return shell;
    }

    // Delivers the resize but does not advance the driver: the layout changes at once while the
    // rail still has its old width. Going from 1100 to 1099 reads 232 here until the test moves
    // time on.
    void resizeTo(int width) {
        navigator->resize(width, navigator->height());
        processEvents();
    }

    // Searches from the navigator down, so it also reaches entries inside an open drawer, not just
    // those of the shell.
    [[nodiscard]] QWidget *named(const QString &name) const { return findByName(navigator.get(), name); }
    // A widget that does not exist and one that is hidden, itself or through a parent, both count
    // as not shown. Tests that need the difference call named().
    [[nodiscard]] bool shown(const QString &name) const {
        QWidget *w = named(name);
        return w != nullptr && w->isVisible();
    }

    // The module indices with a visible entry whose names start with `prefix`.
    [[nodiscard]] std::vector<int> shownModules(const QString &prefix) const {
        std::vector<int> indices;
        // Covers the nine modules 0 to 8 in ascending order, so the result compares directly with
        // a sorted list. Only numbers are appended to the prefix, which keeps "shell-bar-more" out
        // of the bar's list.
        for (int index = 0; index < 9; ++index) {
            if (shown(prefix + QString::number(index))) {
                indices.push_back(index);
            }
        }
        return indices;
    }

    // Needs the narrow layout, the one that shows the bar. A failed ASSERT leaves only this helper
    // and not the calling test, which then goes on without a drawer.
    void openDrawer() {
        QWidget *more = named(QStringLiteral("shell-bar-more"));
        ASSERT_NE(more, nullptr);
        click(more);
        driver.finish();
        ASSERT_NE(navigator->topLayer(), nullptr);
    }

    // Null when no layer is open or when the top layer holds something other than the drawer.
    [[nodiscard]] QWidget *drawer() const {
        OverlayLayer *top = navigator->topLayer();
        return top != nullptr ? top->content()->findChild<ShellDrawer *>() : nullptr;
    }

    // Clicks the drawer entry `name` and lets the drawer go.
    void chooseInDrawer(const QString &name) {
        QWidget *entry = findByName(drawer(), name);
        ASSERT_NE(entry, nullptr) << name.toStdString();
        click(entry);
        // Runs the closing animation to its end; the events delivered after it let actions that
        // wait for the closed drawer take place before the caller checks its records.
        driver.finish();
        processEvents();
    }

    // Declared before the navigator and so destroyed after it: the widgets never outlive the
    // driver of their animations.
    ManualAnimationDriver driver;
    Calls calls;
    std::unique_ptr<Navigator> navigator;
    AppShell *shell = nullptr;
};

// --- layouts by width ------------------------------------------------------------------------

struct WidthCase {
    // Window width in pixels.
    int width;
    AppShell::Layout layout;
    int rail; // settled width of the rail, 0 without one
    // Name of the saved picture, null for a case that saves none.
    const char *grab;
};
// Found by GoogleTest when it describes a parameter; a failure then names the width instead of
// dumping the struct's bytes.
void PrintTo(const WidthCase &c, std::ostream *os) { *os << c.width << " px"; }

class ShellWidth : public ShellTest, public ::testing::WithParamInterface<WidthCase> {};

// The bar with the floating bell and the rail exclude each other, so one flag decides all three
// visibility checks.
TEST_P(ShellWidth, ChoosesTheLayoutAndTheRailWidth) {
    const WidthCase &c = GetParam();
    open(config(), c.width);
    EXPECT_EQ(shell->layout(), c.layout);
    EXPECT_EQ(shell->railWidth(), c.rail);
    const bool narrow = c.layout == AppShell::Layout::Narrow;
    EXPECT_EQ(shown(QStringLiteral("shell-bar")), narrow);
    EXPECT_EQ(shown(QStringLiteral("shell-rail")), !narrow);
    EXPECT_EQ(shown(QStringLiteral("shell-floating-bell")), narrow);
    QWidget *body = named(QStringLiteral("body"));
    ASSERT_NE(body, nullptr);
    if (narrow) {
        // The bar takes the lower 60 px over the full width, which leaves the body 660 of the 720
        // px.
        EXPECT_EQ(body->geometry(), QRect(0, 0, c.width, 720 - 60));
        QWidget *bell = named(QStringLiteral("shell-floating-bell"));
        // QRect's right edge is its last pixel column, hence the extra 1. At a width of 759 the
        // last column is 758, and with a gap of 4 px the bell ends at 754.
        EXPECT_EQ(bell->geometry().topRight(), QPoint(c.width - 1 - 4, 4));
    } else {
        EXPECT_EQ(named(QStringLiteral("shell-rail"))->width(), c.rail);
        // Rail and body share the width without gap or overlap: at 760 the body is 704 px wide
        // beside a rail of 56, at 1100 it is 868 beside 232.
        EXPECT_EQ(body->geometry(), QRect(c.rail, 0, c.width - c.rail, 720));
    }
    if (c.grab != nullptr) {
        saveGrab(navigator.get(), QStringLiteral("shell/%1").arg(QString::fromUtf8(c.grab)));
    }
}

// The values sit on both sides of each limit, 759 and 760 as well as 1099 and 1100, so a
// comparison that is off by one fails. 1099 saves no picture because its layout is the one already
// grabbed at 760.
INSTANTIATE_TEST_SUITE_P(Widths, ShellWidth,
                         ::testing::Values(WidthCase{759, AppShell::Layout::Narrow, 0, "narrow-759"},
                                           WidthCase{760, AppShell::Layout::Compact, 56, "compact-760"},
                                           WidthCase{1099, AppShell::Layout::Compact, 56, nullptr},
                                           WidthCase{1100, AppShell::Layout::Wide, 232, "wide-1100"}));

TEST_F(ShellTest, TheRailMovesBetweenItsWidthsOverTheAnimationAndTheBodyFollows) {
    open(config(), 1100);
    resizeTo(1099);
    EXPECT_EQ(shell->layout(), AppShell::Layout::Compact);
    EXPECT_EQ(shell->railWidth(), 232); // nothing moved yet
    // The rail has 176 px to go, from 232 down to 56, and this is half of its time.
    driver.advance(110);
    const int halfway = shell->railWidth();
    // Half the time of 220 ms on the standard curve, which has gone most of the way by then.
    EXPECT_NEAR(halfway, 232 - 176 * Curve::standard().transform(0.5), 1.0);
    // 88 is half of the 176 px, so a linear animation would stand at 144 here and fail; the curve
    // has to be ahead of that.
    EXPECT_LT(halfway, 232 - 88);
    // The body is laid out again during the animation and not just at its end, so it always starts
    // where the rail stops.
    EXPECT_EQ(named(QStringLiteral("body"))->x(), halfway);
    saveGrab(navigator.get(), QStringLiteral("shell/rail-halfway"));
    // The second half completes the 220 ms, and the exact end value shows that the animation does
    // not run longer.
    driver.advance(110);
    EXPECT_EQ(shell->railWidth(), 56);
    EXPECT_EQ(named(QStringLiteral("body"))->x(), 56);

    resizeTo(1100);
    // The way back is only bounded: strictly between both widths after 50 ms proves that widening
    // is animated too.
    driver.advance(50);
    EXPECT_GT(shell->railWidth(), 56);
    EXPECT_LT(shell->railWidth(), 232);
    driver.finish();
    EXPECT_EQ(shell->railWidth(), 232);
}

TEST_F(ShellTest, ARebuildDuringTheAnimationLetsItRunOnAndKeepsTheHover) {
    open(config(), 1100);
    // Fetched once and used again after setConfig, so the test also relies on the rail keeping its
    // entry objects. Entries built anew would lose the hover.
    auto *entry = qobject_cast<_NavItem *>(named(QStringLiteral("shell-nav-3")));
    ASSERT_NE(entry, nullptr);
    hover(entry);
    ASSERT_TRUE(entry->hovered());
    resizeTo(1099);
    driver.advance(60);
    const int before = shell->railWidth();
    // Makes sure that the animation is really under way; otherwise an unchanged width after the
    // rebuild would prove nothing.
    ASSERT_LT(before, 232);

    // Module 3 was not the current one before, so active() turning true shows that the new
    // configuration arrived. The width must neither jump to 56 nor start again from 232.
    shell->setConfig(config({}, 3));
    EXPECT_EQ(shell->railWidth(), before);
    EXPECT_TRUE(entry->hovered());
    EXPECT_TRUE(entry->active());
    // Time moves on after the rebuild, and a width below the earlier one shows that the animation
    // was not stopped by it.
    driver.advance(60);
    EXPECT_LT(shell->railWidth(), before);
    driver.finish();
    EXPECT_EQ(shell->railWidth(), 56);
}

// The narrow layout has no rail and so no width to start from. The driver is not advanced after
// the resize, which is why 232 has to be there immediately.
TEST_F(ShellTest, ComingBackFromTheNarrowLayoutTheRailTakesItsWidthAtOnce) {
    open(config(), 700);
    resizeTo(1200);
    EXPECT_EQ(shell->layout(), AppShell::Layout::Wide);
    EXPECT_EQ(shell->railWidth(), 232);
}

// --- entries by role -------------------------------------------------------------------------

struct ShellRoleCase {
    // Only labels the case; what the shell shows follows from the hidden set.
    const char *role;
    QSet<int> hidden;
    std::vector<int> rail;   // also the drawer's modules
    std::vector<int> bar;    // before "More"
};
void PrintTo(const ShellRoleCase &c, std::ostream *os) { *os << c.role; }

class ShellRole : public ShellTest, public ::testing::WithParamInterface<ShellRoleCase> {};

// The same hidden set is followed through all layouts in one window: wide at 1280, compact at 900,
// and narrow at 420 with the drawer.
TEST_P(ShellRole, RailBarAndDrawerListTheModulesTheRoleShows) {
    const ShellRoleCase &c = GetParam();
    open(config(c.hidden), 1280);
    EXPECT_EQ(shownModules(QStringLiteral("shell-nav-")), c.rail);
    resizeTo(900);
    EXPECT_EQ(shownModules(QStringLiteral("shell-nav-")), c.rail);

    resizeTo(420);
    EXPECT_EQ(shownModules(QStringLiteral("shell-bar-")), c.bar);
    EXPECT_TRUE(shown(QStringLiteral("shell-bar-more")));
    openDrawer();
    EXPECT_EQ(shownModules(QStringLiteral("shell-drawer-module-")), c.rail);
}

// The bar offers 0, 1, 3 and 6 less the hidden ones and does not fill the gaps: "production" hides
// 1 and 6 and keeps just 0 and 3. "accountant" hides only 8, which has no place in the bar, so its
// bar stays complete.
INSTANTIATE_TEST_SUITE_P(
    Roles, ShellRole,
    ::testing::Values(ShellRoleCase{"owner", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 3, 6}},
                      ShellRoleCase{"admin", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 3, 6}},
                      ShellRoleCase{"production", {1, 2, 6, 8}, {0, 3, 4, 5, 7}, {0, 3}},
                      ShellRoleCase{"partner", {3, 4, 6, 8}, {0, 1, 2, 5, 7}, {0, 1}},
                      ShellRoleCase{"accountant", {8}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 3, 6}}),
    [](const ::testing::TestParamInfo<ShellRoleCase> &info) { return std::string(info.param.role); });

TEST_F(ShellTest, ARailEntryShowsTheCurrentModuleAndGoesToItsOwn) {
    open(config({}, 4), 1280);
    for (int index = 0; index < 9; ++index) {
        SCOPED_TRACE(index);
        auto *entry = qobject_cast<_NavItem *>(named(QStringLiteral("shell-nav-%1").arg(index)));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->active(), index == 4);
        EXPECT_FALSE(entry->compact());
        // A wide entry shows its label, so a tooltip is expected only in the compact rail, where
        // the label is missing.
        EXPECT_TRUE(entry->toolTip().isEmpty());
        EXPECT_EQ(entry->cursor().shape(), Qt::PointingHandCursor);
    }
    click(named(QStringLiteral("shell-nav-7")));
    EXPECT_EQ(calls.go, std::vector<int>{7});

    resizeTo(800);
    // The rail's animation has not advanced yet, so the entry must switch to its compact form with
    // the layout and not with the settled width.
    auto *compact = qobject_cast<_NavItem *>(named(QStringLiteral("shell-nav-8")));
    EXPECT_TRUE(compact->compact());
    EXPECT_EQ(compact->toolTip(), QStringLiteral("Team"));
}

struct HighlightCase {
    int moduleIndex;
    int barEntry; // -1: none, "More" is
};
void PrintTo(const HighlightCase &c, std::ostream *os) { *os << "module " << c.moduleIndex; }

class ShellBarHighlight : public ShellTest, public ::testing::WithParamInterface<HighlightCase> {};

// Exactly one bar button is current for each module. With module 3 it is the entry 3; module 4 has
// no entry there, so "More" takes the mark.
TEST_P(ShellBarHighlight, TheCurrentModulesEntryOrElseMore) {
    const HighlightCase &c = GetParam();
    open(config({}, c.moduleIndex), 759);
    for (int index : {0, 1, 3, 6}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(named(QStringLiteral("shell-bar-%1").arg(index))->property("current").toBool(),
                  index == c.barEntry);
    }
    EXPECT_EQ(named(QStringLiteral("shell-bar-more"))->property("current").toBool(), c.barEntry < 0);
}

// Lists all nine modules: four have their own entry and five fall back to "More".
INSTANTIATE_TEST_SUITE_P(Modules, ShellBarHighlight,
                         ::testing::Values(HighlightCase{0, 0}, HighlightCase{1, 1}, HighlightCase{2, -1},
                                           HighlightCase{3, 3}, HighlightCase{4, -1}, HighlightCase{5, -1},
                                           HighlightCase{6, 6}, HighlightCase{7, -1}, HighlightCase{8, -1}));

TEST_F(ShellTest, ABarEntryGoesToItsModule) {
    open(config(), 600);
    click(named(QStringLiteral("shell-bar-3")));
    click(named(QStringLiteral("shell-bar-6")));
    EXPECT_EQ(calls.go, (std::vector<int>{3, 6}));
    // A bar entry goes straight to its module; only "More" opens a layer.
    EXPECT_EQ(navigator->layerCount(), 0);
}

// --- wide rail: search, language, profile; compact rail: theme ---------------------------------

TEST_F(ShellTest, AFloatingMessageRisesAboveTheBottomBarAndComesBackDownWithTheRail) {
    open(config(), 700, 640);
    VToastHost *messages = navigator->messages();
    // As the root shows a new notification: an action, and it stays until tapped.
    messages->show(QStringLiteral("Quote accepted · Q-2026-0042"), false,
                   {.label = QStringLiteral("Open"), .onTap = {}, .durationMs = 6000, .persist = true});
    driver.advance(400);
    VToast *toast = messages->current();
    ASSERT_NE(toast, nullptr);
    QWidget *bar = named(QStringLiteral("shell-bar"));
    ASSERT_NE(bar, nullptr);
    // Brings the bar into the navigator's coordinates, so that it can be compared with the
    // message, which is not a child of the bar.
    const QRect barAt(bar->mapTo(navigator.get(), QPoint(0, 0)), bar->size());
    // The visible box is placed inside the toast widget, so the widget's position has to be added
    // before it is measured against the bar.
    const QRect boxAt = toast->box().translated(toast->pos());
    // QRect::bottom() is the last row inside the box; adding 1 gives the edge from which the gap
    // to the bar is counted.
    EXPECT_EQ(boxAt.bottom() + 1, barAt.top() - VToastHost::kAboveBar);
    EXPECT_FALSE(toast->geometry().intersects(barAt));
    saveGrab(navigator.get(), QStringLiteral("shell/narrow-message-above-bar"));

    // Without the bar the message sits its usual distance above the window's edge.
    resizeTo(900);
    EXPECT_EQ(toast->box().translated(toast->pos()).bottom() + 1, navigator->height() - VToastHost::kBottom);
    resizeTo(700);
    // barAt can be used again: the window is back at 700 and resizeTo never changed its height, so
    // the bar stands where it was. The message has to follow without being shown anew.
    EXPECT_EQ(toast->box().translated(toast->pos()).bottom() + 1, barAt.top() - VToastHost::kAboveBar);
}

TEST_F(ShellTest, TheSearchFieldAndItsKeyCapShowOnlyInTheWideRailAndOpenThePalette) {
    open(config(), 1100);
    ASSERT_TRUE(shown(QStringLiteral("shell-search")));
    // The pointer is kept over the resizes below, so the key cap has to be hidden in the other
    // layouts and not deleted.
    auto *key = findByName<Kbd>(navigator.get(), QStringLiteral("shell-search-key"));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->isVisible());
    // The platform's own modifier: Ctrl here, Command on Apple's systems.
    EXPECT_EQ(key->text(), Kbd::shortcut(QLatin1Char('K')));
    EXPECT_EQ(named(QStringLiteral("shell-search"))->accessibleName(), QStringLiteral("Search or jump to…"));
    click(named(QStringLiteral("shell-search")));
    EXPECT_EQ(calls.palette, 1);

    // The first width below the wide layout, the smallest compact one and the largest narrow one.
    // At 1099 the rail is still 232 px wide when this is checked, so the field goes with the
    // layout and does not wait for the animation.
    for (int width : {1099, 760, 759}) {
        SCOPED_TRACE(width);
        resizeTo(width);
        EXPECT_FALSE(shown(QStringLiteral("shell-search")));
        EXPECT_FALSE(key->isVisible());
    }
}

TEST_F(ShellTest, TheWideRailsLanguageSwitchCallsOnLang) {
    open(config(), 1280);
    QWidget *langs = named(QStringLiteral("shell-lang"));
    ASSERT_NE(langs, nullptr);
    // Looked up inside the language switch because segment names are general and could occur in
    // another switch. onLang only records, so the shell stays in English and both clicks are a
    // change.
    click(findByName(langs, QStringLiteral("segment-2")));
    click(findByName(langs, QStringLiteral("segment-0")));
    EXPECT_EQ(calls.lang, (std::vector<Lang>{Lang::sr, Lang::sq}));
    resizeTo(1000);
    EXPECT_FALSE(shown(QStringLiteral("shell-lang")));
    EXPECT_FALSE(shown(QStringLiteral("shell-profile")));
}

struct NameCase {
    const char *userName;
    const char *initial;
};
void PrintTo(const NameCase &c, std::ostream *os) { *os << '"' << c.userName << '"'; }

class ShellProfile : public ShellTest, public ::testing::WithParamInterface<NameCase> {};

// "initial" is what the avatar shows, "detail" the name exactly as configured: "drita hoxha" gives
// the capital D, while the detail stays in lower case.
TEST_P(ShellProfile, TheAvatarShowsTheFirstLetterOrAQuestionMark) {
    AppShell::Config c = config();
    c.userName = QString::fromUtf8(GetParam().userName);
    open(std::move(c), 1280);
    QWidget *profile = named(QStringLiteral("shell-profile"));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->property("initial").toString(), QString::fromUtf8(GetParam().initial));
    EXPECT_EQ(profile->property("detail").toString(), QString::fromUtf8(GetParam().userName));
    click(profile);
    EXPECT_EQ(calls.profile, 1);
}

// "ëmira" starts with a letter of two bytes in UTF-8, which catches an initial cut from bytes; the
// empty name has no first letter and gets the question mark.
INSTANTIATE_TEST_SUITE_P(Names, ShellProfile,
                         ::testing::Values(NameCase{"drita hoxha", "D"}, NameCase{"ëmira@teuta.al", "Ë"},
                                           NameCase{"", "?"}));

struct ShellThemeCase {
    bool dark;
    const char *where; // "rail" or "drawer"
};
void PrintTo(const ShellThemeCase &c, std::ostream *os) { *os << c.where << (c.dark ? " dark" : " light"); }

class ShellTheme : public ShellTest, public ::testing::WithParamInterface<ShellThemeCase> {};

// The callback gets the wanted state, not the current one: a shell with dark = false must ask for
// true. Rail and drawer have separate buttons and both have to follow this rule.
TEST_P(ShellTheme, TheThemeButtonAsksForTheOtherPalette) {
    const ShellThemeCase &c = GetParam();
    AppShell::Config conf = config();
    conf.dark = c.dark;
    if (QString::fromUtf8(c.where) == QStringLiteral("rail")) {
        open(std::move(conf), 900);
        click(named(QStringLiteral("shell-theme")));
    } else {
        open(std::move(conf), 600);
        openDrawer();
        chooseInDrawer(QStringLiteral("shell-drawer-theme"));
        EXPECT_EQ(navigator->layerCount(), 0);
    }
    // With braces this is a list of one element, so the comparison also fails when the button
    // calls twice.
    EXPECT_EQ(calls.dark, std::vector<bool>{!c.dark});
}

INSTANTIATE_TEST_SUITE_P(Themes, ShellTheme,
                         ::testing::Values(ShellThemeCase{false, "rail"}, ShellThemeCase{true, "rail"},
                                           ShellThemeCase{false, "drawer"}, ShellThemeCase{true, "drawer"}));

// The two buttons trade places at the layout change, so both are checked on both sides, with the
// same window.
TEST_F(ShellTest, TheWideRailHasNoThemeButtonAndTheCompactRailNoBell) {
    open(config(), 1280);
    EXPECT_FALSE(shown(QStringLiteral("shell-theme")));
    EXPECT_TRUE(shown(QStringLiteral("notification-bell-button")));
    resizeTo(800);
    EXPECT_TRUE(shown(QStringLiteral("shell-theme")));
    EXPECT_FALSE(shown(QStringLiteral("notification-bell-button")));
}

// --- the drawer ------------------------------------------------------------------------------

TEST_F(ShellTest, TheDrawerSitsAtTheRightEdgeAndClosesOnTheDimmedArea) {
    open(config(), 600);
    openDrawer();
    QWidget *frame = findByName(navigator->topLayer(), QStringLiteral("side-drawer"));
    ASSERT_NE(frame, nullptr);
    const QRect placed = navigator->topLayer()->content()->geometry();
    EXPECT_EQ(placed, QRect(600 - 320, 0, 320, 720)); // 78 % of 600 is 468, clamped to 320
    saveGrab(navigator.get(), QStringLiteral("shell/drawer-open"));

    // The drawer covers x from 280 to 599, so a click at 100 lands on the dimmed area.
    click(navigator->topLayer(), QPoint(100, 300));
    driver.finish();
    processEvents();
    EXPECT_EQ(navigator->layerCount(), 0);
    // Dismissing is not a choice: the drawer closes without any of these callbacks running.
    EXPECT_TRUE(calls.go.empty());
    EXPECT_EQ(calls.signOut + calls.profile + calls.deleteAccount, 0);
}

// Tests showSideDrawer without a shell. Every round has its own navigator, and the driver,
// declared outside the loop, outlives them all.
TEST(SideDrawer, WidthIsSeventyEightPercentClampedTo240To320) {
    ManualAnimationDriver driver;
    struct Case {
        int window;
        int drawer;
    };
    // 78 % of 307 is 239.46 and is raised to 240, 320 gives 249.6 and rounds to 250, 400 gives
    // exactly 312, and 411 gives 320.58, just over the upper limit. 300 and 700 lie well outside
    // the range.
    for (const Case c : {Case{300, 240}, Case{307, 240}, Case{320, 250}, Case{400, 312}, Case{411, 320},
                         Case{700, 320}}) {
        SCOPED_TRACE(c.window);
        Navigator navigator;
        navigator.resize(c.window, 500);
        showAndWait(&navigator);
        // The builder returns an empty widget, so the measured width comes from the drawer's rule
        // and not from its content.
        showSideDrawer(&navigator, Qt::white, [](QWidget *) { return new QWidget; });
        driver.finish();
        ASSERT_NE(navigator.topLayer(), nullptr);
        const QRect placed = navigator.topLayer()->content()->geometry();
        EXPECT_EQ(placed.width(), c.drawer);
        EXPECT_EQ(placed.right(), c.window - 1);
        EXPECT_EQ(placed.height(), 500);
        navigator.topLayer()->dismiss();
        processEvents();
    }
}

TEST_F(ShellTest, TheDrawerSlidesInFromTheRight) {
    open(config(), 600);
    // Clicks the entry directly, since openDrawer() would finish the animation that is to be
    // watched.
    click(named(QStringLiteral("shell-bar-more")));
    ASSERT_NE(navigator->topLayer(), nullptr);
    QWidget *content = navigator->topLayer()->content();
    const int start = content->x();
    driver.advance(60);
    const int during = content->x();
    driver.finish();
    // At the start the drawer lies at or beyond the last column of the window. After 60 ms it must
    // be on its way, and it settles at 280, which is 600 less its width of 320.
    EXPECT_GE(start, 600 - 1);
    EXPECT_LT(during, start);
    EXPECT_GT(during, 280);
    EXPECT_EQ(content->x(), 280);
}

TEST_F(ShellTest, SignOutForgetsThePinUnlockFirstAndRunsAfterTheDrawerClosed) {
    FakePreferences prefs;
    waitForTask(PinLock::instance().set(kUser, QStringLiteral("2580")));
    // Without this the lock could have been closed all along, and the false seen at sign-out would
    // prove nothing.
    ASSERT_TRUE(PinLock::instance().unlocked());
    open(config(), 600);
    openDrawer();
    chooseInDrawer(QStringLiteral("shell-drawer-sign-out"));
    EXPECT_EQ(calls.signOut, 1);
    // Compared as optionals, so the check fails both when the lock was still open and when the
    // callback never ran.
    EXPECT_EQ(calls.unlockedAtSignOut, std::optional<bool>(false));
    EXPECT_EQ(calls.layersAtSignOut, std::optional<int>(0));
    // The PIN itself is still set after signing out: only the unlock is forgotten, and the same
    // user has to enter it again.
    EXPECT_TRUE(waitForTask(PinLock::instance().needsUnlock(kUser)));
}

struct EntryCase {
    const char *entry;
    // -1 when the entry must not call onGo. The other defaults likewise mean that the callback
    // stays silent.
    int go = -1;
    std::optional<Lang> lang;
    int profile = 0;
    int deleteAccount = 0;
};
void PrintTo(const EntryCase &c, std::ostream *os) { *os << c.entry; }

class ShellDrawerEntry : public ShellTest, public ::testing::WithParamInterface<EntryCase> {};

// Each case compares the records of the other actions too, so an entry that triggers its
// neighbour's action as well is caught.
TEST_P(ShellDrawerEntry, ClosesTheDrawerThenActs) {
    const EntryCase &c = GetParam();
    open(config(), 700);
    openDrawer();
    chooseInDrawer(QString::fromUtf8(c.entry));
    EXPECT_EQ(navigator->layerCount(), 0);
    EXPECT_EQ(calls.go, c.go < 0 ? std::vector<int>{} : std::vector<int>{c.go});
    // The case for English chooses the language that is already set; onLang has to run for it all
    // the same.
    EXPECT_EQ(calls.lang, c.lang ? std::vector<Lang>{*c.lang} : std::vector<Lang>{});
    EXPECT_EQ(calls.profile, c.profile);
    EXPECT_EQ(calls.deleteAccount, c.deleteAccount);
    EXPECT_EQ(calls.signOut, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ShellDrawerEntry,
    ::testing::Values(EntryCase{"shell-drawer-module-2", 2, {}, 0, 0}, EntryCase{"shell-drawer-module-8", 8, {}, 0, 0},
                      EntryCase{"shell-drawer-lang-sq", -1, Lang::sq, 0, 0},
                      EntryCase{"shell-drawer-lang-en", -1, Lang::en, 0, 0},
                      EntryCase{"shell-drawer-lang-sr", -1, Lang::sr, 0, 0}, EntryCase{"shell-drawer-profile", -1, {}, 1, 0},
                      EntryCase{"shell-drawer-delete", -1, {}, 0, 1}),
    [](const ::testing::TestParamInfo<EntryCase> &info) {
        // Drops the 13 characters of "shell-drawer-". GoogleTest allows no hyphens in test names,
        // so "shell-drawer-lang-sq" becomes "lang_sq".
        QString name = QString::fromUtf8(info.param.entry).mid(13);
        return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });

TEST_F(ShellTest, TheDrawerHeaderMarksTheCurrentLanguageAndTheCurrentModule) {
    AppShell::Config c = config({}, 5);
    // The screen's strings stay English, as open() sets them. The mark therefore has to come from
    // the configured language and not from the StringsScope.
    c.lang = Lang::sr;
    open(std::move(c), 700);
    openDrawer();
    EXPECT_FALSE(findByName(drawer(), QStringLiteral("shell-drawer-lang-sq"))->property("current").toBool());
    EXPECT_FALSE(findByName(drawer(), QStringLiteral("shell-drawer-lang-en"))->property("current").toBool());
    EXPECT_TRUE(findByName(drawer(), QStringLiteral("shell-drawer-lang-sr"))->property("current").toBool());
    for (int index = 0; index < 9; ++index) {
        SCOPED_TRACE(index);
        QWidget *entry = findByName(drawer(), QStringLiteral("shell-drawer-module-%1").arg(index));
        EXPECT_EQ(entry->property("accent").toBool(), index == 5);
    }
}

// The wide rail and the drawer show the same two strings, so one shell is checked at both widths;
// the widgets have to remain in place although there is no text for them.
TEST_F(ShellTest, EmptyNamesLeaveEmptyLines) {
    AppShell::Config c = config();
    c.userName.clear();
    c.companyName.clear();
    open(std::move(c), 1280);
    EXPECT_EQ(named(QStringLiteral("shell-title"))->property("company").toString(), QString());
    saveGrab(navigator.get(), QStringLiteral("shell/wide-empty-names"));
    resizeTo(700);
    openDrawer();
    EXPECT_EQ(findByName(drawer(), QStringLiteral("shell-drawer-company"))->property("text").toString(), QString());
    EXPECT_EQ(findByName(drawer(), QStringLiteral("shell-drawer-profile"))->property("detail").toString(), QString());
    saveGrab(navigator.get(), QStringLiteral("shell/drawer-empty-names"));
}

// Nobody is signed in here, so there is no user whose PIN could be set: the drawer closes as for
// other entries and no layer follows it.
TEST_F(ShellTest, ThePinEntryWithoutASignedInUserOpensNothing) {
    open(config(), 700);
    openDrawer();
    chooseInDrawer(QStringLiteral("shell-drawer-pin"));
    EXPECT_EQ(navigator->layerCount(), 0);
}

// A signed-in user: the PIN entry opens the PIN settings on the shell's screen.
class ShellSignedInTest : public SignInTest {
protected:
    // The widgets go while the session still exists, then the shared AuthClient is signed out, and
    // only then does the base class take down its part.
    void TearDown() override {
        navigator.reset();
        processEvents();
        awaitTask(AuthClient::instance().signOut());
        SignInTest::TearDown();
    }
    // Comes before the navigator so that it is destroyed after it.
    ManualAnimationDriver driver;
    std::unique_ptr<Navigator> navigator;
};

TEST_F(ShellSignedInTest, ThePinEntryOpensThePinSettingsOfTheSignedInUser) {
    const QString email = QStringLiteral("drita@teuta.al");
    auth.addUser(email, QStringLiteral("correct horse 7"));
    awaitTask(AuthClient::instance().signInWithPassword(email, QStringLiteral("correct horse 7")));
    // The PIN entry opens nothing without a session, so a failed sign-in has to show here and not
    // as a timeout further down.
    ASSERT_TRUE(AuthClient::instance().currentSession().has_value());

    navigator = std::make_unique<Navigator>();
    // No callbacks and no body are set: the shell must open the PIN settings by itself, without
    // help from the root.
    AppShell::Config c;
    c.lang = Lang::en;
    auto *shell = new AppShell(std::move(c));
    navigator->setPage(new StringsScope(S(Lang::en), shell));
    navigator->resize(700, 720);
    showAndWait(navigator.get());
    click(findByName(navigator.get(), QStringLiteral("shell-bar-more")));
    driver.finish();
    QWidget *entry = findByName(navigator->topLayer(), QStringLiteral("shell-drawer-pin"));
    ASSERT_NE(entry, nullptr);
    click(entry);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Nothing else moves the animations while the test waits, so each poll has to advance
            // them; otherwise the drawer would never finish closing.
            driver.frame();
            OverlayLayer *top = navigator->topLayer();
            // Between the closing drawer and the opening settings there may be no layer at all, so
            // a null top only means that the wait goes on.
            return top != nullptr && findByName(top, QStringLiteral("pinSettings")) != nullptr;
        },
        5000));
    EXPECT_EQ(navigator->layerCount(), 1); // the drawer is gone
    driver.finish();
    saveGrab(navigator.get(), QStringLiteral("shell/pin-settings"));
    navigator->topLayer()->dismiss();
    processEvents();
}

TEST_F(ShellTest, ANewBodyReplacesAndDeletesTheOldOne) {
    open(config(), 1280);
    // A QPointer turns null when its object is deleted, so the check below never touches a dead
    // widget.
    QPointer<QWidget> old = named(QStringLiteral("body"));
    AppShell::Config next = config({}, 1);
    // Taken before the configuration is moved into the shell.
    QWidget *fresh = next.body;
    shell->setConfig(std::move(next));
    processEvents();
    // processEvents() alone does not carry out deleteLater() when no event loop is running, so the
    // deferred deletions are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(fresh->parentWidget(), shell);
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(fresh->geometry(), QRect(232, 0, 1280 - 232, 720));

    // The same body again stays.
    AppShell::Config same = config({}, 2);
    // config() made a label that no shell will own. It is deleted here and replaced by the body
    // already on screen, which setConfig must recognise and not delete as the old one.
    delete same.body;
    same.body = fresh;
    shell->setConfig(std::move(same));
    processEvents();
    EXPECT_EQ(shell->config().body, fresh);
    EXPECT_TRUE(fresh->isVisible());
}

TEST_F(ShellTest, LabelsFollowTheLanguageOfTheScreen) {
    open(config(), 1280);
    auto *scope = qobject_cast<StringsScope *>(navigator->page());
    ASSERT_NE(scope, nullptr);
    auto *team = qobject_cast<_NavItem *>(named(QStringLiteral("shell-nav-8")));
    EXPECT_EQ(team->item().label, QStringLiteral("Team"));
    // Only the scope changes and setConfig is not called, so the shell has to pick up the new
    // strings by itself. The entry pointer stays in use, which means that the label changes inside
    // the existing entry.
    scope->setS(S(Lang::sq));
    EXPECT_EQ(team->item().label, QStringLiteral("Ekipi"));
    EXPECT_EQ(named(QStringLiteral("shell-search"))->accessibleName(), QStringLiteral("Kërko ose shko te…"));
    scope->setS(S(Lang::sr));
    EXPECT_EQ(team->item().label, QStringLiteral("Tim"));
}

TEST(ShellItems, NineEntriesInModuleOrderWithTheirOwnIcons) {
    const std::vector<ShellItem> items = AppShell::_items(S(Lang::en));
    const std::vector<QString> labels{"Dashboard", "Quotes",  "Customers", "Production", "Stock & purchasing",
                                      "Field",     "Finance", "Catalogue", "Team"};
    ASSERT_EQ(items.size(), 9u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].label, labels[i]);
        EXPECT_FALSE(items[i].icon.isNull());
        // Compares each icon with all earlier ones, 36 pairs in total, so two modules can't share
        // an icon unnoticed.
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(items[i].icon, items[j].icon);
        }
    }
    // One sample each is enough here to show that the labels come from the strings passed in and
    // not from a fixed language.
    EXPECT_EQ(AppShell::_items(S(Lang::sq))[0].label, QStringLiteral("Paneli"));
    EXPECT_EQ(AppShell::_items(S(Lang::sr))[4].label, QStringLiteral("Zalihe i nabavka"));
}

// --- grabs -----------------------------------------------------------------------------------

TEST_F(ShellTest, GrabsOfTheWideRailInTheDarkPaletteAndTheCompactRail) {
    // Has to be in place before the shell is built and stays until the test ends, so that all
    // three pictures use the dark colours. The dark flag in the configuration is set separately
    // below.
    PaletteScope dark(VColors::darkPalette());
    AppShell::Config c = config({}, 1);
    c.dark = true;
    open(std::move(c), 1280);
    saveGrab(navigator.get(), QStringLiteral("shell/wide-dark"));
    resizeTo(900);
    // The resize leaves the rail at its old width, so without this the picture would show it wide
    // instead of settled at 56 px.
    driver.finish();
    saveGrab(navigator.get(), QStringLiteral("shell/compact-dark"));
    resizeTo(600);
    openDrawer();
    saveGrab(navigator.get(), QStringLiteral("shell/drawer-dark"));
}

} // namespace
} // namespace tesmaro::test
