// The root view against the local backend: the screen choice, the start parameters, the usage
// report, the repository and catalogue per company, notification routing and floating messages,
// module switching, new quotes, the account deletion and the palette's keyboard shortcut.
#include "features/auth/sign_in_page.h"
#include "features/catalog/catalog_page.h"
#include "features/field/field_hub.h"
#include "features/field/field_page.h"
#include "features/field/measure_card.h"
#include "features/field/measures_page.h"
#include "features/dashboard/dashboard_page.h"
#include "features/finance/finance_page.h"
#include "engine/design.h"
#include "features/configurator/page/configurator_page.h"
#include "features/quotes/editor/commit_text.h"
#include "features/quotes/editor/quote_editor_page.h"
#include "features/quotes/editor/quote_editor_page_state.h"
#include "shared/v_button.h"
#include "root/tesmaro_app.h"

#include "app/pin_lock.h"
#include "app/push.h"
#include "root/splash.h"
#include "core/theme_controller.h"
#include "l10n/strings_scope.h"
#include "shared/loader_base.h"
#include "shared/navigator.h"
#include "shared/overlay_layer.h"
#include "shared/show_v_dialog.h"
#include "shared/v_label.h"
#include "shared/v_segmented_base.h"
#include "shared/v_tabs.h"
#include "shared/v_table.h"
#include "shared/v_text_input.h"
#include "shared/v_toast.h"
#include "shared/v_toast_host.h"
#include "shared/show_v_toast.h"
#include "shared/v_icons.h"
#include "features/shell/notification_bell.h"
#include "core/v_theme_x.h"
#include "tests/support/pixel_probe.h"
#include "server/local/quote_procedures.h"
#include "server/local/root_procedures.h"
#include "tests/support/double_press.h"
#include "tests/support/sign_in_test.h"
#include "tests/support/ui_harness.h"

#include <QCoro/QCoroTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace tesmaro::test {
namespace {

using namespace std::chrono_literals;
using Screen = TesmaroApp::Screen;

const QString kPassword = QStringLiteral("dritare-2026");

// Names a screen for failure texts. The switch has no default, so a compiler can point out a
// Screen value added without a name here; the question mark is for a value outside the cases.
const char *nameOf(Screen screen) {
    switch (screen) {
    case Screen::none: return "none";
    case Screen::portal: return "portal";
    case Screen::guest: return "guest";
    case Screen::splashLoading: return "splashLoading";
    case Screen::signIn: return "signIn";
    case Screen::admin: return "admin";
    case Screen::splashPin: return "splashPin";
    case Screen::pin: return "pin";
    case Screen::setup: return "setup";
    case Screen::accessEnded: return "accessEnded";
    case Screen::suspended: return "suspended";
    case Screen::fieldHome: return "fieldHome";
    case Screen::splashCatalog: return "splashCatalog";
    case Screen::shell: return "shell";
    }
    return "?";
}

// The palette stand-in: counts its openings and answers when the test says so.
struct PaletteGate {
    int calls = 0;
    // Empty while the palette counts as open. A test sets it to close the palette with that
    // answer, and gatedPalette() empties it again, so one answer serves one opening.
    std::optional<PaletteAnswer> answer;
    QSet<int> hidden; // the modules the last opening was told to leave out
};

// Stands in for the palette dialog: it looks every 5 ms whether the test has set an answer and
// then returns it. The gate is taken by value, so the coroutine's own shared_ptr keeps it alive
// while it sleeps, even if the fixture is already gone.
QCoro::Task<PaletteAnswer> gatedPalette(std::shared_ptr<PaletteGate> gate) {
    while (!gate->answer) {
        co_await QCoro::sleepFor(5ms);
    }
    PaletteAnswer answer = *gate->answer;
    gate->answer.reset();
    co_return answer;
}

struct PickerGate {
    int calls = 0;
    // With no pick set by the test the picker counts as dismissed, and a new quote that asks for a
    // customer is not made.
    CustomerPick pick = CustomerPick::dismissed();
};

QCoro::Task<CustomerPick> answerPick(CustomerPick pick) {
    co_return pick;
}

Json notificationJson(const char *kind, Json data = Json::object()) {
    // The id comes from the kind, so two notifications of one kind also share an id. Title and
    // body are fixed; a floating message joins them as "Oferta u pranua · Q-2026-0007", whatever
    // the kind.
    return {{"id", std::string("n-") + kind},
            {"kind", kind},
            {"title", "Oferta u pranua"},
            {"body", "Q-2026-0007"},
            {"created_at", "2026-12-16T10:00:00Z"},
            {"data", std::move(data)}};
}

// Runs the real root view against the local backend, with only the customer picker and the palette
// replaced by gates. A test fills the tables, calls open(), signs in and waits with reaches();
// then it reads state(), the widgets or the backend's rows. Where it sets the state directly
// through editState(), it mostly calls rebuild() before it looks at the widgets. The screens
// passed are kept in seen, so a splash that was gone before the test could look is still on
// record.
class RootTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        // The PIN lock is one object for the whole process; without a reset an earlier test's
        // unlocking or failures would count here.
        PinLock::instance().reset();
        // Kept so that a test can tell whether Catalog::current() was replaced: the field role
        // must leave this very object in place.
        startCatalog = std::make_shared<const Catalog>(Catalog::demo());
        Catalog::setCurrent(startCatalog);
        backend.tables().setDefault("norms", "is_active", true);
        backend.tables().insert("companies", company("c-alfa", "Alfa PVC"));
        backend.tables().insert("companies", company("c-beta", "Beta Alu"));
        backend.tables().insert("companies", company("c-gama", "Gama Dyer", "suspended"));
        // One profile system each, so that loading a catalogue seeds nothing.
        for (const char *id : {"c-alfa", "c-beta", "c-gama"}) {
            // The ids differ by company, s-c-alfa against s-c-beta, which lets a test tell from a
            // loaded catalogue whose it is.
            backend.tables().insert("systems", {{"id", idFor(std::string("s-") + id)},
                                                {"company_id", idFor(id)},
                                                {"name", "PVC 70"},
                                                {"material", "pvc"},
                                                {"sort", 0},
                                                {"is_active", true}});
        }
        // Answers for the user behind the request, not for a fixed one: a request without a user,
        // or from a user not in operators, gets false. The list is read at each call, so a test
        // may add to it after SetUp().
        backend.onRpc("is_platform_admin", [this](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            return Json(user && operators.contains(*user));
        }, QStringList{});
        services.pickCustomer = [this](QWidget *, Repo) {
            ++picker->calls;
            return answerPick(picker->pick);
        };
        // Each call through the service counts as one opening, and the hidden modules are recorded
        // for comparison with hiddenModulesFor(). The lambda refers to the fixture, so the app
        // that holds it is destroyed in TearDown() while the fixture still stands.
        services.palette = [this](QWidget *, Repo, bool, QSet<int> hidden) {
            ++palette->calls;
            palette->hidden = std::move(hidden);
            return gatedPalette(palette);
        };
    }

    void TearDown() override {
        // A palette left open by the test is still polling; this answer lets its loop end. After
        // that the app goes before the client it refers to, with a turn of the event loop between
        // them for what the app left pending.
        palette->answer = PaletteAnswer{};
        app.reset();
        processEvents();
        client.reset();
        PinLock::instance().reset();
        SignInTest::TearDown();
    }

    static Json company(const char *id, const char *name, const char *status = "active") {
        return {{"id", idFor(id)}, {"name", name}, {"status", status}};
    }

    // A user with a password; a member of `companyId` with `role` unless it is null.
    QString addUser(const QString &email, const char *companyId = nullptr, const char *role = "owner",
                    Json metadata = Json::object()) {
        const QString id = auth.addUser(email, kPassword, std::move(metadata));
        // A user without a company has no membership row at all and ends on the set-up screen.
        if (companyId != nullptr) join(id, companyId, role);
        return id;
    }

    // Makes the user a member of the company named by the test ("c-alfa").
    void join(const QString &user, const char *companyId, const char *role) {
        // Adds a membership and removes none. A test that moves a user to another company clears
        // the table first, or the old row would stand beside the new one.
        backend.tables().insert("memberships", {{"user_id", user.toStdString()},
                                                {"company_id", idFor(companyId)},
                                                {"role", role},
                                                {"is_active", true}});
    }

    void open(TesmaroApp::StartParams params = {}, std::optional<TesmaroApp::Services> with = std::nullopt) {
        // Without a second argument the app gets the fixture's gates; a test passes
        // Services::real() to see the real dialogs. value_or() makes a copy, so replacing a
        // service after open() has no effect, while a change to a gate has.
        app = std::make_unique<TesmaroApp>(std::move(params), *client, with.value_or(services));
        // The constructor has already chosen a screen before the signal can be connected, so that
        // first one is put in by hand. It is what makes seen.front() the screen the program
        // started with.
        seen.push_back(app->screen());
        QObject::connect(app.get(), &TesmaroApp::screenChanged, [this](Screen screen) { seen.push_back(screen); });
        app->resize(1280, 820);
        showAndWait(app.get());
    }

    [[nodiscard]] bool reaches(Screen screen, std::chrono::milliseconds limit = 10s) {
        const bool reached = eventually([&] { return app->screen() == screen; }, limit);
        // A timeout adds a failure with the name of the screen that is showing, so a bare
        // ASSERT_TRUE(reaches(...)) still tells where the program got stuck. The result has to be
        // used: later lines look for widgets that only the right screen has.
        if (!reached) ADD_FAILURE() << "screen is " << nameOf(app->screen()) << ", not " << nameOf(screen);
        return reached;
    }

    void signIn(const QString &email) { awaitTask(app->session().signIn(email, kPassword)); }
    void signOut() { awaitTask(app->session().signOut()); }

    [[nodiscard]] QString toastText() const {
        // Only the message on screen counts, not those waiting behind it; with none on screen the
        // text is empty, which is how tests state that nothing was said.
        VToast *toast = app->navigator()->messages()->current();
        return toast != nullptr ? toast->text() : QString();
    }

    QStringList operators;
    std::shared_ptr<const Catalog> startCatalog;
    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    // Answers the program's own procedures on the local backend and keeps what they were asked:
    // the reported opens and the deleted accounts. It can also be told to refuse a deletion.
    RootProcedures procedures{backend, auth};
    QuoteProcedures quoteProcedures{backend};
    std::shared_ptr<PaletteGate> palette = std::make_shared<PaletteGate>();
    std::shared_ptr<PickerGate> picker = std::make_shared<PickerGate>();
    TesmaroApp::Services services;
    std::unique_ptr<TesmaroApp> app;
    // Each screen in the order shown, from the one at construction on. Tests search it for a
    // splash that must or must not have come, and clear it or note its size to look only at what
    // follows.
    std::vector<Screen> seen;
};

// --- screen choice -----------------------------------------------------------------------

struct SignedInCase {
    const char *name;
    const char *company; // the user's membership, or none
    const char *role;
    bool isOperator;
    bool hasPin;         // a PIN record on this device
    const char *oferta;  // the start parameter, or none
    Screen expected;
};

