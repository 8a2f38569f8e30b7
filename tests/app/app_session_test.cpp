// The signed-in session against the local backend: stages, companies and the current company,
// the operator flag, the offline copy, sign-up and recovery, company creation and sign-out.
#include "app/app_session.h"
#include "app/build_settings.h"
#include "data/backend/auth_error.h"
#include "data/backend/rest_encoding.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sign_in_test.h"

#include <QSignalSpy>
#include <QUuid>

namespace tesmaro::test {
namespace {

// A real UUID, which join() therefore stores unchanged instead of treating it as a test name.
const QString kDeltaId = QStringLiteral("6f1c2a4e-8b3d-4c5a-9e7f-0a1b2c3d4e5f");

const QString kAna = QStringLiteral("ana@example.com");
const QString kPassword = QStringLiteral("dritare-2026");

// The id passes through idFor(), as the named ids in join() do, so a company and a membership
// given the same test name refer to each other.
Json company(const char *id, const char *name, const char *status = "active") {
    return {{"id", idFor(id)}, {"name", name}, {"status", status}};
}

// Starts with one user, two active companies and a suspended one, but no memberships. A test
// usually joins the user to companies, calls open() and signIn(), and waits with settled(). The
// client exists from the start, while session is null until open().
class AppSessionTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        anaId = auth.addUser(kAna, kPassword, {{"full_name", "Ana Berisha"}});
        backend.tables().insert("companies", company("c-alfa", "Alfa PVC"));
        backend.tables().insert("companies", company("c-beta", "Beta Alu"));
        backend.tables().insert("companies", company("c-gama", "Gama Dyer", "suspended"));
        // The list of operators is read at the time of the call, so a test can change the answer
        // between two reloads. A request without a known user gets false.
        backend.onRpc("is_platform_admin", [this](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            return Json(user && operators.contains(*user));
        }, QStringList{});
        // Plays the procedure's part: it stores the company and makes the caller its owner, so the
        // memberships read afterwards include it.
        backend.onRpc("create_company", [this](const Json &params, const HttpRequest &request) {
            const QString user = auth.userOf(request).value_or(QString());
            const Json stored = backend.tables().insert(
                "companies", {{"id", params["p_id"]}, {"name", params["p_name"]}, {"status", "active"}});
            join(user, stored["id"].get<std::string>().c_str(), "owner");
            return stored["id"];
        }, QStringList{"p_id", "p_name", "p_city", "p_phone"});
    }

    // The session goes before the client it was made over, and both go before the base class takes
    // down its part.
    void TearDown() override {
        session.reset();
        client.reset();
        SignInTest::TearDown();
    }

    // Makes the user a member of the company, named by the test ("c-alfa") or by its id.
    void join(const QString &user, const char *companyId, const char *role, bool active = true) {
        // Text that is no UUID parses to a null one: "c-alfa" is turned into an id by idFor(),
        // while kDeltaId is used as it is.
        const bool named = QUuid::fromString(QString::fromUtf8(companyId)).isNull();
        backend.tables().insert("memberships", {{"user_id", user.toStdString()},
                                                {"company_id", named ? idFor(companyId) : std::string(companyId)},
                                                {"role", role},
                                                {"is_active", active}});
    }

    // A new session over the client, as the root view makes it, with its changes recorded.
    void open() {
        session = std::make_unique<AppSession>(*client);
        // Connected after construction, so a change announced inside the constructor is not
        // recorded. The flag is read at the moment of the signal, which catches values that a
        // check at the end would miss.
        QObject::connect(session.get(), &AppSession::changed, [this] {
            recovering.push_back(session->recovering());
        });
    }

    // Sign-in can return while the reload it set off is still running, so tests wait for the stage
    // instead of checking it at once.
    [[nodiscard]] bool settled(AuthStage stage) {
        return eventually([&] { return session->stage() == stage; });
    }

    void signIn() {
        // The spaces around the address are deliberate: each test that signs in this way also
        // relies on their being trimmed.
        awaitTask(session->signIn(QStringLiteral("  ") + kAna + QStringLiteral(" "), kPassword));
    }

    // The companies' ids, by their test names.
    [[nodiscard]] QStringList companyIds() const {
        QStringList list;
        for (const Company &each : session->companies()) list << withNames(each.id());
        return list;
    }

