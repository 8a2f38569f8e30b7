// Grabs of the frame's screens as the root view shows them, at 360, 700, 900 and 1440 px in
// both palettes, for a person to look at: sign-in, company set-up, the PIN screen, the suspended
// notice, the shell with the dashboard, the notification list and the profile. Each grab also
// checks that nothing of the screen reaches beyond the window.
#include "root/tesmaro_app.h"

#include "app/pin_lock.h"
#include "app/push.h"
#include "core/theme_controller.h"
#include "features/shell/notification_bell.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>

#include <array>
#include <memory>

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;
using GrabScreen = TesmaroApp::Screen;

const QString kGrabPassword = QStringLiteral("dritare-2026");
// open() takes the last entry as the window's first width, so the widest stays at the end. Each
// entry adds one grab per screen and palette: four widths and two palettes make eight pictures of
// the sign-in page.
constexpr std::array<int, 4> kGrabWidths{360, 700, 900, 1440};
constexpr int kGrabHeight = 860;

// The parameter is the palette, true for dark, so each test below runs twice. A test fills the
// local tables, calls open() and signIn(), waits with reaches() for the screen that the data leads
// to, and only then grabs it; grabbing earlier would picture a splash or the previous screen.
class ScreenGrabs : public SignInTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        PinLock::instance().reset();
        Catalog::setCurrent(std::make_shared<const Catalog>(Catalog::demo()));
        backend.tables().setDefault("norms", "is_active", true);
        backend.tables().insert("companies", {{"id", idFor("c-alfa")}, {"name", "Dritare Alfa Sh.p.k."}, {"status", "active"}});
        backend.tables().insert("companies", {{"id", idFor("c-gama")}, {"name", "Gama Dyer"}, {"status", "suspended"}});
        backend.tables().insert("systems", {{"id", idFor("s-alfa")}, {"company_id", idFor("c-alfa")}, {"name", "PVC 70"},
                                            {"material", "pvc"}, {"sort", 0}, {"is_active", true}});
        // Nobody here is a platform operator; a true answer would lead to the operators' screen
        // instead of the company screens being grabbed.
        backend.onRpc("is_platform_admin", [](const Json &, const HttpRequest &) { return Json(false); }, QStringList{});
    }

    void TearDown() override {
        // The app is built on a reference to the client, so it goes first, and the events it
        // leaves behind run before the client goes. The PIN lock and the theme controller are
        // shared by the whole process: a dark run has to give the light palette back for the tests
        // that follow.
        app.reset();
        processEvents();
        client.reset();
        PinLock::instance().reset();
        ThemeController::instance().setPalette(VColors::lightPalette(), false);
        SignInTest::TearDown();
    }

    [[nodiscard]] bool dark() const { return GetParam(); }
    [[nodiscard]] QString palette() const { return dark() ? QStringLiteral("dark") : QStringLiteral("light"); }

    // A user with the grabs' password; a member of the company named by the test ("c-alfa") unless
    // that is null.
    QString addUser(const QString &email, const char *companyId, const char *role = "owner") {
        const QString id = auth.addUser(email, kGrabPassword, {{"full_name", "Drita Gashi"}});
        if (companyId != nullptr) {
            backend.tables().insert("memberships", {{"user_id", id.toStdString()},
                                                    {"company_id", idFor(companyId)},
                                                    {"role", role},
                                                    {"is_active", true}});
        }
        return id;
    }

    void open() {
        TesmaroApp::StartParams params{{QStringLiteral("lang"), QStringLiteral("en")}};
        // Light is passed as no parameter at all, so the light grabs rely on the default theme.
        if (dark()) params.insert(QStringLiteral("theme"), QStringLiteral("dark"));
        app = std::make_unique<TesmaroApp>(params, *client, TesmaroApp::Services::real());
        app->resize(kGrabWidths.back(), kGrabHeight);
        showAndWait(app.get());
    }

    // Returns when the sign-in call has ended, not when the new screen is up; reaches() waits for
    // that.
    void signIn(const QString &email) { awaitTask(app->session().signIn(email, kGrabPassword)); }

    [[nodiscard]] bool reaches(GrabScreen screen) {
        return eventually([&] { return app->screen() == screen; }, 10s);
    }

    // Lets loads, layouts and animations settle.
    void settle(int ms = 400) {
        QTest::qWait(ms);
        processEvents();
    }

    // The window at each width, grabbed as <folder>/<name>_<width>_<palette>.
    void grabAtEveryWidth(const QString &name, const std::function<void(int)> &before = {}) {
        for (const int width : kGrabWidths) {
            SCOPED_TRACE(width);
            app->resize(width, kGrabHeight);
            settle();
            // Runs after the resize has settled, since what it does, such as scrolling to the end,
            // depends on the layout at that width.
            if (before) before(width);
            expectInsideTheWindow();
            EXPECT_FALSE(saveGrab(app.get(), QStringLiteral("screens/%1_%2_%3").arg(name).arg(width).arg(palette()))
                             .isEmpty());
        }
    }

    // No visible widget of the screen sticks out of the window at the sides.
    void expectInsideTheWindow() {
        // Both rectangles are in the app's own coordinates, with one pixel of tolerance at each
        // side. At width 360 the window runs from 0 to 359, because QRect::right() is left + width
        // - 1, so a widget may reach from -1 to 360.
        const QRect window = app->rect();
        for (QWidget *w : app->findChildren<QWidget *>()) {
            if (!w->isVisible() || w->parentWidget() == nullptr || w->inherits("QScrollBar")) continue;
            // Content inside a scrolling area may run past the window; the area itself may not.
            bool scrolled = false;
            // The walk starts at the parent, so a viewport and its scrolling area are themselves
            // measured; only what lies below a viewport is let off. Qt gives the viewport of a
            // QAbstractScrollArea this object name.
            for (QWidget *p = w->parentWidget(); p != nullptr && p != app.get(); p = p->parentWidget()) {
                if (p->objectName() == QLatin1String("qt_scrollarea_viewport")) {
                    scrolled = true;
                    break;
                }
            }
            if (scrolled) continue;
            const QRect at(w->mapTo(app.get(), QPoint(0, 0)), w->size());
            EXPECT_GE(at.left(), window.left() - 1) << w->metaObject()->className() << " " << w->objectName().toStdString();
            EXPECT_LE(at.right(), window.right() + 1) << w->metaObject()->className() << " "
                                                      << w->objectName().toStdString();
        }
    }

    // Declared before the app, which is built on a reference to it: members are destroyed in
    // reverse order.
    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    std::unique_ptr<TesmaroApp> app;
};