void PrintTo(const SignedInCase &c, std::ostream *os) {
    *os << c.name;
}

class SignedInChoice : public RootTest, public ::testing::WithParamInterface<SignedInCase> {};

TEST_P(SignedInChoice, TheFirstMatchingRowDecides) {
    const SignedInCase &c = GetParam();
    const QString id = addUser(QStringLiteral("ana@example.com"), c.company, c.role);
    if (c.isOperator) operators << id;
    if (c.hasPin) {
        awaitTask(PinLock::instance().set(id, QStringLiteral("1234")));
        PinLock::instance().reset();
    }
    TesmaroApp::StartParams params;
    if (c.oferta != nullptr) params.insert(QStringLiteral("oferta"), QString::fromUtf8(c.oferta));
    open(params);
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(c.expected));
    // Stays there once everything has settled.
    QTest::qWait(100);
    // Compared by name, so a failure prints two words instead of two numbers. It comes after a
    // wait because a matching screen may be passed on the way to a later one.
    EXPECT_STREQ(nameOf(app->screen()), nameOf(c.expected));
    saveGrab(app.get(), QStringLiteral("root/choice_") + QString::fromUtf8(c.name));
}

// The rows that fulfil several conditions show the order. The operator has a company and a PIN
// record and still gets the admin screen; the owner with an oferta gets the portal although signed
// in; the PIN comes before the shell of an active company.
INSTANTIATE_TEST_SUITE_P(
    Root, SignedInChoice,
    ::testing::Values(SignedInCase{"oferta_wins_signed_in", "c-alfa", "owner", false, false, "tok-7", Screen::portal},
                      SignedInCase{"operator_no_pin", "c-alfa", "owner", true, true, nullptr, Screen::admin},
                      SignedInCase{"pin_record", "c-alfa", "owner", false, true, nullptr, Screen::pin},
                      SignedInCase{"no_company", nullptr, "owner", false, false, nullptr, Screen::setup},
                      SignedInCase{"suspended", "c-gama", "owner", false, false, nullptr, Screen::suspended},
                      SignedInCase{"field", "c-alfa", "field", false, false, nullptr, Screen::fieldHome},
                      SignedInCase{"owner", "c-alfa", "owner", false, false, nullptr, Screen::shell}),
    [](const ::testing::TestParamInfo<SignedInCase> &info) { return std::string(info.param.name); });

TEST_F(RootTest, AnEmptyOfertaIsNoPortalLink) {
    open({{QStringLiteral("oferta"), QString()}});
    EXPECT_TRUE(reaches(Screen::signIn));
}

TEST_F(RootTest, AStoredSignInLoadsBehindASplash) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    // Signing in through the client before the app exists is what a stored sign-in amounts to: the
    // app finds it when it is constructed, so the loading splash has to be its first screen,
    // before any signal.
    awaitTask(client->signInWithPassword(QStringLiteral("ana@example.com"), kPassword));
    open();
    EXPECT_EQ(seen.front(), Screen::splashLoading);
    EXPECT_NE(findByName<Splash>(app.get(), QStringLiteral("splash")), nullptr);
    EXPECT_TRUE(reaches(Screen::shell));
}

TEST_F(RootTest, SignedOutShowsSignIn) {
    open();
    EXPECT_TRUE(reaches(Screen::signIn));
}

TEST_F(RootTest, ARecoveringUserSeesSignInAlthoughSignedIn) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open();
    ASSERT_TRUE(reaches(Screen::signIn));
    // The code is taken from the local auth server, which keeps the last one sent to an address.
    // Verifying it signs the user in, yet while recovering() holds the page must stay, for the
    // user has still to choose a new password.
    awaitTask(app->session().sendRecoveryCode(QStringLiteral("ana@example.com")));
    awaitTask(app->session().verifyRecoveryCode(QStringLiteral("ana@example.com"),
                                                auth.lastCode(QStringLiteral("ana@example.com"), "recovery")));
    ASSERT_TRUE(app->session().recovering());
    // Time for a wrong change of screen to happen; checked at once, the test could pass before the
    // session's news arrived.
    QTest::qWait(100);
    EXPECT_EQ(app->screen(), Screen::signIn);
}

TEST_F(RootTest, TheGuestConfiguratorStaysUntilACompanyBecomesCurrent) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open();
    ASSERT_TRUE(reaches(Screen::signIn));
    ASSERT_TRUE(eventually([&] { return findByName(app.get(), QStringLiteral("tryConfigurator")) != nullptr; }));
    clickByName(app.get(), QStringLiteral("tryConfigurator"));
    ASSERT_TRUE(reaches(Screen::guest));
    EXPECT_TRUE(app->state().guest);
    QTest::qWait(1900); // the drawing draws itself in
    saveGrab(app.get(), QStringLiteral("root/guest_configurator"));
    // Its close action leads back to sign-in.
    clickByName(app->screenWidget(), QStringLiteral("close"));
    ASSERT_TRUE(reaches(Screen::signIn));

    // Setting the flag through editState() is enough here; the app takes up the change on its own
    // and the wait gives it the time. The flag is then still set when the sign-in brings a
    // company, which has to clear it.
    app->editState().guest = true;
    ASSERT_TRUE(reaches(Screen::guest));
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    EXPECT_FALSE(app->state().guest);
}

TEST_F(RootTest, APinIsLookedUpBehindASplashAndACorrectPinOpensTheCompany) {
    const QString id = addUser(QStringLiteral("ana@example.com"), "c-alfa");
    awaitTask(PinLock::instance().set(id, QStringLiteral("2580")));
    PinLock::instance().reset();
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::pin));
    // The lookup's splash may be gone before the test can look, so it is sought in seen, and its
    // place there has to come before that of the PIN screen.
    EXPECT_NE(std::find(seen.begin(), seen.end(), Screen::splashPin), seen.end());
    EXPECT_LT(std::find(seen.begin(), seen.end(), Screen::splashPin) - seen.begin(),
              std::find(seen.begin(), seen.end(), Screen::pin) - seen.begin());
    EXPECT_EQ(app->state().pinUserId, id);
    EXPECT_TRUE(app->state().pinLocked);

    typeText(app->screenWidget(), QStringLiteral("2580"));
    ASSERT_TRUE(reaches(Screen::shell));
    EXPECT_FALSE(app->state().pinLocked);

    // The lock is once per launch: signing out and in again does not ask again.
    signOut();
    ASSERT_TRUE(reaches(Screen::signIn));
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
}

// Leaving the PIN screen by "Forgot the PIN" or by the fifth wrong PIN signs the user out and
// forgets the PIN the user could not give: signed in again on the sign-in page with e-mail and
// password, the user reaches the company without a PIN screen. Another user's PIN on this computer
// still stands.
struct ForgottenPinCase {
    const char *name;
    bool wrongPins; // five wrong PINs instead of "Forgot the PIN"
    bool restarted; // the program started with the sign-in it kept, as after a restart
    bool slowStore; // the store of this computer answers once the event loop has run, as the program's own does
};

void PrintTo(const ForgottenPinCase &c, std::ostream *os) { *os << c.name; }

class ForgottenPin : public RootTest, public ::testing::WithParamInterface<ForgottenPinCase> {
protected:
    // Through the sign-in page, as the user would.
    void signInOnThePage(const QString &email) {
        QWidget *page = requireByName(app->screenWidget(), QStringLiteral("signInPage"));
        // Both fields are filled with key presses, as a user would, because the test is about the
        // way back in through this very page and not about the session call that signIn() uses.
        for (const auto &[field, text] : {std::pair{"email", email}, {"password", kPassword}}) {
            QLineEdit *line = requireByName<VTextInput>(page, QString::fromLatin1(field))->lineEdit();
            line->setFocus();
            // A field may still hold text, and typing adds to it; selecting all and deleting first
            // leaves just the new text.
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            typeText(line, text);
        }
        clickByName(page, QStringLiteral("primary"));
    }
};

TEST_P(ForgottenPin, SigningInAgainWithThePasswordLeadsPastThePinScreen) {
    const ForgottenPinCase &c = GetParam();
    const QString ana = addUser(QStringLiteral("ana@example.com"), "c-alfa");
    const QString ben = addUser(QStringLiteral("ben@example.com"), "c-alfa", "sales");
    awaitTask(PinLock::instance().set(ben, QStringLiteral("1112")));
    awaitTask(PinLock::instance().set(ana, QStringLiteral("2580")));
    PinLock::instance().reset();
    // Switched on only after both PINs are stored, and before the app starts, so it is the
    // program's own use of the store that meets the slow answers.
    prefs.setAnswersLater(c.slowStore);
    // Two ways to the same PIN screen: with restarted the client is signed in before the app is
    // built, otherwise the session signs in afterwards.
    if (c.restarted) awaitTask(client->signInWithPassword(QStringLiteral("ana@example.com"), kPassword));
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    if (!c.restarted) signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::pin));

    QStringList toasts;
    // Connected before the PIN is given up, so a message that signing out closes again would still
    // be counted.
    QObject::connect(app->navigator()->messages(), &VToastHost::toastShown, [&](const QString &text) { toasts << text; });
    if (c.wrongPins) {
        // Types one wrong PIN fewer than the limit and waits for each to be counted before the
        // next, since digits typed while one is still being checked might not count as a new try.
        // With a limit of five that is four rounds; the fifth try stands alone below, because it
        // ends the screen instead of raising a count to wait for.
        for (int attempt = 1; attempt < PinLock::maxFailures; ++attempt) {
            typeText(app->screenWidget(), QStringLiteral("1111"));
            ASSERT_TRUE(eventually([&] { return PinLock::instance().failures() == attempt; })) << attempt;
        }
        typeText(app->screenWidget(), QStringLiteral("1111"));
    } else {
        clickByName(app->screenWidget(), QStringLiteral("forgot"));
    }
    ASSERT_TRUE(reaches(Screen::signIn));
    // The record is gone only once the store has answered, which with a slow store can be after
    // the sign-in page is up, so this waits. It is looked up by Ana's own key; Ben's record is
    // checked at the end.
    ASSERT_TRUE(eventually([&] { return prefs.values().count(PinLock::keyOf(ana)) == 0; }));
    // The sign-in page says why the user is there (signing out closed the messages before it).
    if (c.wrongPins) {
        ASSERT_TRUE(eventually([&] { return !toastText().isEmpty(); }));
        EXPECT_EQ(toastText(), QStringLiteral("Too many tries. Sign in again with e-mail."));
        EXPECT_EQ(toasts, QStringList{QStringLiteral("Too many tries. Sign in again with e-mail.")});
        QTest::qWait(500); // the toast slides in
    } else {
        EXPECT_EQ(toasts, QStringList());
    }
    saveGrab(app.get(), QStringLiteral("root/forgotten_pin_") + QString::fromUtf8(c.name) + QStringLiteral("_sign_in"));

    // The PIN screen was rightly shown once above, so only the part of seen from here on may be
    // searched for it.
    const std::size_t before = seen.size();
    signInOnThePage(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    QTest::qWait(100);
    EXPECT_EQ(app->screen(), Screen::shell);
    EXPECT_EQ(std::find(seen.begin() + std::ptrdiff_t(before), seen.end(), Screen::pin), seen.end());
    EXPECT_EQ(findByName(app.get(), QStringLiteral("pinScreen")), nullptr);
    saveGrab(app.get(), QStringLiteral("root/forgotten_pin_") + QString::fromUtf8(c.name) + QStringLiteral("_shell"));

    // Ben's PIN is still asked of Ben.
    EXPECT_TRUE(awaitTask(PinLock::instance().has(ben)));
    // Ben signs in within the same run of the program, after Ana got in without a PIN, so her way
    // in must not have opened the lock for the next user.
    signOut();
    ASSERT_TRUE(reaches(Screen::signIn));
    signIn(QStringLiteral("ben@example.com"));
    ASSERT_TRUE(reaches(Screen::pin));
    typeText(app->screenWidget(), QStringLiteral("1112"));
    EXPECT_TRUE(reaches(Screen::shell));
}