    // Empty when there is no current company, so a failed comparison shows that instead of
    // dereferencing nothing.
    [[nodiscard]] QString currentId() const { return session->company() ? withNames(session->company()->id()) : QString(); }

    // Keeps the method, path and query of the data calls and leaves out the sign-in requests,
    // whose paths lie elsewhere.
    [[nodiscard]] QStringList restCalls() const {
        QStringList calls;
        for (const QByteArray &line : backend.requestLines()) {
            if (line.contains("/rest/v1/")) calls << QString::fromUtf8(line);
        }
        return calls;
    }

    QString anaId;
    QStringList operators;
    std::unique_ptr<AuthClient> client = std::make_unique<AuthClient>();
    std::unique_ptr<AppSession> session;
    std::vector<bool> recovering;  // the flag at every announced change
};

TEST_F(AppSessionTest, WithoutASignedInUserTheStageIsSignedOut) {
    open();

    // Checked without waiting: with nobody signed in, there is no reload to finish before this
    // stage.
    EXPECT_EQ(session->stage(), AuthStage::signedOut);
    EXPECT_TRUE(session->companies().empty());
    EXPECT_FALSE(session->company());
    EXPECT_FALSE(session->isPlatformAdmin());
    EXPECT_FALSE(session->user());
}

TEST_F(AppSessionTest, SigningInLoadsTheActiveMembershipsWithTheirRoles) {
    join(anaId, "c-beta", "sales");
    // This inactive membership, and below the one of another user in the same company, must both
    // be left out of the result.
    join(anaId, "c-alfa", "owner", false);
    join(anaId, "c-gama", "accountant");
    join(auth.addUser("besa@example.com", "besa-pass-1"), "c-alfa", "admin");
    open();
    backend.clearRequests();

    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));

    // The comparison fixes the order as well: the operator flag is asked for before the
    // memberships. The query itself carries the user and the active filter.
    EXPECT_EQ(restCalls(),
              (QStringList{"POST /rest/v1/rpc/is_platform_admin",
                           "GET /rest/v1/memberships?select=role%2Ccompanies%28id%2Cname%2Cstatus%29&user_id=eq."
                               + anaId + "&is_active=eq.true"}));
    for (const LoggedRequest &logged : backend.requests()) {
        if (logged.request.line().endsWith("is_platform_admin")) {
            EXPECT_EQ(logged.request.body, "{}");
        }
    }
    EXPECT_EQ(companyIds(), (QStringList{"c-beta", "c-gama"}));
    // With no earlier choice to keep, the first company in the backend's order becomes current.
    EXPECT_EQ(currentId(), "c-beta");
    EXPECT_EQ(session->company()->role(), "sales");
    EXPECT_FALSE(session->company()->canSeeCosts());
    EXPECT_EQ(session->companies()[1].role(), "accountant");
    EXPECT_TRUE(session->companies()[1].suspended());
    EXPECT_EQ(session->user()->id, anaId);
    EXPECT_EQ(session->user()->fullName(), "Ana Berisha");
    // The copy for offline starts is stored under the user's id and holds role and suspension too,
    // since both must be known without the network.
    EXPECT_EQ(withNames(prefs.values()["qm.c.session." + anaId]),
              R"([{"id":"c-beta","name":"Beta Alu","role":"sales","suspended":false},)"
              R"({"id":"c-gama","name":"Gama Dyer","role":"accountant","suspended":true}])");
}

TEST_F(AppSessionTest, TheStageIsLoadingUntilTheFirstReloadHasFinished) {
    join(anaId, "c-alfa", "owner");
    awaitTask(client->signInWithPassword(kAna, kPassword));
    // Set before open(), because a session made over a signed-in client starts its reload straight
    // away. The delay leaves time to see the loading stage.
    backend.fault("GET", "/rest/v1/memberships", Fault::delay(100));

    open();

    EXPECT_EQ(session->stage(), AuthStage::loading);
    ASSERT_TRUE(settled(AuthStage::ready));
}