TEST_P(ScreenGrabs, SignIn) {
    open();
    ASSERT_TRUE(reaches(GrabScreen::signIn));
    grabAtEveryWidth(QStringLiteral("sign_in"));
}

TEST_P(ScreenGrabs, CompanySetUpAndTheSuspendedNotice) {
    addUser(QStringLiteral("nova@example.com"), nullptr);
    addUser(QStringLiteral("gama@example.com"), "c-gama");
    open();
    signIn(QStringLiteral("nova@example.com"));
    ASSERT_TRUE(reaches(GrabScreen::setup));
    grabAtEveryWidth(QStringLiteral("company_setup"));
    awaitTask(app->session().signOut());
    signIn(QStringLiteral("gama@example.com"));
    ASSERT_TRUE(reaches(GrabScreen::suspended));
    grabAtEveryWidth(QStringLiteral("suspended"));
}

TEST_P(ScreenGrabs, ThePinScreen) {
    const QString id = addUser(QStringLiteral("drita@example.com"), "c-alfa");
    awaitTask(PinLock::instance().set(id, QStringLiteral("1234")));
    // Drops what the lock remembers from set() but not the stored PIN, so the program finds a PIN
    // it has not yet been given and asks for it.
    PinLock::instance().reset();
    open();
    signIn(QStringLiteral("drita@example.com"));
    ASSERT_TRUE(reaches(GrabScreen::pin));
    grabAtEveryWidth(QStringLiteral("pin"));
}