INSTANTIATE_TEST_SUITE_P(Root, ForgottenPin,
                         ::testing::Values(ForgottenPinCase{"forgot", false, false, false},
                                           ForgottenPinCase{"five_wrong", true, false, false},
                                           ForgottenPinCase{"forgot_after_a_restart", false, true, false},
                                           ForgottenPinCase{"forgot_with_a_slow_store", false, false, true},
                                           ForgottenPinCase{"five_wrong_with_a_slow_store", true, false, true},
                                           ForgottenPinCase{"forgot_after_a_restart_with_a_slow_store", false, true, true}),
                         [](const ::testing::TestParamInfo<ForgottenPinCase> &info) { return std::string(info.param.name); });

TEST_F(RootTest, TheSuspendedNoticeOffersOnlySignOut) {
    addUser(QStringLiteral("ana@example.com"), "c-gama");
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::suspended));
    QWidget *notice = app->screenWidget();
    auto labels = notice->findChildren<VLabel *>();
    QStringList texts;
    for (VLabel *label : labels) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("The company account is suspended")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Write to support@tesmaro.app to reactivate it.")));
    clickByName(notice, QStringLiteral("signOut"));
    EXPECT_TRUE(reaches(Screen::signIn));
}

TEST_F(RootTest, TheFieldRoleLoadsNoCatalogueAndNeverWaitsForOne) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa", "field");
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::fieldHome));
    QTest::qWait(200);
    EXPECT_EQ(app->screen(), Screen::fieldHome);
    EXPECT_EQ(std::find(seen.begin(), seen.end(), Screen::splashCatalog), seen.end());
    EXPECT_FALSE(app->state().catalog);
    // The same object as in SetUp(), not just an equal one: nothing was installed for this role.
    EXPECT_EQ(Catalog::current(), startCatalog);
    // The proof on the backend's side: the request lines hold not one request for the systems
    // table. The rows from SetUp() were put into the tables directly and leave no request.
    for (const QByteArray &line : backend.requestLines()) {
        EXPECT_FALSE(line.contains("/rest/v1/systems")) << line.toStdString();
    }
    // Its sign-out is reachable through the more menu.
    clickByName(app->screenWidget(), QStringLiteral("fieldWorkerMore"));
    processEvents();
    QWidget *signOutRow = nullptr;
    // The menu opens as a layer of the navigator, not inside the screen, so the row is sought
    // there.
    ASSERT_TRUE(eventually([&] {
        signOutRow = findByName(app->navigator(), QStringLiteral("menu-signOut"));
        return signOutRow != nullptr;
    }));
    click(signOutRow);
    EXPECT_TRUE(reaches(Screen::signIn));
}

TEST_F(RootTest, AnOwnerWaitsForTheCatalogueThenSeesTheShell) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    EXPECT_NE(std::find(seen.begin(), seen.end(), Screen::splashCatalog), seen.end());
    ASSERT_TRUE(app->state().catalog);
    // The catalogue in the state and the one that the rest of the program reads are one object, so
    // the two cannot show different data.
    EXPECT_EQ(Catalog::current(), app->state().catalog);
}

// --- start parameters -------------------------------------------------------------------

// The company's screens speak sq, en and sr: a link's German, Italian or French is kept for the
// portal, and the screens show English, not a German word here and there among English ones.
TEST_F(RootTest, TheLanguageComesFromTheStartParameter) {
    const struct {
        const char *param;
        Lang expected;
        Lang screens;
    } cases[] = {{"de", Lang::de, Lang::en}, {"fr", Lang::fr, Lang::en}, {"en", Lang::en, Lang::en},
                 {"sr", Lang::sr, Lang::sr}, {"xx", Lang::sq, Lang::sq}, {"EN", Lang::sq, Lang::sq},
                 {nullptr, Lang::sq, Lang::sq}};
    // The values are matched as written: "EN" falls back to Albanian just as an unknown "xx" or no
    // parameter does. The state keeps Lang::de for "de", while the screens and their strings take
    // Lang::en.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.param != nullptr ? c.param : "(none)");
        TesmaroApp::StartParams params;
        if (c.param != nullptr) params.insert(QStringLiteral("lang"), QString::fromUtf8(c.param));
        open(params);
        EXPECT_EQ(app->state().lang, c.expected);
        EXPECT_EQ(app->interfaceLang(), c.screens);
        EXPECT_EQ(app->stringsScope()->s().lang(), c.screens);
        app.reset();
    }
}

TEST_F(RootTest, TheThemeFollowsTheStartParameterUntilTheUserChooses) {
    open({{QStringLiteral("theme"), QStringLiteral("dark")}});
    EXPECT_TRUE(app->dark());
    EXPECT_TRUE(ThemeController::instance().target().dark);
    // The user's choice is an override beside the start parameter: false is a choice for light and
    // beats theme=dark, while an empty override leaves the parameter in force. rebuild() applies
    // it at once.
    app->editState().darkOverride = false;
    app->rebuild();
    EXPECT_FALSE(app->dark());
    EXPECT_FALSE(ThemeController::instance().target().dark);
    app.reset();
    open({{QStringLiteral("theme"), QStringLiteral("light")}});
    EXPECT_FALSE(app->dark());
    // The controller outlives the app, so its palette is set back to the light one for the tests
    // that follow.
    ThemeController::instance().setPalette(VColors::lightPalette(), false);
}

// The invitation e-mail's link: sign-up opens with the invited address filled in.
TEST_F(RootTest, ASignUpLinkWithAnAddressOpensSignUpFilledIn) {
    open({{QStringLiteral("signup"), QStringLiteral("1")}, {QStringLiteral("email"), QStringLiteral("besa+work@example.com")}});
    ASSERT_TRUE(reaches(Screen::signIn));
    auto *page = app->findChild<SignInPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mode(), SignInPage::_Mode::signUp);
    auto *email = findByName<VTextInput>(page, QStringLiteral("email"));
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->text(), QStringLiteral("besa+work@example.com"));
}

// The invited person signed up through the link and then out: the next person at the computer
// finds the plain sign-in, not the invited address in a sign-up form.
TEST_F(RootTest, TheInvitedAddressGoesWithThePersonWhoSignedOut) {
    // The address is the one in the link, so after the sign-out the start parameters still name
    // this user; the page may take neither the address nor the sign-up mode from them again.
    addUser(QStringLiteral("besa+work@example.com"), "c-alfa", "sales");
    open({{QStringLiteral("signup"), QStringLiteral("1")}, {QStringLiteral("email"), QStringLiteral("besa+work@example.com")}});
    ASSERT_TRUE(reaches(Screen::signIn));
    signIn(QStringLiteral("besa+work@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    signOut();
    ASSERT_TRUE(reaches(Screen::signIn));
    processEvents();
    auto *page = app->findChild<SignInPage *>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mode(), SignInPage::_Mode::signIn);
    auto *email = findByName<VTextInput>(page, QStringLiteral("email"));
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->text(), QString());
    saveGrab(app.get(), QStringLiteral("root/signed_out_after_invitation"));
}

// --- usage report ------------------------------------------------------------------------

TEST_F(RootTest, TheOpenIsReportedOncePerChangeOfUser) {
    const QString a = addUser(QStringLiteral("a@example.com"), "c-alfa");
    const QString b = addUser(QStringLiteral("b@example.com"), "c-beta");
    open();
    // The counts are running totals. The same user twice in a row adds nothing, the change to b
    // makes 2, and a again makes 3, because a differs from the user reported last, though not from
    // the first.
    const struct {
        QString email;
        int reports;
    } steps[] = {{QStringLiteral("a@example.com"), 1}, {QStringLiteral("a@example.com"), 1},
                 {QStringLiteral("b@example.com"), 2}, {QStringLiteral("a@example.com"), 3}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.email.toStdString());
        signIn(step.email);
        ASSERT_TRUE(reaches(Screen::shell));
        // Waits until the count is at least right, then a moment longer, and only then asks for
        // equality: a report too many would otherwise arrive after the check.
        ASSERT_TRUE(eventually([&] { return int(procedures.opens().size()) >= step.reports; }));
        QTest::qWait(50);
        EXPECT_EQ(int(procedures.opens().size()), step.reports);
        signOut();
        ASSERT_TRUE(reaches(Screen::signIn));
    }
    ASSERT_EQ(procedures.opens().size(), 3u);
    EXPECT_EQ(procedures.opens()[0].userId, a);
    EXPECT_EQ(procedures.opens()[1].userId, b);
    EXPECT_EQ(procedures.opens()[2].userId, a);
    // The parameters are compared as a whole, so one added or left out fails. The company is that
    // of the second user, which shows that the report names the company of the user who signed in.
    EXPECT_EQ(procedures.opens()[1].params,
              (Json{{"p_company", idFor("c-beta")},
                    {"p_platform", TesmaroApp::platformName().toStdString()},
                    {"p_version", "20261203184723"}}));
}

// Only the branch for the system the test is built on is compiled; on another system the test
// passes without a check.
TEST(RootPlatform, IsTheSystemTheProgramRunsOn) {
#if defined(Q_OS_MACOS)
    EXPECT_EQ(TesmaroApp::platformName(), QStringLiteral("macOS"));
#elif defined(Q_OS_WIN)
    EXPECT_EQ(TesmaroApp::platformName(), QStringLiteral("Windows"));
#elif defined(Q_OS_LINUX)
    EXPECT_EQ(TesmaroApp::platformName(), QStringLiteral("Linux"));
#endif
}

TEST_F(RootTest, AFailedReportChangesNothing) {
    // Set before the app opens, so the report made at sign-in meets the error; the way to the
    // shell must not depend on it.
    backend.fault("POST", "/rest/v1/rpc/track_open", Fault::respond(500, Json{{"code", "XX000"}, {"message", "boom"}}));
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open();
    signIn(QStringLiteral("ana@example.com"));
    EXPECT_TRUE(reaches(Screen::shell));
}

// --- repository and catalogue per company -------------------------------------------------