TEST_F(AppSessionTest, TheCurrentCompanyIsKeptByIdWhenTheBackendListsAnotherFirst) {
    join(anaId, "c-beta", "admin");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    // Fixes the starting point: without it the test could pass although the current company had
    // never been Beta.
    ASSERT_EQ(currentId(), "c-beta");
    // A second membership appears, listed before the current one.
    backend.tables().clear("memberships");
    join(anaId, "c-alfa", "owner");
    join(anaId, "c-beta", "admin");
    // Made after the first load has settled, so the one change counted below belongs to the reload
    // after the token refresh.
    QSignalSpy changed(session.get(), &AppSession::changed);

    awaitTask(client->refreshSession());  // a token refresh reloads the session
    ASSERT_TRUE(eventually([&] { return changed.count() == 1; }));

    EXPECT_EQ(companyIds(), (QStringList{"c-alfa", "c-beta"}));
    // Taking the first entry would give c-alfa here, so this result can only come from matching
    // the id.
    EXPECT_EQ(currentId(), "c-beta");
    EXPECT_EQ(session->stage(), AuthStage::ready);
}

TEST_F(AppSessionTest, AMembershipThatDisappearsMakesTheFirstRemainingCurrent) {
    join(anaId, "c-alfa", "owner");
    join(anaId, "c-beta", "admin");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    ASSERT_EQ(currentId(), "c-alfa");
    backend.tables().clear("memberships");
    join(anaId, "c-beta", "admin");

    // refresh() completes with its reload, so the expectations can follow without waiting for a
    // stage.
    awaitTask(session->refresh());

    EXPECT_EQ(currentId(), "c-beta");
    // The screens are told which company's access ended.
    ASSERT_TRUE(session->endedCompany());
    EXPECT_EQ(withNames(session->endedCompany()->id()), "c-alfa");
}

TEST_F(AppSessionTest, AUserWhoseOnlyMembershipIsSwitchedOffLandsOnCompanySetUp) {
    join(anaId, "c-alfa", "owner");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    backend.tables().clear("memberships");
    // The row is still there but inactive, unlike in the test before, where it was gone. Both ways
    // of losing access must end alike.
    join(anaId, "c-alfa", "owner", false);

    awaitTask(session->refresh());

    EXPECT_EQ(session->stage(), AuthStage::needsCompany);
    EXPECT_TRUE(session->companies().empty());
    EXPECT_FALSE(session->company());
    // The list is empty by now, so the name can only be known because the ended company is kept
    // apart from it.
    ASSERT_TRUE(session->endedCompany());
    EXPECT_EQ(session->endedCompany()->name(), "Alfa PVC");
}

// The company whose access ended is the user's to be told of: access given back, a sign-out or
// another user clears it, and a company the user left from this program never is one.
TEST_F(AppSessionTest, AnEndedCompanyIsTheUsersUntilGivenBackOrSignedOut) {
    join(anaId, "c-alfa", "sales");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    // Switches every membership row of the user, which here is the single one made above.
    backend.tables().update("memberships", "user_id", Json(anaId.toStdString()), {{"is_active", false}});
    awaitTask(session->refresh());
    ASSERT_TRUE(session->endedCompany());
    backend.tables().update("memberships", "user_id", Json(anaId.toStdString()), {{"is_active", true}});
    awaitTask(session->refresh());
    EXPECT_EQ(currentId(), "c-alfa");
    // Access given back clears the ended company as part of the same reload that brings the
    // company back.
    EXPECT_FALSE(session->endedCompany());

    // Access ends a second time so that the sign-out below has something to clear.
    backend.tables().update("memberships", "user_id", Json(anaId.toStdString()), {{"is_active", false}});
    awaitTask(session->refresh());
    ASSERT_TRUE(session->endedCompany());
    awaitTask(session->signOut());
    ASSERT_TRUE(settled(AuthStage::signedOut));
    EXPECT_FALSE(session->endedCompany());

    // Another user who never had a company is invited to set one up.
    auth.addUser(QStringLiteral("besa@example.com"), kPassword);
    awaitTask(session->signIn(QStringLiteral("besa@example.com"), kPassword));
    ASSERT_TRUE(settled(AuthStage::needsCompany));
    // The stage alone cannot tell a new user from one who lost access, since both need a company;
    // the ended company makes the difference.
    EXPECT_FALSE(session->endedCompany());
}