TEST_P(ScreenGrabs, TheShellWithTheDashboardTheNotificationsAndTheProfile) {
    const QString id = addUser(QStringLiteral("drita@example.com"), "c-alfa");
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", idFor("c-alfa")}, {"name", "Arben Krasniqi"}});
    backend.tables().insert("customers", {{"id", idFor("k-2")}, {"company_id", idFor("c-alfa")},
                                          {"name", "Ndërtimi Kosova Sh.p.k. – Objekti i ri në Prishtinë"}});
    const char *statuses[] = {"draft", "sent", "viewed", "accepted", "converted", "sent"};
    for (int i = 1; i <= 6; ++i) {
        Json row{{"id", idFor("q-" + std::to_string(i))},
                 {"company_id", idFor("c-alfa")},
                 {"number", "Q-2026-00" + std::to_string(40 + i)},
                 {"status", statuses[i - 1]},
                 {"total", 2480.5 * i},
                 {"created_at", "2026-12-0" + std::to_string(i) + "T09:00:00Z"}};
        // Quotes 1 and 4 go to the short name, 2 and 5 to the long one, 3 and 6 have no customer,
        // so the list shows each form. Quote 4 is then Q-2026-0044, accepted, for Arben Krasniqi,
        // which is what the first notification says.
        if (i % 3 != 0) row["customer_id"] = idFor(i % 3 == 1 ? "k-1" : "k-2");
        backend.tables().insert("quotes", row);
    }
    backend.tables().insert("notifications", {{"id", idFor("n-1")}, {"user_id", id.toStdString()}, {"kind", "quote_accepted"},
                                              {"title", "Quote accepted"}, {"body", "Arben Krasniqi accepted Q-2026-0044"},
                                              {"data", {{"quote_id", idFor("q-4")}}}, {"read_at", nullptr},
                                              {"created_at", "2026-12-16T09:00:00Z"}});
    backend.tables().insert("notifications", {{"id", idFor("n-2")}, {"user_id", id.toStdString()}, {"kind", "measurement_sent"},
                                              {"title", "New site measurement"}, {"body", "Rruga e Durrësit 12, Prishtinë"},
                                              {"data", nullptr}, {"read_at", "2026-12-15T10:00:00Z"},
                                              {"created_at", "2026-12-15T08:00:00Z"}});
    open();
    signIn(QStringLiteral("drita@example.com"));
    ASSERT_TRUE(reaches(GrabScreen::shell));
    // Reaching the shell does not say that the notifications are loaded; without both rows the
    // bell's grabs would show a shorter list.
    ASSERT_TRUE(eventually([] { return Push::instance().items().size() == 2; }));
    settle(800);
    grabAtEveryWidth(QStringLiteral("dashboard"));
    // The recent quotes, at the end of the page.
    grabAtEveryWidth(QStringLiteral("dashboard_end"), [&](int) {
        for (auto *area : app->findChildren<QAbstractScrollArea *>()) {
            // The maximum belongs to the current layout, so the scroll is set anew for each width;
            // a value kept from 360 px would not be the end at 1440.
            if (area->isVisible()) area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        }
        settle(100);
    });

    // The list of the bell where one shows: floating on narrow windows, in the wide rail.
    for (const int width : {360, 700, 1440}) {
        SCOPED_TRACE(width);
        app->resize(width, kGrabHeight);
        settle();
        NotificationBell *bell = nullptr;
        for (auto *candidate : app->findChildren<NotificationBell *>()) {
            // The shell may hold more than one bell; the visible one is the one the user would
            // press at this width.
            if (candidate->isVisible()) bell = candidate;
        }
        ASSERT_NE(bell, nullptr);
        // The task is kept, not awaited: it ends only when the list closes, and the Escape below
        // closes it. Waiting for isReady() makes sure that the list of one width is gone before
        // the window is resized for the next.
        QCoro::Task<> shown = NotificationBell::_open(bell);
        settle();
        saveGrab(app.get(), QStringLiteral("screens/notifications_%1_%2").arg(width).arg(palette()));
        QTest::keyClick(app->navigator()->topLayer(), Qt::Key_Escape);
        ASSERT_TRUE(eventually([&] { return shown.isReady(); }));
        settle();
    }

    app->_openProfile();
    ASSERT_TRUE(eventually([&] { return app->navigator()->layerCount() == 1; }));
    grabAtEveryWidth(QStringLiteral("profile"));
}

INSTANTIATE_TEST_SUITE_P(Palettes, ScreenGrabs, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "dark" : "light"); });

} // namespace
} // namespace tesmaro::test