TEST_F(RootTest, ARefreshKeepsTheCompanyAndAnotherCompanyStartsAfresh) {
    const QString id = addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    // Kept to compare by identity: a refresh for the same company has to leave these very objects
    // in place, not equal new ones.
    const auto repo = app->state().repo;
    const auto catalog = app->state().catalog;
    ASSERT_TRUE(repo);
    EXPECT_EQ(repo->companyId(), qidFor("c-alfa"));

    awaitTask(app->session().refresh());
    processEvents();
    EXPECT_EQ(app->state().repo, repo);
    EXPECT_EQ(app->state().catalog, catalog);
    EXPECT_EQ(app->screen(), Screen::shell);

    // The membership moves to another company.
    backend.tables().clear("memberships");
    join(id, "c-beta", "owner");
    // From here on seen holds only what the move brings, so the catalogue splash found below
    // cannot be the one from the sign-in.
    seen.clear();
    awaitTask(app->session().refresh());
    EXPECT_NE(app->state().repo, repo);
    ASSERT_TRUE(app->state().repo);
    EXPECT_EQ(app->state().repo->companyId(), qidFor("c-beta"));
    EXPECT_EQ(app->state().lastCompanyId, qidFor("c-beta"));
    // Checked with no wait after the refresh: the old company's catalogue is gone at once, not
    // only when the new one arrives. The catalogue splash fills the gap until then.
    EXPECT_FALSE(app->state().catalog);
    ASSERT_TRUE(eventually([&] { return app->state().catalog && app->screen() == Screen::shell; }));
    EXPECT_NE(std::find(seen.begin(), seen.end(), Screen::splashCatalog), seen.end());
    EXPECT_NE(app->state().catalog, catalog);
}

TEST_F(RootTest, ALateCatalogueOfThePreviousCompanyIsNotInstalled) {
    const QString id = addUser(QStringLiteral("ana@example.com"), "c-alfa");
    // The first company's catalogue is slow to come.
    backend.fault("GET", "/rest/v1/systems", Fault::delay(1500, 1));
    open();
    signIn(QStringLiteral("ana@example.com"));
    // The first load is now under way and held back; the move to the second company happens while
    // it is still pending.
    ASSERT_TRUE(reaches(Screen::splashCatalog));
    backend.tables().clear("memberships");
    join(id, "c-beta", "owner");
    awaitTask(app->session().refresh());
    ASSERT_TRUE(eventually([&] { return app->state().catalog != nullptr; }));
    ASSERT_FALSE(app->state().catalog->systemsRaw().empty());
    // The system's id tells the two catalogues apart: both companies have one system with the same
    // name, and only c-beta's has this id.
    EXPECT_EQ(app->state().catalog->systemsRaw()[0].id, idFor("s-c-beta"));
    // Once the slow load has ended too.
    QTest::qWait(2000);
    // The wait above is longer than the delay of 1500, so the first company's answer has come by
    // now and must have been dropped instead of taking the place of the newer catalogue.
    ASSERT_FALSE(app->state().catalog->systemsRaw().empty());
    EXPECT_EQ(app->state().catalog->systemsRaw()[0].id, idFor("s-c-beta"));
    EXPECT_EQ(Catalog::current(), app->state().catalog);
}

// Signing out drops the repository and the catalogue, and what the user left on screen: the
// next person sees neither their module nor a dialog or floating message of theirs.
TEST_F(RootTest, SigningOutDropsRepositoryCatalogueAndWhatWasOnScreen) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    // What a next user could inherit is given a value other than its default: module 6, an open
    // quote, the second field tab, a message and a dialog. The checks after the sign-out could not
    // fail on a state that was empty to begin with.
    app->_go(6);
    app->editState().openQuoteId = QStringLiteral("q-7");
    app->editState().fieldTab = 1;
    Q_EMIT Push::instance().incoming(AppNotification::fromJson(notificationJson("added_to_company", {{"company", "Beta Alu"}})));
    ASSERT_NE(app->navigator()->messages()->current(), nullptr);
    (void)showVDialog<bool>(app->navigator(), new QLabel(QStringLiteral("Ana's")), QStringLiteral("Ana's dialog"));
    // Makes sure that the dialog is really up, or the zero after the sign-out would prove nothing.
    ASSERT_EQ(app->navigator()->layerCount(), 1);
    signOut();
    ASSERT_TRUE(reaches(Screen::signIn));
    processEvents();
    EXPECT_FALSE(app->state().repo);
    EXPECT_FALSE(app->state().catalog);
    EXPECT_FALSE(app->state().lastCompanyId);
    EXPECT_EQ(app->state().moduleIndex, 0);
    EXPECT_FALSE(app->state().openQuoteId);
    EXPECT_EQ(app->state().fieldTab, 0);
    EXPECT_EQ(app->navigator()->layerCount(), 0);
    EXPECT_EQ(app->navigator()->messages()->current(), nullptr);
    EXPECT_EQ(app->navigator()->messages()->queued(), 0);
    saveGrab(app.get(), QStringLiteral("root/signed_out_clean"));
    // A notification that arrives after the sign-out is not shown to the next person.
    Q_EMIT Push::instance().incoming(AppNotification::fromJson(notificationJson("added_to_company", {{"company", "Beta Alu"}})));
    EXPECT_EQ(app->navigator()->messages()->current(), nullptr);
}