TEST_F(AppSessionTest, AnOfflineStartWithAStoredSignInServesTheCopyOfTheCompanies) {
    join(anaId, "c-alfa", "owner");
    join(anaId, "c-gama", "field");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    // Imitates closing the program. The backend client is a singleton and outlives both objects,
    // so its session has to be cleared by hand; the stored sign-in and the copy remain.
    session.reset();
    client.reset();
    BackendClient::instance().clearSession();
    backend.refuse();  // the next start finds no network

    client = std::make_unique<AuthClient>();
    // Restores the stored sign-in, which has to be done before open() so that the new session
    // finds a user.
    awaitTask(client->initialize());
    open();
    ASSERT_TRUE(settled(AuthStage::ready));

    EXPECT_EQ(companyIds(), (QStringList{"c-alfa", "c-gama"}));
    EXPECT_EQ(currentId(), "c-alfa");
    EXPECT_EQ(session->company()->role(), "owner");
    // The suspension comes from the copy, as the backend refuses connections by now.
    EXPECT_TRUE(session->companies()[1].suspended());
    EXPECT_FALSE(session->isPlatformAdmin());
}

TEST_F(AppSessionTest, AnOfflineStartWithoutACopyShowsCompanySetUp) {
    join(anaId, "c-alfa", "owner");
    // Signs in through the client alone: with no session open, the memberships are not loaded and
    // no copy is stored.
    awaitTask(client->signInWithPassword(kAna, kPassword));
    client.reset();
    BackendClient::instance().clearSession();
    backend.refuse();

    client = std::make_unique<AuthClient>();
    awaitTask(client->initialize());
    open();
    ASSERT_TRUE(settled(AuthStage::needsCompany));

    EXPECT_TRUE(session->companies().empty());
    // Only the companies are missing; the user stays signed in and is not sent back to the sign-in
    // screen.
    EXPECT_TRUE(session->user());
}

TEST_F(AppSessionTest, AnEmptyCopyCountsAsNoCopy) {
    awaitTask(client->signInWithPassword(kAna, kPassword));
    // An empty list is valid JSON, so this differs from having no entry at all, yet must lead to
    // the same stage.
    prefs.values()["qm.c.session." + anaId] = "[]";
    backend.refuse();

    open();

    ASSERT_TRUE(settled(AuthStage::needsCompany));
}

TEST_F(AppSessionTest, LosingTheNetworkKeepsTheCurrentCompanyFromTheCopy) {
    join(anaId, "c-alfa", "owner");
    join(anaId, "c-beta", "admin");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    backend.tables().clear("memberships");
    join(anaId, "c-beta", "admin");
    awaitTask(session->refresh());
    ASSERT_EQ(currentId(), "c-beta");
    // The copy is overwritten with c-alfa in front, while c-beta is current in memory. Falling
    // back on the copy's first entry would therefore show as a wrong company.
    prefs.values()["qm.c.session." + anaId] =
        withIds(R"([{"id":"c-alfa","name":"Alfa PVC","role":"owner","suspended":false},)"
                R"({"id":"c-beta","name":"Beta Alu","role":"admin","suspended":false}])");
    // Closes the connection without an answer, which counts as a lost network and lets the copy be
    // used. An error status would not, as the next test shows.
    backend.fault("GET", "/rest/v1/memberships", Fault::close());

    awaitTask(session->refresh());

    EXPECT_EQ(session->stage(), AuthStage::ready);
    EXPECT_EQ(companyIds(), (QStringList{"c-alfa", "c-beta"}));
    EXPECT_EQ(currentId(), "c-beta");
}

TEST_F(AppSessionTest, AnyOtherFailureShowsCompanySetUpAndKeepsTheCompaniesInMemory) {
    join(anaId, "c-alfa", "owner");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    // The server does answer here, so this is no lost network and the stored copy does not rescue
    // the stage.
    backend.fault("GET", "/rest/v1/memberships", Fault::respond(500, {{"message", "boom"}}));

    awaitTask(session->refresh());

    EXPECT_EQ(session->stage(), AuthStage::needsCompany);
    // The stage asks for a company although the list still holds one, so the stage must not be
    // worked out from the list alone.
    EXPECT_EQ(companyIds(), QStringList{"c-alfa"});
    EXPECT_EQ(currentId(), "c-alfa");
}

TEST_F(AppSessionTest, ASuspendedCompanyIsCurrentAndMarkedSuspended) {
    join(anaId, "c-gama", "owner");
    open();
    signIn();

    // Suspension does not hold back the ready stage; it is a mark on the company that has to be
    // checked separately.
    ASSERT_TRUE(settled(AuthStage::ready));
    EXPECT_EQ(currentId(), "c-gama");
    EXPECT_TRUE(session->company()->suspended());
    EXPECT_TRUE(session->company()->canSeeCosts());
}

TEST_F(AppSessionTest, TheOperatorFlagIsTheProceduresBooleanTrueAndFalseOnAnyFailure) {
    struct Case {
        const char *name;
        std::function<void()> prepare;
        bool flag;
    };
    // The cases run in order on one session. The first leaves the flag true, so the second shows
    // that a reload also takes it back.
    const std::vector<Case> cases = {
        {"an operator", [&] { operators << anaId; }, true},
        {"not an operator", [&] { operators.clear(); }, false},
        {"a text instead of a boolean",
         [&] { backend.onRpc("is_platform_admin", [](const Json &, const HttpRequest &) { return Json("true"); }, QStringList{}); },
         false},
        {"a failing procedure",
         [&] { backend.fault("POST", "/rest/v1/rpc/is_platform_admin", Fault::respond(404, {{"message", "gone"}})); },
         false},
        {"no network for the procedure",
         [&] { backend.fault("POST", "/rest/v1/rpc/is_platform_admin", Fault::close()); }, false},
    };
    join(anaId, "c-alfa", "owner");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        awaitTask(session->refresh());
        // A JSON string "true" must not pass as the boolean, and a flag that cannot be fetched
        // counts as false.
        EXPECT_EQ(session->isPlatformAdmin(), c.flag);
        EXPECT_EQ(session->stage(), AuthStage::ready) << "the reload goes on";
        EXPECT_EQ(currentId(), "c-alfa");
    }
}

TEST_F(AppSessionTest, SignUpWithAnAddressThatHasAnAccountRaisesUserAlreadyExists) {
    open();

    // awaitFailure() hands back the raised error so that its fields can be checked. The password
    // differs from the account's own, so the address alone has to cause the refusal.
    const AuthError error =
        awaitFailure<AuthError>(session->signUp(kAna, "sq", "Ana Berisha", QStringLiteral("another-pass-1")));

    EXPECT_EQ(error.code(), "user_already_exists");
    EXPECT_EQ(error.message(), "already registered");
    EXPECT_EQ(error.status(), 0);
    // A refused sign-up must leave nobody signed in.
    EXPECT_EQ(session->stage(), AuthStage::signedOut);
}

TEST_F(AppSessionTest, SignUpAsksForConfirmationWhichTheCodeCompletes) {
    open();
    // Cleared so that the request at index 0 below is the sign-up itself.
    backend.clearRequests();

    // The address and the name are padded with spaces, and the body expected below has both
    // without them.
    const bool mustConfirm = awaitTask(session->signUp(" vesa@example.com ", "sq", "  Vesa Krasniqi ", "vesa-pass-1"));

    EXPECT_TRUE(mustConfirm);
    const HttpRequest sent = backend.requests().at(0).request;
    EXPECT_EQ(sent.line(), "POST /auth/v1/signup?redirect_to=" + RestEncoding::component(BuildSettings::webAppUrl()));
    EXPECT_EQ(sent.json(), Json::parse(R"({"email":"vesa@example.com","password":"vesa-pass-1",
                                           "data":{"full_name":"Vesa Krasniqi","locale":"sq"}})"));
    EXPECT_EQ(auth.mailbox().back().redirectTo, BuildSettings::webAppUrl());
    // The account exists now but is not confirmed, so the user is still signed out.
    EXPECT_EQ(session->stage(), AuthStage::signedOut);

    awaitTask(session->resendConfirmation(" vesa@example.com"));
    // Read after the resend, so this is the newest code for the address and the purpose. It is
    // then passed with spaces around it, as pasted text may have them.
    const QString code = auth.lastCode("vesa@example.com", "signup");
    awaitTask(session->verifySignupCode("vesa@example.com", " " + code + " "));

    ASSERT_TRUE(settled(AuthStage::needsCompany));
    EXPECT_TRUE(auth.isConfirmed("vesa@example.com"));
    EXPECT_EQ(session->user()->fullName(), "Vesa Krasniqi");
}

TEST_F(AppSessionTest, SignUpWithoutConfirmationSignsInAtOnce) {
    // Without confirmation the sign-up itself opens a session, so it returns false and the stage
    // moves on with no code entered.
    auth.setConfirmationRequired(false);
    open();

    const bool mustConfirm = awaitTask(session->signUp("lir@example.com", "en", "Lir", "lir-pass-1"));

    EXPECT_FALSE(mustConfirm);
    ASSERT_TRUE(settled(AuthStage::needsCompany));
}