// After sign-in the first screen is one the role has: an accountant left Finance, and production,
// which has no Finance, starts on the dashboard; so does the same user in a company where the
// role lacks the module.
TEST_F(RootTest, TheNextUserStartsOnAScreenTheirRoleHas) {
    addUser(QStringLiteral("accountant@example.com"), "c-alfa", "accountant");
    const QString production = addUser(QStringLiteral("production@example.com"), "c-alfa", "production");
    open();
    signIn(QStringLiteral("accountant@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    app->_go(6);
    // _go() changes the state; rebuild() brings the widgets in line at once, so the finance page
    // can be sought without a wait.
    app->rebuild();
    ASSERT_NE(app->findChild<FinancePage *>(), nullptr);
    signOut();
    ASSERT_TRUE(reaches(Screen::signIn));
    signIn(QStringLiteral("production@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    app->rebuild();
    EXPECT_EQ(app->state().moduleIndex, 0);
    EXPECT_EQ(app->findChild<FinancePage *>(), nullptr);
    EXPECT_NE(app->findChild<DashboardPage *>(), nullptr);
    // The same user moved to a company where the role has no quotes module: the dashboard again.
    app->_go(5);
    app->rebuild();
    backend.tables().clear("memberships");
    join(production, "c-beta", "partner");
    awaitTask(app->session().refresh());
    ASSERT_TRUE(eventually([&] { return app->state().catalog && app->screen() == Screen::shell; }));
    // Module 5 is not among those hidden for a partner, {3, 4, 6, 8}, so the move to another
    // company keeps it.
    EXPECT_EQ(app->state().moduleIndex, 5);
    backend.tables().clear("memberships");
    join(production, "c-alfa", "partner");
    // Module 3 is one a partner does not have; set in the state before the refresh, it has to fall
    // back to 0 once the new company is taken up.
    app->_go(3);
    awaitTask(app->session().refresh());
    ASSERT_TRUE(eventually([&] { return app->state().catalog && app->screen() == Screen::shell; }));
    EXPECT_EQ(app->state().moduleIndex, 0);
}

// --- routing -----------------------------------------------------------------------------

struct RouteCase {
    const char *kind;
    Json data;
    int module;
    int fieldTab;
    // Empty where the quote has to be closed, not merely left as it was.
    std::optional<QString> quoteId;
};

TEST_F(RootTest, NotificationsRouteByTheirKind) {
    // No sign-in is needed: routing only changes the state, and without a membership there is no
    // field role to hold it back.
    open();
    const RouteCase cases[] = {
        {"measurement_sent", Json::object(), 5, 1, std::nullopt},
        {"quote_accepted", Json{{"quote_id", "q-7"}}, 1, 0, QStringLiteral("q-7")},
        {"quote_declined", Json{{"quote_id", "q-8"}}, 1, 0, QStringLiteral("q-8")},
        {"quote_accepted", Json::object(), 1, 0, std::nullopt},
        {"member_joined", Json::object(), 8, 0, std::nullopt},
        {"invoice_paid", Json::object(), 2, 0, std::nullopt},
    };
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.data.dump());
        TesmaroApp::State &state = app->editState();
        // Each round starts from a module no routed kind leads to, with a quote and an order open.
        // So the last case, a kind with no route, shows that module 2 stays while the quote and
        // the order are closed all the same.
        state.moduleIndex = 2;
        state.fieldTab = 0;
        state.openQuoteId = QStringLiteral("q-open");
        state.openOrderId = QStringLiteral("o-open");
        app->_openNotification(AppNotification::fromJson(notificationJson(c.kind, c.data)));
        EXPECT_EQ(app->state().moduleIndex, c.module);
        EXPECT_EQ(app->state().fieldTab, c.fieldTab);
        EXPECT_EQ(app->state().openQuoteId, c.quoteId);
        EXPECT_FALSE(app->state().openOrderId);
    }
}

TEST_F(RootTest, AMeasurementNotificationOnTheAgendaShowsTheMeasurementsWhoseQuoteOpensInQuotes) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    backend.tables().insert("quotes", {{"id", idFor("q-9")}, {"company_id", idFor("c-alfa")}, {"number", "Q-0009"},
                                       {"status", "draft"}, {"public_token", "t-9"}});
    // The visit names a quote, so its card offers to open that one instead of creating another.
    // Without quote_id the same button reads "Create quote", as in the double press test below.
    backend.tables().insert("visits", {{"id", idFor("v-9")}, {"company_id", idFor("c-alfa")}, {"kind", "measurement"},
                                       {"status", "in_progress"}, {"contact_name", "Ana"}, {"quote_id", idFor("q-9")},
                                       {"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    app->editState().moduleIndex = 5;
    app->rebuild();
    processEvents();
    ASSERT_NE(findByName(app->screenWidget(), QStringLiteral("fieldHub0")), nullptr);
    EXPECT_NE(app->screenWidget()->findChild<FieldPage *>(), nullptr);
    app->_openNotification(AppNotification::fromJson(notificationJson("measurement_sent", Json::object())));
    // The hub's object name ends in the tab it was made with, so fieldHub1 in place of fieldHub0
    // shows that the notification made a new hub on the measurements.
    ASSERT_TRUE(eventually([&] { return findByName<FieldHub>(app->screenWidget(), QStringLiteral("fieldHub1")) != nullptr; }));
    auto *hub = findByName<FieldHub>(app->screenWidget(), QStringLiteral("fieldHub1"));
    EXPECT_EQ(hub->tab(), 1);
    MeasuresPage *list = nullptr;
    ASSERT_TRUE(eventually([&] {
        list = hub->findChild<MeasuresPage *>();
        return list != nullptr && list->face() == MeasuresPage::Face::list && !list->cards().empty();
    }));
    ASSERT_NE(list->cards()[0]->action(), nullptr);
    EXPECT_EQ(list->cards()[0]->action()->label(), QStringLiteral("Open quote"));
    click(list->cards()[0]->action());
    ASSERT_TRUE(eventually([&] { return app->state().moduleIndex == 1; }));
    EXPECT_EQ(app->state().openQuoteId, qidFor("q-9"));
}

// The hub's own switch back to the agenda is the root's tab too: the next measurement opened
// from the bell shows the site measurements again, and the switch alone makes no hub anew.
TEST_F(RootTest, TheBellShowsTheSiteMeasurementsAfterTheHubSwitchedToTheAgenda) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    backend.tables().insert("visits", {{"id", idFor("v-9")}, {"company_id", idFor("c-alfa")}, {"kind", "measurement"},
                                       {"status", "done"}, {"contact_name", "Ana"}, {"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    const auto measurementsShown = [&] {
        auto *hub = findByName<FieldHub>(app->screenWidget(), QStringLiteral("fieldHub1"));
        auto *list = hub != nullptr ? hub->findChild<MeasuresPage *>() : nullptr;
        // Also asks that no agenda page is left in the hub, for a hub that had only added the
        // measurements would otherwise pass.
        return list != nullptr && list->isVisible() && list->face() == MeasuresPage::Face::list && hub->findChild<FieldPage *>() == nullptr;
    };
    Push::instance().open(AppNotification::fromJson(notificationJson("measurement_sent", {{"visit_id", idFor("v-9")}})));
    ASSERT_TRUE(eventually(measurementsShown));
    // A QPointer turns null when the hub is deleted, so the checks after the rebuild can tell the
    // same hub from a new one.
    QPointer<FieldHub> hub = findByName<FieldHub>(app->screenWidget(), QStringLiteral("fieldHub1"));
    clickByName(hub, QStringLiteral("segment-0"));
    ASSERT_TRUE(eventually([&] { return hub && hub->tab() == 0 && hub->findChild<FieldPage *>() != nullptr; }));
    EXPECT_EQ(app->state().fieldTab, 0);
    app->rebuild();
    processEvents();
    ASSERT_FALSE(hub.isNull());
    // The name still says 1 although the agenda is showing: it keeps the tab from when the hub was
    // made. Switching inside the hub changes the root's fieldTab without changing the hub.
    EXPECT_EQ(findByName<FieldHub>(app->screenWidget(), QStringLiteral("fieldHub1")), hub.data());
    ASSERT_TRUE(eventually([&] { return !hub->findChild<FieldPage *>()->loader()->loading(); }));
    // Carries out pending deleteLater() calls, which a bare processEvents() in a test may leave
    // waiting, so the page that was replaced is really gone before the grab.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    {
        // The driver takes animation time into the test's hands; 50 ms over the switch's own
        // length puts the slide at its end for the grab. The braces give it up again before the
        // waits that follow.
        ManualAnimationDriver animations;
        animations.advance(VSegmentedBase::kAnimationMs + 50); // the switch's slide
        saveGrab(app.get(), QStringLiteral("root/bell_hub_on_agenda"));
    }
    Push::instance().open(AppNotification::fromJson(notificationJson("measurement_sent", {{"visit_id", idFor("v-9")}})));
    ASSERT_TRUE(eventually(measurementsShown));
    EXPECT_EQ(app->state().moduleIndex, 5);
    EXPECT_EQ(app->state().fieldTab, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    processEvents();
    ManualAnimationDriver animations;
    animations.advance(VSegmentedBase::kAnimationMs + 50);
    saveGrab(app.get(), QStringLiteral("root/bell_site_measurements_again"));
}

// A double press on a measurement's "Create quote" makes one quote and opens it; the second press
// lands on the editor that took the list's place, whose "Add position" stands there: it opens no
// configurator, since its own press was never pressed.
TEST_F(RootTest, ADoublePressOnCreateQuoteOpensTheQuoteAndNothingOfTheEditorUnderThePointer) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    backend.tables().insert("visits", {{"id", idFor("v-9")}, {"company_id", idFor("c-alfa")}, {"kind", "measurement"},
                                       {"status", "done"}, {"contact_name", "Ana"},
                                       {"measurements", Json::array({{{"kind", "window2"}, {"width", 1200}, {"height", 1400},
                                                                      {"qty", 1}}})},
                                       {"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    // The quote's positions are priced with a glass and a colour of the company's.
    backend.tables().insert("glass_types", {{"id", idFor("g-9")}, {"company_id", idFor("c-alfa")}, {"code", "4-16-4"},
                                            {"name", "Float"}, {"price_m2", 30}, {"sort", 0}, {"is_active", true}});
    backend.tables().insert("colors", {{"id", idFor("col-9")}, {"company_id", idFor("c-alfa")}, {"code", "9016"},
                                       {"name", "White"}, {"hex", "#FFFFFF"}, {"sort", 0}, {"is_active", true}});
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    app->editState().moduleIndex = 5;
    app->editState().fieldTab = 1;
    app->rebuild();
    MeasuresPage *list = nullptr;
    ASSERT_TRUE(eventually([&] {
        list = app->screenWidget()->findChild<MeasuresPage *>();
        return list != nullptr && list->face() == MeasuresPage::Face::list && !list->cards().empty() &&
               list->cards()[0]->action() != nullptr && list->cards()[0]->action()->isVisible();
    }));
    VButton *create = list->cards()[0]->action();
    ASSERT_EQ(create->label(), QStringLiteral("Create quote"));
    processEvents();
    // Taken in the window's coordinates before the first press, since the button itself is gone
    // when the second press lands.
    const QPoint at = create->mapTo(app.get(), create->rect().center());
    doublePress(app.get(), at, [&] {
        // The quote is made and its editor is on screen, its "Add position" under the pointer.
        ASSERT_TRUE(eventually([&] {
            // Runs between the two presses. It waits until the editor's button really covers the
            // point; if it lay elsewhere, the second press would miss it and the test would pass
            // without proving a thing.
            auto *editor = app->screenWidget()->findChild<QuoteEditorPage *>();
            auto *add = editor != nullptr ? findByName<VButton>(editor, QStringLiteral("addPosition")) : nullptr;
            return add != nullptr && add->isVisible() && add->enabled() &&
                   QRect(add->mapTo(app.get(), QPoint(0, 0)), add->size()).contains(at);
        }));
    });
    processEvents();
    QTest::qWait(300);
    EXPECT_EQ(app->navigator()->layerCount(), 0);
    EXPECT_EQ(app->findChild<ConfiguratorPage *>(), nullptr);
    EXPECT_EQ(backend.tables().rows(QStringLiteral("quotes")).size(), 1U);
    EXPECT_EQ(app->state().moduleIndex, 1);
    saveGrab(app.get(), QStringLiteral("root/double_press_create_quote"));
}

// The last offcut marked used leaves the empty register in place of the list the user clicked:
// the keyboard focus stays in the tab instead of passing, as a Tab would, to the shell's first
// control, the bell, which would light its focus ring.
TEST_F(RootTest, TheLastOffcutUsedLightsNoFocusRingOnTheBell) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    const std::string bar = idFor("a-bar");
    backend.tables().insert("articles", {{"id", bar}, {"company_id", idFor("c-alfa")}, {"code", "P70-R"}, {"name", "Rama PVC 70"},
                                         {"kind", "frame"}, {"unit", "m"}, {"bar_length_mm", 6500}, {"sell_price", 5},
                                         {"is_active", true}});
    // An offcut with no used_at is still in the register, and as the only one it leaves the empty
    // notice when it is marked.
    backend.tables().insert("offcuts", {{"company_id", idFor("c-alfa")}, {"article_id", bar}, {"length_mm", 1250},
                                        {"location", "R3"}, {"used_at", nullptr}});
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    app->editState().moduleIndex = 4;
    app->rebuild();
    VTabs *tabs = nullptr;
    ASSERT_TRUE(eventually([&] { return (tabs = findByName<VTabs>(app->screenWidget(), QStringLiteral("stockTabs"))) != nullptr; }));
    click(tabs->tab(1));
    VTable *list = nullptr;
    ASSERT_TRUE(eventually([&] {
        list = findByName<VTable>(app->screenWidget(), QStringLiteral("offcutsTable"));
        return list != nullptr && list->isVisible() && list->rowCount() == 1;
    }));
    processEvents();
    // The button is a rectangle within the table, not a widget of its own, so it is clicked by
    // position.
    click(list, list->rowButtonRect(0).center());
    ASSERT_TRUE(eventually([&] { return findByName(app->screenWidget(), QStringLiteral("offcutsEmpty")) != nullptr; }));
    processEvents();
    QStringList ringed;
    // Looks at each button of the window, not just the bell, and names those with a ring, so a
    // failure tells where the focus went.
    for (VAbstractButton *button : app->findChildren<VAbstractButton *>()) {
        if (button->focusVisible()) ringed << QString::fromUtf8(button->metaObject()->className()) + u' ' + button->objectName();
    }
    EXPECT_TRUE(ringed.isEmpty()) << ringed.join(u',').toStdString();
    saveGrab(app.get(), QStringLiteral("root/last_offcut_used"));
}

// Production reads quotes and changes none: a customer's acceptance opened from the bell shows
// the quote read-only, with its documents, and offers nothing its role may not do.
TEST_F(RootTest, TheBellOpensAQuoteReadOnlyForProduction) {
    addUser(QStringLiteral("blerim@example.com"), "c-alfa", "production");
    backend.tables().insert("customers", {{"id", idFor("k-9")}, {"company_id", idFor("c-alfa")}, {"name", "Ana Krasniqi"}});
    // The amounts add up: two at 300 make 600, with 108 of tax 708. They are there so that the
    // search for a euro sign below has prices that could show up in the page.
    backend.tables().insert("quotes", {{"id", idFor("q-9")}, {"company_id", idFor("c-alfa")}, {"number", "Q-0009"},
                                       {"status", "accepted"}, {"public_token", "t-9"}, {"customer_id", idFor("k-9")},
                                       {"accepted_name", "Ana Krasniqi"}, {"accepted_at", "2026-03-05T10:00:00.000+00:00"},
                                       {"subtotal", 600}, {"vat", 108}, {"total", 708}});
    backend.tables().insert("quote_items", {{"id", idFor("q-9-p1")}, {"quote_id", idFor("q-9")}, {"company_id", idFor("c-alfa")},
                                            {"position", "P1"}, {"name", "Kitchen"}, {"qty", 2}, {"unit_price", 300}, {"line_total", 600},
                                            {"design", Design::columns({Opening::tiltTurnLeft}, 900, 1200).toJson()}});
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("blerim@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    Push::instance().open(AppNotification::fromJson(notificationJson("quote_accepted", {{"quote_id", idFor("q-9")}})));
    QuoteEditorPage *editor = nullptr;
    // Many checks below ask for absence, which an editor still loading would also meet; so the
    // quote has to be there and the work done first.
    ASSERT_TRUE(eventually([&] {
        editor = app->screenWidget()->findChild<QuoteEditorPage *>();
        return editor != nullptr && editor->state()->quote().has_value() && !editor->state()->busy();
    }));
    processEvents();
    EXPECT_EQ(app->state().openQuoteId, qidFor("q-9"));
    const auto shown = [&](const char *name) {
        auto *found = findByName<QWidget>(editor, QString::fromUtf8(name));
        return found != nullptr && found->isVisible();
    };
    // These two must be visible: they show that shown() finds things in this editor, so the
    // absence of the others says something.
    for (const char *name : {"sketches", "acceptedBanner"}) EXPECT_TRUE(shown(name)) << name;
    // Production's role has no prices: neither the documents with prices nor the customer's link.
    for (const char *name : {"preview", "pdf", "copyLink", "toProduction", "email", "cost", "addPosition", "fromPhoto",
                             "saveStandard", "totalEdit", "services", "discountField"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
    for (VLabel *label : editor->findChildren<VLabel *>()) {
        if (label->isVisible()) EXPECT_FALSE(label->text().contains(QStringLiteral("€"))) << label->text().toStdString();
    }
    EXPECT_FALSE(editor->introField()->input()->isEnabled());
    // The quotes module stays out of production's navigation.
    EXPECT_TRUE(TesmaroApp::hiddenModulesFor(QStringLiteral("production")).contains(1));
    saveGrab(app.get(), QStringLiteral("root/bell_quote_for_production"));
    // Back goes to the dashboard, not to a quotes list with its totals.
    clickByName(editor, QStringLiteral("back"));
    ASSERT_TRUE(eventually([&] { return app->screenWidget()->findChild<DashboardPage *>() != nullptr; }));
    // Module 1 is hidden for this role, so closing the quote alone would leave an index the
    // navigation does not show; back has to move it to 0.
    EXPECT_EQ(app->state().moduleIndex, 0);
    EXPECT_FALSE(app->state().openQuoteId);
    // The palette offers the modules production has, and no other.
    QTest::keyClick(app->screenWidget(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(eventually([&] { return palette->calls == 1; }));
    EXPECT_EQ(palette->hidden, TesmaroApp::hiddenModulesFor(QStringLiteral("production")));
    palette->answer = PaletteAnswer{};
    ASSERT_TRUE(eventually([&] { return !app->state().paletteOpen; }));
}

// What a role reaches through the palette or a notification offers only what its procedures and
// writes take: production makes no quotes, customers or invoices; the partner issues no invoices
// and runs no production. The owner (or the role that may) sees each control, so that its absence
// says something.
struct RoleOfferCase {
    const char *role;
    int module;
    const char *control;
    // Whether the control is found at all. A row with true beside one with false for the same
    // control guards against a misspelt name, which would pass as not offered.
    bool offered;
};
void PrintTo(const RoleOfferCase &c, std::ostream *os) { *os << c.role << " " << c.module << " " << c.control; }

class RootRoleOffers : public RootTest, public ::testing::WithParamInterface<RoleOfferCase> {};

TEST_P(RootRoleOffers, OnlyWhatTheRoleMayDo) {
    const RoleOfferCase &c = GetParam();
    addUser(QStringLiteral("rolf@example.com"), "c-alfa", c.role);
    // One customer, one order and one finished measurement, so that the controls which belong to a
    // record have one to stand on; without them a false could come from an empty page and not from
    // the role.
    backend.tables().insert("customers", {{"id", idFor("k-1")}, {"company_id", idFor("c-alfa")}, {"name", "Ana Krasniqi"}});
    backend.tables().insert("orders", {{"id", idFor("o-1")}, {"company_id", idFor("c-alfa")}, {"number", "P-0001"}});
    backend.tables().insert("visits", {{"id", idFor("v-1")}, {"company_id", idFor("c-alfa")}, {"kind", "measurement"},
                                       {"status", "done"}, {"contact_name", "Ana"}, {"sent_at", "2026-03-05T10:00:00.000+00:00"}});
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("rolf@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    TesmaroApp::State &state = app->editState();
    // The state is set directly, so a role also gets to modules its navigation hides, such as 6
    // for production or 3 for a partner; the page itself then has to leave the control out.
    state.moduleIndex = c.module;
    if (c.module == 3) state.openOrderId = qidFor("o-1");
    if (c.module == 5) state.fieldTab = 1;
    app->rebuild();
    // Shown once the page has loaded what it lists.
    const auto loaded = [&] {
        const QList<LoaderBase *> loaders = app->screenWidget()->findChildren<LoaderBase *>();
        return std::none_of(loaders.begin(), loaders.end(), [](LoaderBase *l) { return l->loading(); });
    };
    // The new invoice control belongs to the invoices tab, so that tab is chosen first.
    if (c.module == 6) {
        ASSERT_TRUE(eventually([&] { return app->screenWidget()->findChild<FinancePage *>() != nullptr; }));
        app->screenWidget()->findChild<FinancePage *>()->selectTab(FinancePage::invoicesTab);
    }
    // Each page has its own sign of being ready: the order's header, a measurement card, or no
    // loader at work. The absence of a control is only worth something after that.
    ASSERT_TRUE(eventually([&] {
        processEvents();
        if (c.module == 3) return findByName(app->screenWidget(), QStringLiteral("orderHeader")) != nullptr;
        if (c.module == 5) return !app->screenWidget()->findChildren<MeasureCard *>().isEmpty();
        return loaded();
    }));
    processEvents();
    // Asks for existence, not visibility: what a role may not do must not be in the page even
    // hidden.
    EXPECT_EQ(findByName(app->screenWidget(), QString::fromUtf8(c.control)) != nullptr, c.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Roles, RootRoleOffers,
    ::testing::Values(RoleOfferCase{"owner", 0, "dashboard-new-quote", true},
                      RoleOfferCase{"production", 0, "dashboard-new-quote", false},
                      RoleOfferCase{"owner", 1, "quotesNew", true},
                      RoleOfferCase{"production", 1, "quotesNew", false},
                      RoleOfferCase{"owner", 2, "customersNew", true},
                      RoleOfferCase{"production", 2, "customersNew", false},
                      RoleOfferCase{"owner", 2, "customerNewQuote", true},
                      RoleOfferCase{"production", 2, "customerNewQuote", false},
                      RoleOfferCase{"sales", 6, "newInvoice", true},
                      RoleOfferCase{"production", 6, "newInvoice", false},
                      RoleOfferCase{"partner", 6, "newInvoice", false},
                      RoleOfferCase{"production", 3, "moveTo", true},
                      RoleOfferCase{"partner", 3, "moveTo", false},
                      RoleOfferCase{"partner", 3, "takeMaterial", false},
                      RoleOfferCase{"owner", 5, "measureCreateQuote", true},
                      RoleOfferCase{"sales", 5, "measureCreateQuote", true},
                      RoleOfferCase{"accountant", 5, "measureCreateQuote", true},
                      RoleOfferCase{"partner", 5, "measureCreateQuote", true},
                      RoleOfferCase{"production", 5, "measureCreateQuote", false}),
    [](const auto &info) {
        // Test names have to be unique, and role and module are not: the owner stands twice with
        // module 2. The index settles it, giving owner_2_4 and owner_2_6.
        return std::string(info.param.role) + "_" + std::to_string(info.param.module) + "_" + std::to_string(info.index);
    });

TEST_F(RootTest, TheFieldRoleIsNeverRouted) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa", "field");
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::fieldHome));
    // A value to lose: for the other roles a notification replaces or closes the open quote, while
    // here it has to stay as it was.
    app->editState().openQuoteId = QStringLiteral("q-open");
    for (const char *kind : {"measurement_sent", "quote_accepted", "member_joined", "other"}) {
        SCOPED_TRACE(kind);
        app->_openNotification(AppNotification::fromJson(notificationJson(kind, {{"quote_id", "q-1"}})));
        EXPECT_EQ(app->state().moduleIndex, 0);
        EXPECT_EQ(app->state().fieldTab, 0);
        EXPECT_EQ(app->state().openQuoteId, QStringLiteral("q-open"));
    }
}

TEST_F(RootTest, SwitchingModuleClosesQuoteAndOrderAndResetsTheTabs) {
    open();
    TesmaroApp::State &state = app->editState();
    // Each field starts away from what _go() should leave, so that a reset left out would be seen.
    state.moduleIndex = 1;
    state.openQuoteId = QStringLiteral("q-1");
    state.openOrderId = QStringLiteral("o-1");
    state.fieldTab = 1;
    state.catalogTab = 4;
    app->_go(7);
    EXPECT_EQ(app->state().moduleIndex, 7);
    EXPECT_FALSE(app->state().openQuoteId);
    EXPECT_FALSE(app->state().openOrderId);
    EXPECT_EQ(app->state().fieldTab, 0);
    EXPECT_EQ(app->state().catalogTab, 0);
}

TEST_F(RootTest, HiddenModulesFollowTheRole) {
    // The numbers are the module indexes used by _go() and moduleIndex. A role that is not known
    // hides 8 only, just as sales and accountant do.
    const struct {
        const char *role;
        QSet<int> hidden;
    } cases[] = {{"owner", {}},           {"admin", {}},           {"production", {1, 2, 6, 8}},
                 {"partner", {3, 4, 6, 8}}, {"accountant", {8}},    {"sales", {8}},
                 {"anything", {8}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(TesmaroApp::hiddenModulesFor(QString::fromUtf8(c.role)), c.hidden);
    }
}

TEST_F(RootTest, AFloatingMessageForEachNotificationOpensIt) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    // From here on animation time passes only in advance(), so the message's life can be stepped
    // through without real waiting.
    ManualAnimationDriver animations;
    Q_EMIT Push::instance().incoming(AppNotification::fromJson(notificationJson("quote_accepted", {{"quote_id", "q-7"}})));
    Q_EMIT Push::instance().incoming(AppNotification::fromJson(notificationJson("member_joined")));
    VToastHost *messages = app->navigator()->messages();
    ASSERT_NE(messages->current(), nullptr);
    // Title and body joined by a dot; "Hape" is the action in Albanian, the language without a
    // lang parameter.
    EXPECT_EQ(messages->current()->text(), QStringLiteral("Oferta u pranua · Q-2026-0007"));
    EXPECT_EQ(messages->current()->actionLabel(), QStringLiteral("Hape"));
    EXPECT_EQ(messages->queued(), 1);
    // It persists beyond its six seconds until it is opened or closed.
    animations.advance(8000);
    ASSERT_NE(messages->current(), nullptr);
    saveGrab(app.get(), QStringLiteral("root/notification_message"));
    VToast *first = messages->current();
    click(first, first->actionRect().center());
    EXPECT_EQ(app->state().moduleIndex, 1);
    EXPECT_EQ(app->state().openQuoteId, QStringLiteral("q-7"));
    // Lets the first message leave, after which the queued one moves up and the queue is empty.
    animations.advance(300);
    ASSERT_NE(messages->current(), nullptr);
    VToast *second = messages->current();
    EXPECT_EQ(messages->queued(), 0);
    // Closing is not opening: the member_joined message would lead to module 8, but the module
    // stays 1.
    click(second, second->closeRect().center());
    EXPECT_EQ(app->state().moduleIndex, 1);
    animations.advance(300);
    EXPECT_EQ(messages->current(), nullptr);

    // A notification opened from the bell routes the same way, and its floating message goes.
    const AppNotification joined = AppNotification::fromJson(notificationJson("member_joined"));
    Q_EMIT Push::instance().incoming(joined);
    ASSERT_NE(messages->current(), nullptr);
    Push::instance().open(joined);
    EXPECT_EQ(app->state().moduleIndex, 8);
    EXPECT_FALSE(app->state().openQuoteId);
    EXPECT_EQ(messages->current(), nullptr);
    EXPECT_EQ(messages->queued(), 0);
}

// A declined quote's floating message showed the success tick. Each notification's message shows
// the icon of its kind, as the bell does: a declined quote in the warning colour, the others in
// the accent colour.
TEST_F(RootTest, ANotificationsFloatingMessageShowsTheIconOfItsKind) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    ManualAnimationDriver animations;
    VToastHost *messages = app->navigator()->messages();
    const struct {
        const char *kind;
        QColor VColors::*color;
    } cases[] = {{"quote_declined", &VColors::warning},
                 {"quote_accepted", &VColors::accent},
                 {"measurement_sent", &VColors::accent},
                 {"member_joined", &VColors::accent}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        Q_EMIT Push::instance().incoming(AppNotification::fromJson(notificationJson(c.kind, {{"quote_id", "q-7"}})));
        // Past the slide-in, so that the icon is grabbed at its resting place.
        animations.advance(400);
        VToast *toast = messages->current();
        ASSERT_NE(toast, nullptr);
        ASSERT_TRUE(toast->mark().has_value());
        EXPECT_EQ(toast->mark()->icon, NotificationBell::iconOf(QString::fromUtf8(c.kind)));
        EXPECT_NE(toast->mark()->icon, VIcons::check());
        EXPECT_FALSE(toast->error());
        // What the icon column shows: ink of the kind's colour, none of the other.
        const VColors palette = VThemeX::v();
        const QColor wanted = palette.*c.color;
        // The colour that a mix-up would show: accent for the warning kind, warning for the
        // others.
        const QColor other = c.color == &VColors::warning ? palette.accent : palette.warning;
        const QRect box = toast->box();
        // Cuts out the icon's column only: from the left padding, one icon wide, over the full
        // height of the box. The text and the other parts of the message could add colours of
        // their own.
        const QImage shot = toast->grab(QRect(box.left() + VToast::kPaddingX, box.top(), VToast::kIconSize, box.height())).toImage();
        int ofWanted = 0;
        int ofOther = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                ofWanted += nearColour(shot.pixelColor(x, y), wanted, 40) ? 1 : 0;
                ofOther += nearColour(shot.pixelColor(x, y), other, 40) ? 1 : 0;
            }
        }
        // More than ten pixels, so that a few stray edge pixels do not count as an icon; of the
        // other colour not one is allowed.
        EXPECT_GT(ofWanted, 10);
        EXPECT_EQ(ofOther, 0);
        saveGrab(app.get(), QStringLiteral("root/notification_message_") + QString::fromUtf8(c.kind));
        click(toast, toast->closeRect().center());
        animations.advance(400);
        // The host has to be empty before the next kind, or its message would be queued behind
        // this one and current() would give the wrong one.
        EXPECT_EQ(messages->current(), nullptr);
    }
    // The user's own messages keep their check mark.
    showVToast(app->navigator(), QStringLiteral("Saved"));
    animations.advance(400);
    ASSERT_NE(messages->current(), nullptr);
    EXPECT_FALSE(messages->current()->mark().has_value());
}

// --- new quote ---------------------------------------------------------------------------

TEST_F(RootTest, ANewQuoteFollowsThePickersAnswer) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    backend.tables().insert("customers", {{"id", idFor("cu-1")}, {"company_id", idFor("c-alfa")}, {"name", "Besa Krasniqi"}});
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    Customer besa;
    besa.id = idFor("cu-1");
    besa.name = "Besa Krasniqi";
    const struct {
        const char *name;
        CustomerPick pick;
        bool created;
        Json customerId;
    } cases[] = {{"dismissed", CustomerPick::dismissed(), false, nullptr},
                 {"no customer", CustomerPick::noCustomer(), true, nullptr},
                 {"a customer", CustomerPick::of(besa), true, idFor("cu-1")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        backend.tables().clear("quotes");
        // Starts each round in module 2, which also closes the quote the round before opened; so a
        // dismissed pick can be seen to change nothing.
        app->_go(2);
        picker->pick = c.pick;
        // With no customer given the picker is asked, and the task ends only when the quote is
        // made and opened, so the rows can be read right after it.
        awaitTask(app->_newQuote(app->navigator(), std::nullopt));
        const std::vector<Json> quotes = backend.tables().rows("quotes");
        ASSERT_EQ(quotes.size(), c.created ? 1u : 0u);
        if (!c.created) {
            EXPECT_EQ(app->state().moduleIndex, 2);
            EXPECT_FALSE(app->state().openQuoteId);
            continue;
        }
        EXPECT_EQ(quotes[0]["customer_id"], c.customerId);
        EXPECT_EQ(app->state().moduleIndex, 1);
        EXPECT_EQ(app->state().openQuoteId, QString::fromStdString(quotes[0]["id"].get<std::string>()));
        EXPECT_FALSE(app->state().openOrderId);
    }
    // A given customer needs no picker.
    const int pickerCalls = picker->calls;
    awaitTask(app->_newQuote(app->navigator(), besa));
    EXPECT_EQ(picker->calls, pickerCalls);
}

TEST_F(RootTest, AFailedQuoteCreationShowsTheGenericToast) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    QTest::qWait(300);
    saveGrab(app.get(), QStringLiteral("root/english_shell"));
    // Set after the sign-in, and aimed at the one procedure that makes the quote, so the rest of
    // the program works as usual.
    backend.fault("POST", "/rest/v1/rpc/create_quote_with_id", Fault::respond(500, Json{{"code", "XX000"}, {"message", "boom"}}));
    // The default pick is dismissed, which would end before the backend is asked at all.
    picker->pick = CustomerPick::noCustomer();
    app->_go(0);
    awaitTask(app->_newQuote(app->navigator(), std::nullopt));
    EXPECT_EQ(toastText(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(app->state().moduleIndex, 0);
    EXPECT_FALSE(app->state().openQuoteId);
}

// --- account deletion --------------------------------------------------------------------

struct DeleteCase {
    const char *name;
    const char *lang;
    QString typed;
    // The code with which the backend refuses; empty for no refusal.
    QString refusal;
    bool deleted;
    // The message expected at the end; an empty text means that none may show.
    const char *toast;
};

class DeleteAccountTest : public RootTest, public ::testing::WithParamInterface<DeleteCase> {};

void PrintTo(const DeleteCase &c, std::ostream *os) {
    *os << c.name;
}

TEST_P(DeleteAccountTest, TheLocalizedWordConfirms) {
    const DeleteCase &c = GetParam();
    const QString id = addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open({{QStringLiteral("lang"), QString::fromUtf8(c.lang)}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    procedures.refuseDeletion(c.refusal);
    QTest::qWait(300);
    // The task cannot be awaited here: it goes on until the dialog is answered, and the test has
    // to answer it. The outcome is shared with the wrapper, which sets done when the task ends.
    auto outcome = std::make_shared<TaskOutcome<void>>();
    QCoro::Task<> running = captureOutcome(app->_deleteAccount(), outcome);
    auto *input = findByName<QWidget>(app->navigator(), QStringLiteral("deleteWord"));
    ASSERT_NE(input, nullptr);
    auto *line = input->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    line->setFocus();
    for (const QChar ch : c.typed) {
        // Sent as text with no key code, so letters such as the š of obriši arrive like the
        // others. The next check makes sure that the line took them all.
        QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    EXPECT_EQ(line->text(), c.typed);
    saveGrab(app.get(), QStringLiteral("root/delete_") + QString::fromUtf8(c.name));
    clickByName(app->navigator(), QStringLiteral("delete"));
    // The task ends for a wrong word as well, just without a deletion.
    ASSERT_TRUE(eventually([&] { return outcome->done; }));
    EXPECT_EQ(procedures.deletedAccounts().size(), c.deleted ? 1u : 0u);
    if (c.deleted) {
        EXPECT_EQ(procedures.deletedAccounts()[0], id);
        EXPECT_TRUE(reaches(Screen::signIn));
    } else {
        // A wrong word or a refusal leaves the user signed in, with the session still ready.
        EXPECT_EQ(app->session().stage(), AuthStage::ready);
    }
    EXPECT_EQ(toastText(), QString::fromUtf8(c.toast));
}

// Blanks around the word and its case do not matter: " delete " and "obriši" pass. The word has to
// be that of the interface language, so DELETE is refused in Serbian. A known refusal code has its
// own message, another one gets the general text.
INSTANTIATE_TEST_SUITE_P(
    Root, DeleteAccountTest,
    ::testing::Values(
        DeleteCase{"english_blanks", "en", QStringLiteral(" delete "), {}, true, ""},
        DeleteCase{"serbian_lower", "sr", QStringLiteral("obriši"), {}, true, ""},
        DeleteCase{"albanian", "sq", QStringLiteral("Fshi"), {}, true, ""},
        DeleteCase{"wrong_word", "en", QStringLiteral("remove"), {}, false, ""},
        DeleteCase{"english_word_in_serbian", "sr", QStringLiteral("DELETE"), {}, false, ""},
        DeleteCase{"only_owner", "en", QStringLiteral("DELETE"), QStringLiteral("transfer_ownership_first"), false,
                   "You are the only owner of a company with a team. Make someone else an owner first in Settings → Team."},
        DeleteCase{"other_failure", "en", QStringLiteral("DELETE"), QStringLiteral("boom"), false,
                   "Something went wrong. Please try again."}),
    [](const ::testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.name); });

TEST_F(RootTest, CancellingTheDeletionDeletesNothing) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    auto outcome = std::make_shared<TaskOutcome<void>>();
    QCoro::Task<> running = captureOutcome(app->_deleteAccount(), outcome);
    // Cancel ends the same task with no account deleted; done shows that it was not left hanging.
    clickByName(app->navigator(), QStringLiteral("cancel"));
    ASSERT_TRUE(eventually([&] { return outcome->done; }));
    EXPECT_TRUE(procedures.deletedAccounts().empty());
}

// --- module pages ------------------------------------------------------------------------

TEST_F(RootTest, EachModuleShowsItsPageAndKeysDecideWhenItIsMadeAnew) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    // Quote and order ids choose between the list and the single page in modules 1 and 3. Module 9
    // shows the catalogue page as 7 does, and its tab comes from the state.
    const struct {
        int module;
        const char *quote;
        const char *order;
        int fieldTab;
        int catalogTab;
        const char *page;
    } cases[] = {{1, nullptr, nullptr, 0, 0, "quotesPage"}, {1, "q-1", nullptr, 0, 0, "quoteEditorPage"},
                 {2, nullptr, nullptr, 0, 0, "customersPage"}, {3, nullptr, nullptr, 0, 0, "ordersPage"},
                 {3, nullptr, "o-1", 0, 0, "orderPage"},        {4, nullptr, nullptr, 0, 0, "stockPage"},
                 {5, nullptr, nullptr, 0, 0, "fieldHub0"},      {5, nullptr, nullptr, 1, 0, "fieldHub1"},
                 {6, nullptr, nullptr, 0, 0, "financePage"},    {7, nullptr, nullptr, 0, 0, "catalogPage"},
                 {7, nullptr, nullptr, 0, 3, "catalogPage"},    {8, nullptr, nullptr, 0, 0, "teamPage"},
                 {9, nullptr, nullptr, 0, 2, "catalogPage"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        TesmaroApp::State &state = app->editState();
        state.moduleIndex = c.module;
        // A null pointer stands for no open quote; an empty string would be an open quote without
        // an id.
        state.openQuoteId = c.quote != nullptr ? std::optional<QString>(QString::fromUtf8(c.quote)) : std::nullopt;
        state.openOrderId = c.order != nullptr ? std::optional<QString>(QString::fromUtf8(c.order)) : std::nullopt;
        state.fieldTab = c.fieldTab;
        state.catalogTab = c.catalogTab;
        app->rebuild();
        QWidget *body = findByName(app->screenWidget(), QStringLiteral("moduleBody"));
        ASSERT_NE(body, nullptr);
        ASSERT_NE(findByName(body, QString::fromUtf8(c.page)), nullptr);
        if (auto *catalogue = findByName<CatalogPage>(body, QString::fromUtf8(c.page))) {
            EXPECT_EQ(catalogue->tab(), c.catalogTab);
        }
        // A rebuild with the same key keeps the page; a change of language or theme does too.
        QPointer<QWidget> kept(body);
        // The language is changed and changed back with a rebuild after each, and the theme
        // override is set; the body must come through all of it as the same widget, or the user
        // would lose their place in it.
        app->editState().lang = Lang::sr;
        app->rebuild();
        app->editState().lang = Lang::en;
        app->editState().darkOverride = false;
        app->rebuild();
        EXPECT_EQ(findByName(app->screenWidget(), QStringLiteral("moduleBody")), kept.data());
        processEvents();
        saveGrab(app.get(), QStringLiteral("root/module_") + QString::fromUtf8(c.page));
    }
    // The editor's back arrow shows the list again.
    app->editState().moduleIndex = 1;
    app->editState().openQuoteId = QStringLiteral("q-1");
    app->rebuild();
    processEvents();
    clickByName(findByName(app->screenWidget(), QStringLiteral("quoteEditorPage")), QStringLiteral("back"));
    ASSERT_TRUE(eventually([&] { return !app->state().openQuoteId; }));
    EXPECT_EQ(app->state().moduleIndex, 1);
    ASSERT_TRUE(eventually([&] { return findByName(app->screenWidget(), QStringLiteral("quotesPage")) != nullptr; }));
}

TEST_F(RootTest, TheCataloguePageTakesTheReloadedCatalogueInPlace) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa");
    open({{QStringLiteral("lang"), QStringLiteral("en")}});
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    app->editState().moduleIndex = 7;
    app->editState().catalogTab = 0;
    app->rebuild();
    processEvents();
    QPointer<CatalogPage> page = findByName<CatalogPage>(app->screenWidget(), QStringLiteral("catalogPage"));
    ASSERT_NE(page, nullptr);
    // The user moves away from the tab the state asked for; a page made anew for the new catalogue
    // could fall back to tab 0.
    clickByName(page, QStringLiteral("tab-4"));
    processEvents();
    ASSERT_EQ(page->tab(), 4);
    auto reloaded = std::make_shared<const Catalog>(Catalog::demo());
    app->editState().catalog = reloaded;
    app->rebuild();
    processEvents();
    EXPECT_EQ(findByName<CatalogPage>(app->screenWidget(), QStringLiteral("catalogPage")), page.data());
    EXPECT_EQ(page->catalog(), reloaded);
    EXPECT_EQ(page->tab(), 4);
}

// --- the real screens inside the root ----------------------------------------------------

TEST_F(RootTest, TheDashboardThePaletteAndTheProfileShowInsideTheRoot) {
    addUser(QStringLiteral("ana@example.com"), "c-alfa", "owner", {{"full_name", "Ana Berisha"}});
    backend.tables().insert("customers", {{"id", idFor("cu-1")}, {"company_id", idFor("c-alfa")}, {"name", "Besa Krasniqi"},
                                          {"kind", "person"}, {"phone", "+383 44 123 456"}});
    // The real services in place of the gates: the palette is a layer of the navigator here, so
    // layerCount() tells whether it is up.
    open({{QStringLiteral("lang"), QStringLiteral("en")}}, TesmaroApp::Services::real());
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::shell));
    QTest::qWait(500);
    EXPECT_NE(findByName(app->screenWidget(), QStringLiteral("moduleBody")), nullptr);
    saveGrab(app.get(), QStringLiteral("root/dashboard_shell"));

    QTest::keyClick(app->screenWidget(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(eventually([&] { return app->navigator()->layerCount() == 1; }));
    EXPECT_TRUE(app->state().paletteOpen);
    QTest::qWait(400);
    saveGrab(app.get(), QStringLiteral("root/palette_open"));
    QTest::keyClick(app->navigator()->topLayer(), Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !app->state().paletteOpen; }));
    EXPECT_EQ(app->state().moduleIndex, 0);

    // paletteOpen can turn false while the layer is still closing. Without this wait the count of
    // 1 asked for below could be the palette's and not the profile's.
    ASSERT_TRUE(eventually([&] { return app->navigator()->layerCount() == 0; }));
    app->_openProfile();
    ASSERT_TRUE(eventually([&] { return app->navigator()->layerCount() == 1; }));
    QTest::qWait(400);
    saveGrab(app.get(), QStringLiteral("root/profile"));
}

// --- palette shortcut --------------------------------------------------------------------

class PaletteKeyTest : public RootTest {
protected:
    void reachShell() {
        addUser(QStringLiteral("ana@example.com"), "c-alfa");
        open();
        signIn(QStringLiteral("ana@example.com"));
        ASSERT_TRUE(reaches(Screen::shell));
    }

    void key(Qt::KeyboardModifiers modifiers, Qt::Key key = Qt::Key_K) {
        QTest::keyClick(app->screenWidget(), key, modifiers);
        processEvents();
    }
};

TEST_F(PaletteKeyTest, ControlOrMetaWithKOpensThePalette) {
    reachShell();
    const struct {
        const char *name;
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        int opens;
    } cases[] = {{"Ctrl+K", Qt::ControlModifier, Qt::Key_K, 1},
                 {"Meta+K", Qt::MetaModifier, Qt::Key_K, 1},
                 {"Ctrl+Shift+K", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K, 1},
                 {"K", Qt::NoModifier, Qt::Key_K, 0},
                 {"Shift+K", Qt::ShiftModifier, Qt::Key_K, 0},
                 {"Ctrl+J", Qt::ControlModifier, Qt::Key_J, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The difference is checked, not the total, since openings of the earlier cases stay
        // counted.
        const int before = palette->calls;
        key(c.modifiers, c.key);
        EXPECT_EQ(palette->calls - before, c.opens);
        if (c.opens > 0) {
            EXPECT_TRUE(app->state().paletteOpen);
            // An empty answer closes the palette; while it stays open the next shortcut would open
            // nothing and the case after it would fail.
            palette->answer = PaletteAnswer{};
            ASSERT_TRUE(eventually([&] { return !app->state().paletteOpen; }));
        }
    }
}

TEST_F(PaletteKeyTest, ASecondShortcutWhileOpenOpensNothing) {
    reachShell();
    key(Qt::ControlModifier);
    // No answer was given, so the palette from the first press is still open; Meta is used for the
    // second to show that both shortcuts heed the same open palette.
    key(Qt::MetaModifier);
    EXPECT_EQ(palette->calls, 1);
}

TEST_F(PaletteKeyTest, ThePaletteAnswerIsCarriedOut) {
    reachShell();
    backend.tables().insert("customers", {{"id", idFor("cu-1")}, {"company_id", idFor("c-alfa")}, {"name", "Besa Krasniqi"}});
    key(Qt::ControlModifier);
    // The answer can be of several types, and its type decides: a number is a module, a quote row
    // is opened, a customer gets a new quote, and the text new_quote asks for a customer first.
    palette->answer = PaletteAnswer{3};
    ASSERT_TRUE(eventually([&] { return app->state().moduleIndex == 3; }));

    QuoteRow row;
    // No such quote is in the tables; the check is only that the id reaches the state, together
    // with module 1.
    row.id = "q-42";
    key(Qt::ControlModifier);
    palette->answer = PaletteAnswer{row};
    ASSERT_TRUE(eventually([&] { return app->state().openQuoteId == QStringLiteral("q-42"); }));
    EXPECT_EQ(app->state().moduleIndex, 1);

    Customer besa;
    besa.id = idFor("cu-1");
    key(Qt::ControlModifier);
    palette->answer = PaletteAnswer{besa};
    // The customer of the answer is handed on, so the picker is not asked; its count is still 0.
    ASSERT_TRUE(eventually([&] { return backend.tables().rows("quotes").size() == 1; }));
    EXPECT_EQ(picker->calls, 0);

    picker->pick = CustomerPick::noCustomer();
    key(Qt::ControlModifier);
    palette->answer = PaletteAnswer{QStringLiteral("new_quote")};
    ASSERT_TRUE(eventually([&] { return backend.tables().rows("quotes").size() == 2; }));
    EXPECT_EQ(picker->calls, 1);
}

TEST_F(PaletteKeyTest, NotOverThePinScreenNorItsLookup) {
    const QString id = addUser(QStringLiteral("ana@example.com"), "c-alfa");
    awaitTask(PinLock::instance().set(id, QStringLiteral("1234")));
    PinLock::instance().reset();
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::pin));
    key(Qt::ControlModifier);
    EXPECT_EQ(palette->calls, 0);
    // While the lookup has not answered for the signed-in user.
    app->editState().pinLocked = false;
    // With the lock off, only the mismatch between pinUserId and the signed-in user can hold the
    // palette back. It is asked for directly, without the key, so the check is that of
    // _openPalette() itself.
    app->editState().pinUserId = QStringLiteral("someone-else");
    awaitTask(app->_openPalette());
    EXPECT_EQ(palette->calls, 0);
}

TEST_F(PaletteKeyTest, NothingOpensWithoutACompany) {
    // A user with no membership: the set-up screen is up, and there is no company whose data a
    // palette could search.
    addUser(QStringLiteral("ana@example.com"));
    open();
    signIn(QStringLiteral("ana@example.com"));
    ASSERT_TRUE(reaches(Screen::setup));
    key(Qt::ControlModifier);
    EXPECT_EQ(palette->calls, 0);
}

} // namespace
} // namespace tesmaro::test