TEST_F(AppSessionTest, AWrongRecoveryCodeLeavesRecoveringFalse) {
    open();
    awaitTask(session->sendRecoveryCode(" ana@example.com "));
    const QString right = auth.lastCode(kAna, "recovery");
    // Changes only the last digit, so the code keeps its form and is sure to be wrong: 123456
    // becomes 123459, and 123459 becomes 123450.
    const QString wrong = right.left(5) + (right.endsWith('9') ? "0" : "9");
    // Drops changes from opening and sending, so the list below holds just those of the check.
    recovering.clear();

    const AuthError error = awaitFailure<AuthError>(session->verifyRecoveryCode(kAna, wrong));

    EXPECT_EQ(error.code(), "otp_expired");
    EXPECT_FALSE(session->recovering());
    // The flag goes up before the code is checked and comes down again on failure. Both steps are
    // announced, and a look at the final value alone would miss the first.
    EXPECT_EQ(recovering, (std::vector<bool>{true, false}));
    EXPECT_EQ(session->stage(), AuthStage::signedOut);
}

TEST_F(AppSessionTest, ARightRecoveryCodeSignsInAndKeepsRecoveringUntilTheNewPasswordIsSet) {
    join(anaId, "c-alfa", "owner");
    open();
    awaitTask(session->sendRecoveryCode(kAna));
    // Emptied here so that front() below is the first change announced by the verification.
    recovering.clear();

    awaitTask(session->verifyRecoveryCode(kAna, " " + auth.lastCode(kAna, "recovery")));
    ASSERT_TRUE(settled(AuthStage::ready));

    EXPECT_TRUE(session->recovering());
    EXPECT_EQ(recovering.front(), true) << "marked before the code is checked";
    EXPECT_EQ(session->user()->id, anaId);

    // A refused password must not end the recovery, or the user would be signed in without having
    // set a new one.
    const AuthError weak = awaitFailure<AuthError>(session->setNewPassword("12345"));
    EXPECT_EQ(weak.code(), "weak_password");
    EXPECT_TRUE(session->recovering());

    // Only the accepted password lowers the flag; the backend is asked as well, to show that the
    // password really changed.
    awaitTask(session->setNewPassword("dritare-2027"));
    EXPECT_FALSE(session->recovering());
    EXPECT_TRUE(auth.passwordIs(kAna, "dritare-2027"));
}

TEST_F(AppSessionTest, ASecondCompanyIsAddedButTheFirstStaysCurrent) {
    join(anaId, "c-alfa", "owner");
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    backend.clearRequests();

    // The trailing space in the name is intended. Unlike the name at sign-up it is sent as typed,
    // and the empty phone is sent as an empty string.
    awaitTask(session->createCompany(kDeltaId, "Delta Profil ", "Prishtinë", ""));

    EXPECT_EQ(backend.requests().at(0).request.line(), "POST /rest/v1/rpc/create_company");
    EXPECT_EQ(backend.requests().at(0).request.body,
              R"({"p_id":"6f1c2a4e-8b3d-4c5a-9e7f-0a1b2c3d4e5f","p_name":"Delta Profil ","p_city":"Prishtinë","p_phone":""})");
    ASSERT_EQ(session->companies().size(), 2u);
    EXPECT_EQ(session->companies()[1].name(), "Delta Profil ");
    // The reload keeps the current company by its id, so creating another one does not switch the
    // user to it.
    EXPECT_EQ(currentId(), "c-alfa");
}

TEST_F(AppSessionTest, TheFirstCompanyBecomesCurrent) {
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::needsCompany));

    awaitTask(session->createCompany(kDeltaId, "Delta Profil", "", ""));

    // No wait is needed: createCompany() returns after the reload that finds the new membership.
    EXPECT_EQ(session->stage(), AuthStage::ready);
    EXPECT_EQ(session->company()->name(), "Delta Profil");
    EXPECT_EQ(session->company()->role(), "owner");
}

TEST_F(AppSessionTest, SignOutLeavesTheNotificationFeedFirst) {
    join(anaId, "c-alfa", "owner");
    operators << anaId;
    open();
    signIn();
    ASSERT_TRUE(settled(AuthStage::ready));
    // The test starts the feed itself, so that the sign-out has a joined channel to leave.
    awaitTask(Push::instance().start(anaId));
    // The join completes some time after start() returns, and signing out before that would not
    // test the leaving of a joined channel.
    ASSERT_TRUE(eventually([] { return Push::instance().channel()
                                    && Push::instance().channel()->state() == RealtimeChannel::State::Joined; }));
    backend.clearRequests();

    awaitTask(session->signOut());

    EXPECT_FALSE(Push::instance().userId());
    EXPECT_EQ(realtime.received("phx_leave").size(), 1u);
    // The logout is the last request of all: whatever needs the access token has to be sent before
    // it.
    EXPECT_EQ(backend.requestLines().back(), "POST /auth/v1/logout?scope=global");
    EXPECT_EQ(session->stage(), AuthStage::signedOut);
    EXPECT_TRUE(session->companies().empty());
    EXPECT_FALSE(session->company());
    EXPECT_FALSE(session->isPlatformAdmin());
}

TEST_F(AppSessionTest, AReloadOvertakenBySignOutDoesNotBringTheCompaniesBack) {
    join(anaId, "c-alfa", "owner");
    open();
    // Long enough for the sign-out to finish while the memberships are still on their way.
    backend.fault("GET", "/rest/v1/memberships", Fault::delay(150));

    signIn();  // its reload waits for the memberships
    awaitTask(session->signOut());
    ASSERT_EQ(session->stage(), AuthStage::signedOut);
    // Outlasts the delay of 150 ms, so the late answer has come in by the time of the checks.
    // Without the wait they would pass before it could do harm.
    QTest::qWait(300);

    EXPECT_EQ(session->stage(), AuthStage::signedOut);
    EXPECT_TRUE(session->companies().empty());
}

TEST_F(AppSessionTest, TellsTheOfflineLayerWhoIsSignedIn) {
    open();
    EXPECT_FALSE(Offline::instance().userId());

    signIn();
    // Read straight after signIn(), with no wait for the memberships, so the user must be passed
    // on before the reload is done.
    EXPECT_EQ(Offline::instance().userId(), anaId);

    awaitTask(session->signOut());
    EXPECT_FALSE(Offline::instance().userId());
}

TEST_F(AppSessionTest, TheOfflineLayerRenewsAnExpiredTokenThroughTheSignInClient) {
    using namespace std::chrono_literals;
    // The hour-long period lies far beyond this test, so the run that succeeds has to come from
    // the short first retry of 20 ms.
    Offline::instance().setTimings({.read = 2s, .replay = 2s, .period = 1h, .retryFirst = 20ms});
    backend.tables().insert("quotes", {{"id", idFor("q-1")}, {"company_id", idFor("c-alfa")}, {"title", "Kuzhina"}});
    backend.onRpc("recalc_quote", [](const Json &, const HttpRequest &) { return Json(); }, QStringList{"p_quote"});
    join(anaId, "c-alfa", "owner");
    open();
    signIn();
    // Kept for the last expectation, where a different token proves that a renewal took place.
    const QString expired = client->currentSession()->accessToken;
    // From here on the backend refuses the token that the client still holds.
    auth.expireAccessTokens();

    awaitTask(Offline::instance().enqueue(
        {{"op", "update_quote"}, {"quote", idFor("q-1")}, {"values", {{"title", "Banja"}}}}));
    // Waits for the first run to end. The edit must survive it, since a refused token says nothing
    // about the edit itself.
    ASSERT_TRUE(eventually([] { return !Offline::instance().syncing(); }));
    ASSERT_EQ(Offline::instance().outbox().size(), 1u) << "an expired token is no refusal";

    // The next run, after a short wait, renews the token and sends the edit.
    EXPECT_TRUE(eventually([] { return Offline::instance().outbox().empty() && !Offline::instance().syncing(); }));
    EXPECT_EQ(backend.tables().rows("quotes").at(0)["title"], "Banja");
    EXPECT_NE(client->currentSession()->accessToken, expired);
}

TEST_F(AppSessionTest, DisposeStopsFollowingTheSignInClient) {
    open();
    QSignalSpy changed(session.get(), &AppSession::changed);
    // From now on the session must ignore the client, although the client itself goes on working.
    session->dispose();

    signIn();
    // That nothing happens cannot be polled for, so a fixed wait gives a late change time to show
    // up.
    QTest::qWait(100);

    EXPECT_EQ(changed.count(), 0);
    // The client has signed in, yet the session keeps the stage it had when it was disposed.
    EXPECT_EQ(session->stage(), AuthStage::signedOut);
}

} // namespace
} // namespace tesmaro::test
