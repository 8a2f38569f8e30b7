// The sign-in client against the local backend's sign-in API: what it sends, what it keeps in
// the local store, how it refreshes, and the service's errors.
#include "data/backend/auth_client.h"
#include "data/backend/auth_error.h"
#include "data/backend/backend_error.h"
#include "tests/support/qt_printers.h"
#include "tests/support/sign_in_test.h"

#include <functional>
#include <vector>

namespace tesmaro::test {
namespace {

using std::chrono::milliseconds;

// The signed-in user of nearly every test. Expected wire bodies further down spell this address
// and password out as literals, so changing either constant means changing those strings too.
const QString kAna = QStringLiteral("ana@example.com");
const QString kPassword = QStringLiteral("dritare-2026");
// The entry of the local store that holds the session. Tests read, overwrite and count it
// directly, so it has to stay the same key the client writes to.
const QString kStoreKey = QStringLiteral("qm.auth.session");

// Gives each test a signed-out client, one known user and an event list that starts empty. Three
// views of a session can then be compared: what the client holds, what lies in the store, and whom
// the backend recognises through whoami().
class AuthClientTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        anaId = auth.addUser(kAna, kPassword, {{"full_name", "Ana Berisha"}});
        // Lets a call carrying only the key reach the handler, so that a signed-out whoami()
        // answers null instead of failing.
        backend.tables().allowAnonymous("whoami");
        // Answers with the id of the user the service finds behind the request's token, or null
        // when it finds none. Tests use it to see which identity a call really has on the server
        // side.
        backend.onRpc("whoami", [this](const Json &, const HttpRequest &request) {
            const std::optional<QString> user = auth.userOf(request);
            return user ? Json(user->toStdString()) : Json();
        }, QStringList{});
        client = std::make_unique<AuthClient>();
        // Connected before anything is awaited, so the list holds the client's events from the
        // first one on.
        follow(*client);
    }

    void TearDown() override {
        // The client goes first because its signal handler writes to events. Members are destroyed
        // in reverse order, so without this reset the list would be gone before the client that
        // reports to it.
        client.reset();
        SignInTest::TearDown();
    }

    // Appends to the one shared list whichever client is followed. Tests that start a second
    // client therefore clear the list first, to drop what the fixture's client reported. The
    // connection ends when the followed client is destroyed.
    void follow(AuthClient &followed) {
        QObject::connect(&followed, &AuthClient::authStateChanged, [this](AuthClient::Event event) {
            events.push_back(event);
        });
    }

    void signIn() { awaitTask(client->signInWithPassword(kAna, kPassword)); }

    // Goes through the shared BackendClient and not through the AuthClient under test, so it shows
    // whether the session's token was really handed over to ordinary calls.
    [[nodiscard]] Json whoami() { return awaitTask(BackendClient::instance().rpc("whoami")); }

    // Counts logged requests whose method and target match exactly, query string included, as in
    // "POST /auth/v1/token?grant_type=refresh_token".
    [[nodiscard]] int requestsTo(const QByteArray &line) const {
        int count = 0;
        for (const QByteArray &each : backend.requestLines()) count += each == line ? 1 : 0;
        return count;
    }

    // A refresh sent past the client, as another device holding the token would; its answer.
    [[nodiscard]] static Json refreshOnTheSide(const std::string &refreshToken) {
        BackendRequest request;
        request.method = "POST";
        request.target = "/auth/v1/token?grant_type=refresh_token";
        request.body = QByteArray::fromStdString(Json({{"refresh_token", refreshToken}}).dump());
        try {
            return BackendClient::parseBody(awaitTask(BackendClient::instance().send(request)));
        } catch (const BackendError &error) {
            return Json{{"code", error.code().toStdString()}, {"status", error.status()}};
        }
    }

    // Returns null when the store has no entry, so a test can tell a missing session from a stored
    // one before it reads any fields.
    [[nodiscard]] Json storedSession() {
        const auto found = prefs.values().find(kStoreKey);
        if (found == prefs.values().end()) return nullptr;
        return Json::parse(found->second.toStdString());
    }

    QString anaId;
    std::unique_ptr<AuthClient> client;
    std::vector<AuthClient::Event> events;
};

// One client call and the single request it must produce.
struct WireCase {
    const char *name;
    // A function and not a ready task, because a QCoro task starts running as soon as it is
    // created. The request must not leave before the loop has signed in and emptied the log.
    std::function<QCoro::Task<>(AuthClient &)> call;
    QByteArray line;
    const char *body;   // exact JSON body, or nullptr for none
    bool userBearer;    // the user's access token instead of the key
};

// Lets calls with different result types share one table column. The value is dropped, but an
// exception still passes through the co_await, so the error tests can use this wrapper as well.
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await task;
}

// The rows share one client and run in order, each leaving its session to the next. After the
// password row kPassword no longer signs Ana in, so the refresh and sign-out rows depend on the
// session still being there. Signing out comes last because it ends that session.
TEST_F(AuthClientTest, PutsEachCallOnTheWireAsTheServiceExpects) {
    // The final false leaves the address unconfirmed, which gives the resend row a confirmation to
    // ask for.
    auth.addUser("besa@example.com", "besa-pass-1", Json::object(), false);
    const std::vector<WireCase> cases = {
        {"password sign-in",
         [](AuthClient &c) { return discard(c.signInWithPassword(kAna, kPassword)); },
         "POST /auth/v1/token?grant_type=password",
         R"({"email":"ana@example.com","password":"dritare-2026"})",
         false},
        {"sign-up with user data and the confirmation link",
         [](AuthClient &c) {
             // The link has a query of its own to show that it is percent-encoded as a whole: its
             // "?a=1" becomes "%3Fa%3D1" and cannot be read as part of the request's own query.
             return discard(c.signUp("vesa@example.com", "vesa-pass-1", {{"full_name", "Vesa K"}, {"locale", "sq"}},
                                     "https://app.example.test/?a=1"));
         },
         "POST /auth/v1/signup?redirect_to=https%3A%2F%2Fapp.example.test%2F%3Fa%3D1",
         R"({"email":"vesa@example.com","password":"vesa-pass-1","data":{"full_name":"Vesa K","locale":"sq"}})",
         false},
        {"resending the confirmation",
         [](AuthClient &c) {
             return c.resend("besa@example.com", AuthClient::OtpType::Signup, "https://app.example.test");
         },
         "POST /auth/v1/resend?redirect_to=https%3A%2F%2Fapp.example.test",
         R"({"email":"besa@example.com","type":"signup"})",
         false},
        {"asking for a recovery code",
         [](AuthClient &c) { return c.resetPasswordForEmail(kAna); },
         "POST /auth/v1/recover",
         R"({"email":"ana@example.com"})",
         false},
        {"changing the full name",
         [](AuthClient &c) { return discard(c.updateUser(std::nullopt, Json{{"full_name", "Ana B."}})); },
         "PUT /auth/v1/user",
         R"({"data":{"full_name":"Ana B."}})",
         true},
        {"changing the password",
         [](AuthClient &c) { return discard(c.updateUser(QStringLiteral("dritare-2027"), std::nullopt)); },
         "PUT /auth/v1/user",
         R"({"password":"dritare-2027"})",
         true},
        {"refreshing the token",
         [](AuthClient &c) { return c.refreshSession(); },
         "POST /auth/v1/token?grant_type=refresh_token",
         nullptr,
         false},
        {"signing out everywhere",
         [](AuthClient &c) { return c.signOut(); },
         "POST /auth/v1/logout?scope=global",
         nullptr,
         true},
    };
    for (const WireCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Only rows that need a session sign in here. The first rows run without one, so they also
        // show that those calls work with the key alone.
        if (!client->currentSession() && c.userBearer) signIn();
        if (!client->currentSession() && QByteArray(c.line).contains("refresh_token")) signIn();
        // Both tokens are copied before the call, since refreshing replaces them and signing out
        // drops them.
        const QString token = client->currentSession() ? client->currentSession()->accessToken : QString();
        const QString refreshToken = client->currentSession() ? client->currentSession()->refreshToken : QString();
        // Has to come after the sign-in above, whose own request would otherwise be counted with
        // the row's.
        backend.clearRequests();
        awaitTask(c.call(*client));
        const std::vector<LoggedRequest> log = backend.requests();
        // Exactly one request also rules out a hidden extra one, such as a refresh sent ahead of
        // the call.
        ASSERT_EQ(log.size(), 1u);
        const HttpRequest &sent = log[0].request;
        EXPECT_EQ(sent.line(), c.line);
        EXPECT_EQ(sent.header("apikey"), BackendServer::kKey);
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        // The refresh row has a session and still expects the key here: its proof is the refresh
        // token in the body, not the access token.
        const QByteArray bearer = c.userBearer ? token.toUtf8() : QByteArray(BackendServer::kKey);
        EXPECT_EQ(sent.header("Authorization"), "Bearer " + bearer);
        EXPECT_EQ(sent.header("X-Supabase-Api-Version"), "2024-01-01");
        if (c.body != nullptr) {
            // Compared byte by byte, so the order of the members counts too: email, password, then
            // data for a sign-up.
            EXPECT_EQ(sent.body, QByteArray(c.body));
        }
        // The refresh token is made at run time and cannot stand in the table, so this row's body
        // is checked here instead.
        if (QByteArray(c.line).contains("refresh_token")) {
            EXPECT_EQ(sent.json(), Json({{"refresh_token", refreshToken.toStdString()}}));
        }
    }
}

// One refused call. prepare sets up the service before the call, and the last three fields are
// what the thrown AuthError must report.
struct ErrorCase {
    const char *name;
    std::function<void(SignInService &)> prepare;
    std::function<QCoro::Task<>(AuthClient &)> call;
    const char *code;
    int status;
    const char *message;
};

TEST_F(AuthClientTest, RefusalsCarryTheServicesCodeMessageAndStatus) {
    const std::vector<ErrorCase> cases = {
        {"wrong password", [](SignInService &) {},
         [](AuthClient &c) { return discard(c.signInWithPassword(kAna, "wrong-pass")); }, "invalid_credentials", 400,
         "Invalid login credentials"},
        {"unknown address", [](SignInService &) {},
         [](AuthClient &c) { return discard(c.signInWithPassword("nobody@example.com", kPassword)); },
         "invalid_credentials", 400, "Invalid login credentials"},
        {"address not confirmed yet",
         [](SignInService &a) { a.addUser("dea@example.com", "dea-pass-1", Json::object(), false); },
         [](AuthClient &c) { return discard(c.signInWithPassword("dea@example.com", "dea-pass-1")); },
         "email_not_confirmed", 400, "Email not confirmed"},
        {"weak password on sign-up", [](SignInService &) {},
         [](AuthClient &c) { return discard(c.signUp("lir@example.com", "12345", Json::object(), "x")); },
         "weak_password", 422, "Password should be at least 6 characters."},
        {"wrong recovery code", [](SignInService &) {},
         [](AuthClient &c) { return discard(c.verifyOtp(kAna, "123456", AuthClient::OtpType::Recovery)); },
         "otp_expired", 403, "Token has expired or is invalid"},
        {"second recovery e-mail within the rate limit",
         [](SignInService &a) { a.setEmailInterval(60); },
         [](AuthClient &c) -> QCoro::Task<> {
             // This first request must succeed and starts the 60-second interval; the second one
             // falls inside it and is the one refused.
             co_await c.resetPasswordForEmail(kAna);
             co_await c.resetPasswordForEmail(kAna);
         },
         "over_email_send_rate_limit", 429, "For security purposes, you can only request this after 60 seconds."},
        {"existing address while sign-ups need no confirmation",
         [](SignInService &a) { a.setConfirmationRequired(false); },
         [](AuthClient &c) { return discard(c.signUp(kAna, "another-pass", Json::object(), "x")); },
         "user_already_exists", 422, "User already registered"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own server, so a setting such as the e-mail interval or the
        // switched-off confirmation cannot reach the next row.
        BackendServer fresh;
        ASSERT_TRUE(fresh.start());
        SignInService &service = fresh.auth();
        service.addUser(kAna, kPassword);
        c.prepare(service);
        // Points the shared BackendClient at this row's server. The AuthClient stays the same one
        // throughout, which is why each row also checks that no session was left behind.
        fresh.connectClient();
        const AuthError error = awaitFailure<AuthError>(c.call(*client));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.statusText(), QString::number(c.status));
        EXPECT_EQ(error.message(), c.message);
        EXPECT_FALSE(client->currentSession());
    }
    // The row servers are gone by now, so the shared client is pointed back at the fixture's own
    // server.
    backend.connectClient();
}

TEST_F(AuthClientTest, SignInKeepsTheSessionInTheStoreAndUsesItsToken) {
    signIn();

    ASSERT_TRUE(client->currentSession());
    EXPECT_EQ(client->currentUser()->id, anaId);
    EXPECT_EQ(client->currentUser()->email, kAna);
    EXPECT_EQ(client->currentUser()->fullName(), "Ana Berisha");
    EXPECT_EQ(events, std::vector{AuthClient::Event::SignedIn});
    const Json stored = storedSession();
    // Stops the test if nothing was stored, since the lookups below need an object to read from.
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["access_token"], client->currentSession()->accessToken.toStdString());
    EXPECT_EQ(stored["user"]["id"], anaId.toStdString());
    // The shared client must know the user as well, and the whoami() call after it proves that its
    // token is one the service accepts.
    EXPECT_EQ(BackendClient::instance().userId(), anaId);
    EXPECT_EQ(whoami(), anaId.toStdString());
}

TEST_F(AuthClientTest, StoredSessionSurvivesARestartOfTheClient) {
    signIn();
    // A copy, because the session it is taken from is destroyed with the client on the next line.
    const AuthSession before = *client->currentSession();
    client.reset();
    // The shared BackendClient outlives the AuthClient and would still hold the token. Clearing it
    // makes the final whoami() prove that initialize() put the token back from the store.
    BackendClient::instance().clearSession();  // as a new process starts
    backend.clearRequests();

    AuthClient restarted;
    follow(restarted);
    events.clear();
    awaitTask(restarted.initialize());

    ASSERT_TRUE(restarted.currentSession());
    EXPECT_EQ(restarted.currentSession()->accessToken, before.accessToken);
    EXPECT_EQ(restarted.currentUser()->id, anaId);
    EXPECT_TRUE(restarted.isInitialized());
    // A restored session is announced as InitialSession and not as SignedIn.
    EXPECT_EQ(events, std::vector{AuthClient::Event::InitialSession});
    EXPECT_TRUE(backend.requestLines().isEmpty()) << "no password, no refresh needed";
    EXPECT_EQ(whoami(), anaId.toStdString());
}

// InitialSession is sent even when there is no session, so a listener hears that the start is over
// in both cases.
TEST_F(AuthClientTest, AStartWithNothingStoredIsSignedOut) {
    awaitTask(client->initialize());

    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(events, std::vector{AuthClient::Event::InitialSession});
    EXPECT_EQ(whoami(), Json());
}

TEST_F(AuthClientTest, AnUnreadableStoredSessionIsDroppedAtStart) {
    // JSON cut off after the colon, so it cannot be parsed. The entry must be removed as well as
    // ignored, or the next start would meet it again.
    prefs.values()[kStoreKey] = QStringLiteral("{\"access_token\":");

    awaitTask(client->initialize());

    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(prefs.values().count(kStoreKey), 0u);
    EXPECT_EQ(events, std::vector{AuthClient::Event::InitialSession});
}

TEST_F(AuthClientTest, AStoredSessionThatHasExpiredIsRefreshedAtStart) {
    signIn();
    // The client is destroyed before the store is edited, so it cannot write its own session over
    // the changed entry.
    client.reset();
    // The token expires on both sides: here on the service, and below in the stored expires_at,
    // which counts seconds since the epoch and is set five seconds into the past. The restarted
    // client can only judge by the stored time.
    auth.expireAccessTokens();
    Json stored = storedSession();
    stored["expires_at"] = QDateTime::currentSecsSinceEpoch() - 5;
    prefs.values()[kStoreKey] = QString::fromStdString(stored.dump());
    backend.clearRequests();

    AuthClient restarted;
    awaitTask(restarted.initialize());

    ASSERT_TRUE(restarted.currentSession());
    EXPECT_EQ(backend.requestLines(), QList<QByteArray>{"POST /auth/v1/token?grant_type=refresh_token"});
    // stored still holds the old token, so this shows a new one was issued, and the next line that
    // the new one replaced it in the store.
    EXPECT_NE(restarted.currentSession()->accessToken.toStdString(), stored["access_token"]);
    EXPECT_EQ(storedSession()["access_token"], restarted.currentSession()->accessToken.toStdString());
    EXPECT_EQ(whoami(), anaId.toStdString());
}

TEST_F(AuthClientTest, AnOfflineStartKeepsTheStoredSessionAndRefreshesOnceTheServiceAnswers) {
    signIn();
    client.reset();
    Json stored = storedSession();
    stored["expires_at"] = QDateTime::currentSecsSinceEpoch() - 5;
    prefs.values()[kStoreKey] = QString::fromStdString(stored.dump());
    backend.refuse();

    AuthClient restarted;
    // Set before initialize(), whose failed refresh starts the wait. A short delay lets the retry
    // happen within the test's patience.
    restarted.setRetryDelay(milliseconds(50));
    follow(restarted);
    events.clear();
    awaitTask(restarted.initialize());

    ASSERT_TRUE(restarted.currentSession()) << "no network is no reason to sign out";
    // The expired token is kept as it is while offline; only an answer from the service may
    // replace it or end the session.
    EXPECT_EQ(restarted.currentSession()->accessToken.toStdString(), stored["access_token"]);
    EXPECT_EQ(events, std::vector{AuthClient::Event::InitialSession});

    ASSERT_TRUE(backend.resume());
    // The test asks for no refresh itself. The second event can only come from the client's own
    // retry, after the InitialSession of the start.
    ASSERT_TRUE(eventually([&] { return events.size() == 2; }));
    EXPECT_EQ(events.back(), AuthClient::Event::TokenRefreshed);
    EXPECT_EQ(whoami(), anaId.toStdString());
}

TEST_F(AuthClientTest, TheTokenIsRefreshedBeforeItExpires) {
    // Must precede the sign-in, so that the token issued there already has the two-second
    // lifetime.
    auth.setTokenLifetime(2);
    signIn();
    const QString first = client->currentSession()->accessToken;

    // Waits until the service itself counts the first token as expired. A client that refreshed in
    // time holds another one by then.
    ASSERT_TRUE(eventually([&] { return auth.tokenState(first) == SignInService::TokenState::Expired; }));
    // At least one and not exactly one: with such short lifetimes the client may refresh more than
    // once while the test waits. The event is searched for, not compared as a list, for the same
    // reason.
    EXPECT_GE(requestsTo("POST /auth/v1/token?grant_type=refresh_token"), 1);
    EXPECT_NE(client->currentSession()->accessToken, first);
    EXPECT_NE(std::find(events.begin(), events.end(), AuthClient::Event::TokenRefreshed), events.end());
    EXPECT_EQ(whoami(), anaId.toStdString()) << "the table call carries a token that is still valid";
}

TEST_F(AuthClientTest, RefreshesAskedTogetherShareOneRequest) {
    signIn();
    backend.clearRequests();
    // Holds the first answer back for 100 ms, so the second call arrives while the first request
    // is still under way. Both tasks must finish, though only one request is sent.
    backend.fault("POST", "/auth/v1/token", Fault::delay(100));

    QCoro::Task<> first = client->refreshSession();
    QCoro::Task<> second = client->refreshSession();
    awaitTask(std::move(first));
    awaitTask(std::move(second));

    EXPECT_EQ(backend.requestLines(), QList<QByteArray>{"POST /auth/v1/token?grant_type=refresh_token"});
    EXPECT_EQ(whoami(), anaId.toStdString());
}

TEST_F(AuthClientTest, ARefusedRefreshTokenEndsTheSession) {
    signIn();
    // Another device used the same refresh token first, and then the one it got for it: the
    // token is no longer the one just replaced.
    const std::string next = refreshOnTheSide(client->currentSession()->refreshToken.toStdString()).value("refresh_token", "");
    // An empty string means the side refresh was refused, and the setup would then prove nothing.
    ASSERT_FALSE(next.empty());
    (void)refreshOnTheSide(next);
    events.clear();

    // A refusal of the token itself is final, unlike the outages in the next test: the session
    // goes from the client, the store and the shared BackendClient, and a single SignedOut reports
    // it.
    const AuthError error = awaitFailure<AuthError>(client->refreshSession());

    EXPECT_EQ(error.code(), "refresh_token_already_used");
    EXPECT_EQ(error.status(), 400);
    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(events, std::vector{AuthClient::Event::SignedOut});
    EXPECT_EQ(prefs.values().count(kStoreKey), 0u);
    EXPECT_FALSE(BackendClient::instance().userId());
}

struct PassingFailure {
    const char *name;
    Fault fault;
};

// The counterpart to a refused token. A closed connection, a 503 or a 429 says nothing about the
// token, so the session must stay and the client must try again on its own.
TEST_F(AuthClientTest, ARefreshThatCannotReachTheServiceKeepsTheSessionAndTriesAgain) {
    const std::vector<PassingFailure> cases = {
        {"closed connection", Fault::close()},
        {"service unavailable", Fault::respond(503, {{"message", "upstream down"}})},
        {"rate limited", Fault::respond(429, {{"code", "over_request_rate_limit"}, {"message", "Request rate limit reached"}})},
    };
    client->setRetryDelay(milliseconds(30));
    signIn();
    for (const PassingFailure &c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each row, because the retry at the end of the row before has replaced the
        // token.
        const QString before = client->currentSession()->accessToken;
        events.clear();
        backend.fault("POST", "/auth/v1/token", c.fault);

        // Any exception type will do, since the failures differ in kind. What matters is the
        // session that is left after it.
        EXPECT_ANY_THROW(awaitTask(client->refreshSession()));
        ASSERT_TRUE(client->currentSession());
        EXPECT_EQ(client->currentSession()->accessToken, before);

        // From here the service answers again, and the refresh that follows is the client's own
        // retry. Exactly one event is expected, so the failed attempt must not have raised any.
        backend.server().clearFaults();
        ASSERT_TRUE(eventually([&] { return !events.empty(); }));
        EXPECT_EQ(events, std::vector{AuthClient::Event::TokenRefreshed});
        EXPECT_NE(client->currentSession()->accessToken, before);
    }
}

TEST_F(AuthClientTest, ARefreshWhoseAnswerWasLostIsSentAgainWithTheSameTokenAndKeepsTheUserSignedIn) {
    // Ten minutes puts the ordinary retry out of reach, so a second request within this test can
    // only come from the 50 ms lost-answer delay set on the next line.
    client->setRetryDelay(std::chrono::minutes(10));
    client->setLostAnswerDelay(milliseconds(50));
    signIn();
    const QString before = client->currentSession()->accessToken;
    const std::string token = client->currentSession()->refreshToken.toStdString();
    events.clear();
    backend.clearRequests();
    // The service replaces the token, and its answer never arrives.
    backend.fault("POST", "/auth/v1/token", Fault::lose(1));

    // The call itself must succeed. The repeat happens inside it, and the caller never sees the
    // lost answer.
    awaitTask(client->refreshSession());

    const std::vector<LoggedRequest> sent = backend.requests();
    ASSERT_EQ(sent.size(), 2u);
    // Sending the same token twice works because the service accepts a replaced token again while
    // its replacement is unused, as the reuse test below shows.
    for (const LoggedRequest &each : sent) EXPECT_EQ(each.request.json()["refresh_token"], token);
    ASSERT_TRUE(client->currentSession());
    EXPECT_NE(client->currentSession()->accessToken, before);
    EXPECT_EQ(events, std::vector{AuthClient::Event::TokenRefreshed});
    EXPECT_EQ(whoami(), anaId.toStdString());
    // The session goes on: its new token refreshes as any other.
    awaitTask(client->refreshSession());
    EXPECT_EQ(whoami(), anaId.toStdString());
}

// One way in which a refresh token comes to be used twice, and what the service says to the second
// use.
struct ReuseCase {
    const char *name;
    // What happens between the first use of the token and its second.
    std::function<void(SignInService &, const std::string &replacement)> between;
    int status;          // of the second use
    const char *code;    // its refusal code, or nullptr when it serves
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const ReuseCase &c, std::ostream *out) {
    *out << c.name;
}

// Tests the service's own rule, without the AuthClient: each row uses a token once, lets something
// happen, and uses the same token again.
TEST_F(AuthClientTest, AReplacedRefreshTokenServesAgainOnlyAtOnceAndOnlyWhileItsReplacementIsUnused) {
    const std::vector<ReuseCase> cases = {
        {"at once, the replacement unused", [](SignInService &, const std::string &) {}, 200, nullptr},
        {"after the replacement was used",
         [](SignInService &, const std::string &replacement) { (void)refreshOnTheSide(replacement); }, 400,
         "refresh_token_already_used"},
        {"longer after than the service allows",
         [](SignInService &service, const std::string &) {
             // Ages the token by editing the saved state instead of waiting. Moving used_at back
             // by the reuse window plus 1000 ms puts the first use at least one second outside it.
             Json state = service.state();
             for (auto &[key, token] : state["refresh"].items()) {
                 // Only used tokens are touched, because reading used_at as a number would throw
                 // on a token that has none.
                 if (token.value("used", false)) token["used_at"] = token["used_at"].get<qint64>() - SignInService::kRefreshReuseMs - 1000;
             }
             service.restore(state);
         },
         400, "refresh_token_already_used"},
        {"after a sign-out",
         [](SignInService &service, const std::string &) {
             Json state = service.state();
             // Marks each refresh token as revoked, as a sign-out would. The token tried next is
             // then both used and revoked, and the expected refresh_token_not_found shows that
             // being revoked decides.
             for (auto &[key, token] : state["refresh"].items()) token["revoked"] = true;
             service.restore(state);
         },
         400, "refresh_token_not_found"},
    };
    for (const ReuseCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each row, so tokens ended by one row do not affect the next.
        const SignInService::Session session = auth.sessionFor(kAna);
        const Json first = refreshOnTheSide(session.refreshToken.toStdString());
        const std::string replacement = first.value("refresh_token", "");
        ASSERT_FALSE(replacement.empty());
        c.between(auth, replacement);

        const Json again = refreshOnTheSide(session.refreshToken.toStdString());

        // The serving row is known by its access token, since a successful answer carries no
        // status field here.
        if (c.code == nullptr) {
            ASSERT_TRUE(again.contains("access_token")) << again.dump();
            // The replacement the client never saw ends; the one it got now serves.
            EXPECT_EQ(refreshOnTheSide(replacement).value("code", ""), "refresh_token_not_found");
            // Being refused the ended replacement just before must not harm the session: the
            // newest token still works.
            EXPECT_TRUE(refreshOnTheSide(again.value("refresh_token", "")).contains("access_token"));
        } else {
            EXPECT_EQ(again.value("status", 0), c.status) << again.dump();
            EXPECT_EQ(again.value("code", ""), c.code);
        }
    }
    // A token used again too late ends its whole session, the replacements included.
    const SignInService::Session session = auth.sessionFor(kAna);
    // Three tokens in a chain: the session's first, its replacement, and a third that nobody has
    // used. Using the first again is refused and ends the session, so the unused third is then not
    // found. The order of the last two checks matters.
    const std::string replacement = refreshOnTheSide(session.refreshToken.toStdString()).value("refresh_token", "");
    const std::string third = refreshOnTheSide(replacement).value("refresh_token", "");
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(refreshOnTheSide(session.refreshToken.toStdString()).value("code", ""), "refresh_token_already_used");
    EXPECT_EQ(refreshOnTheSide(third).value("code", ""), "refresh_token_not_found");
}

// A series of wrong guesses at e-mailed codes, and what the right code gets afterwards.
struct GuessCase {
    const char *name;
    AuthClient::OtpType type;
    // Wrong codes tried against each code sent, in turn; a new code is sent before each.
    std::vector<int> wrongPerCode;
    int status;        // of the right code at the end; 200 when it signs in
    const char *code;  // the refusal's code
};

void PrintTo(const GuessCase &c, std::ostream *out) {
    *out << c.name;
}

// Two limits work together: one for wrong tries against a single code, which voids that code, and
// a higher one for guesses at an address, which holds across fresh codes.
TEST_F(AuthClientTest, WrongCodesVoidTheCodeAndThenStopTheAddress) {
    const int perCode = SignInService::kTriesPerCode;
    const int perAddress = SignInService::kGuessesPerAddress;
    // Were the address limit not the higher one, the rows that use up a single code would meet 429
    // instead of the 403 they expect.
    static_assert(SignInService::kGuessesPerAddress > SignInService::kTriesPerCode);
    // The spread-out row adds up to exactly the address limit while its first two codes stay one
    // try short of void. With limits of 5 and 12, say, it would guess 4, 4 and 12 - 2 * 4 = 4
    // times.
    const std::vector<GuessCase> cases = {
        {"one wrong code short of the limit", AuthClient::OtpType::Signup, {perCode - 1}, 200, nullptr},
        {"as many wrong codes as the limit", AuthClient::OtpType::Signup, {perCode}, 403, "otp_expired"},
        {"a recovery code guessed as often", AuthClient::OtpType::Recovery, {perCode}, 403, "otp_expired"},
        {"a new code after a void one", AuthClient::OtpType::Recovery, {perCode, 0}, 200, nullptr},
        {"guesses spread over fresh codes",
         AuthClient::OtpType::Signup,
         {perCode - 1, perCode - 1, perAddress - 2 * (perCode - 1)},
         429,
         "over_request_rate_limit"},
        {"thirty guesses", AuthClient::OtpType::Signup, {30}, 429, "over_request_rate_limit"},
    };
    int serial = 0;
    for (const GuessCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Guesses are counted by address, so each row needs one that has not been used before.
        const QString email = QStringLiteral("guess%1@example.com").arg(++serial);
        const bool signup = c.type == AuthClient::OtpType::Signup;
        // A sign-up code needs an address still waiting for confirmation, a recovery code one that
        // is already confirmed.
        auth.addUser(email, kPassword, Json::object(), !signup);
        const QString type = signup ? QStringLiteral("signup") : QStringLiteral("recovery");
        QString right;
        // Each entry first has a new code sent, so an entry of 0 only replaces the code. That is
        // how the row {perCode, 0} ends with a valid code after a void one.
        for (const int wrong : c.wrongPerCode) {
            if (signup) {
                awaitTask(client->resend(email, c.type, QStringLiteral("https://app.example.test")));
            } else {
                awaitTask(client->resetPasswordForEmail(email));
            }
            // Overwritten on each round, so the check after the loop uses the latest code.
            right = auth.lastCode(email, type);
            ASSERT_EQ(right.size(), 6);
            // guess runs through 000000, 000001 and so on, while tried counts only the codes
            // really sent. With 000002 as the right code and three wrong ones wanted, it sends
            // 000000, 000001 and 000003.
            for (int guess = 0, tried = 0; tried < wrong; ++guess) {
                const QString code = QStringLiteral("%1").arg(guess, 6, 10, QLatin1Char('0'));
                if (code == right) continue;
                ++tried;
                const AuthError refused = awaitFailure<AuthError>(client->verifyOtp(email, code, c.type));
                // Either refusal is fine here, because a long series passes from the code's limit
                // to the address's limit on the way. The exact one is checked with the right code
                // below.
                EXPECT_TRUE(refused.code() == "otp_expired" || refused.code() == "over_request_rate_limit") << refused.code().toStdString();
            }
        }
        if (c.code == nullptr) {
            const AuthResponse response = awaitTask(client->verifyOtp(email, right, c.type));
            EXPECT_TRUE(response.session);
            EXPECT_EQ(client->currentUser()->email, email);
            // Signs out again so that a later row can expect to find no session.
            awaitTask(client->signOut());
        } else {
            // The code sent here is the right one, so the refusal comes from the earlier guesses
            // and not from the code.
            const AuthError error = awaitFailure<AuthError>(client->verifyOtp(email, right, c.type));
            EXPECT_EQ(error.status(), c.status);
            EXPECT_EQ(error.code(), c.code);
            EXPECT_FALSE(client->currentSession());
            if (signup) EXPECT_FALSE(auth.isConfirmed(email));
        }
    }
}

TEST_F(AuthClientTest, SignOutForgetsTheSessionAndRevokesItsTokens) {
    signIn();
    // Kept from before the sign-out, because the client no longer has it when the service is asked
    // about it below.
    const QString token = client->currentSession()->accessToken;
    events.clear();

    awaitTask(client->signOut());

    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(events, std::vector{AuthClient::Event::SignedOut});
    EXPECT_EQ(prefs.values().count(kStoreKey), 0u);
    EXPECT_TRUE(auth.signedOut(token));
    EXPECT_EQ(whoami(), Json());
}

TEST_F(AuthClientTest, SignOutWithoutTheServiceStillSignsOutHere) {
    signIn();
    backend.refuse();

    // Must return without throwing although the logout request cannot be delivered; the session is
    // dropped here all the same.
    awaitTask(client->signOut());

    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(prefs.values().count(kStoreKey), 0u);
    EXPECT_FALSE(BackendClient::instance().userId());
}

TEST_F(AuthClientTest, UpdatingTheUserChangesPasswordAndNameOnTheServiceAndHere) {
    signIn();
    events.clear();

    // An argument of nullopt leaves that field unchanged, so this call touches only the name and
    // the next only the password.
    const AuthUser named = awaitTask(client->updateUser(std::nullopt, Json{{"full_name", "Ana Krasniqi"}}));
    awaitTask(client->updateUser(QStringLiteral("dritare-2027"), std::nullopt));

    EXPECT_EQ(named.fullName(), "Ana Krasniqi");
    EXPECT_EQ(client->currentUser()->fullName(), "Ana Krasniqi");
    // The stored copy of the user must follow the change too, or a restart would bring the old
    // name back.
    EXPECT_EQ(storedSession()["user"]["user_metadata"]["full_name"], "Ana Krasniqi");
    EXPECT_EQ(auth.metadataOf(kAna)["full_name"], "Ana Krasniqi");
    EXPECT_TRUE(auth.passwordIs(kAna, "dritare-2027"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(events, (std::vector{AuthClient::Event::UserUpdated, AuthClient::Event::UserUpdated}));
}

TEST_F(AuthClientTest, UpdatingWithoutASessionFailsWithoutACall) {
    const AuthError error = awaitFailure<AuthError>(client->updateUser(QStringLiteral("whatever-1"), std::nullopt));

    EXPECT_EQ(error.code(), "session_missing");
    // Status 0 stands for no HTTP answer at all: the client refuses by itself, and the log below
    // confirms that nothing was sent.
    EXPECT_EQ(error.status(), 0);
    EXPECT_TRUE(backend.requestLines().isEmpty());
}

TEST_F(AuthClientTest, ARecoveryCodeSignsInWithThePasswordRecoveryEvent) {
    awaitTask(client->resetPasswordForEmail(kAna));
    const QString code = auth.lastCode(kAna, "recovery");
    ASSERT_EQ(code.size(), 6);

    const AuthResponse response = awaitTask(client->verifyOtp(kAna, code, AuthClient::OtpType::Recovery));

    ASSERT_TRUE(response.session);
    EXPECT_EQ(client->currentUser()->id, anaId);
    // The recovery event comes in place of SignedIn, not in addition to it, so a listener can tell
    // this sign-in from an ordinary one.
    EXPECT_EQ(events, std::vector{AuthClient::Event::PasswordRecovery});
}

// The forms in which the service writes a refusal: the current API version's (answered to the
// version the client names), the first version's (a service that predates it), and the token
// refusals that carry no code of their own.
struct RefusalForm {
    const char *name;
    int status;
    Json body;
    const char *version; // the version the answer names, nullptr for none
    const char *code;
    const char *message;
};

TEST_F(AuthClientTest, ReadsEachFormOfTheServicesRefusal) {
    // In the first version's form, code is the numeric status and the name stands in error_code,
    // with the text in msg. The token refusal has neither, so its code must come out empty, and
    // its message is taken from error_description.
    const std::vector<RefusalForm> forms = {
        {"current", 403, {{"code", "otp_expired"}, {"message", "Token has expired or is invalid"}}, "2024-01-01", "otp_expired",
         "Token has expired or is invalid"},
        {"current, weak password with its reasons", 422,
         {{"code", "weak_password"}, {"message", "Password should be at least 6 characters."}, {"weak_password", {{"reasons", {"length"}}}}},
         "2024-01-01", "weak_password", "Password should be at least 6 characters."},
        {"first", 429, {{"code", 429}, {"error_code", "over_request_rate_limit"}, {"msg", "Request rate limit reached"}}, nullptr,
         "over_request_rate_limit", "Request rate limit reached"},
        {"a token refusal without a code", 400, {{"error", "invalid_grant"}, {"error_description", "Invalid Refresh Token: Already Used"}},
         nullptr, "", "Invalid Refresh Token: Already Used"},
    };
    for (const RefusalForm &form : forms) {
        SCOPED_TRACE(form.name);
        Fault fault = Fault::respond(form.status, form.body);
        // The version goes into the prepared answer's headers, so the client meets it just as it
        // would from a real service.
        if (form.version != nullptr) fault.response.headers.append({QByteArray("X-Supabase-Api-Version"), QByteArray(form.version)});
        backend.fault("POST", "/auth/v1/token", fault);

        // The credentials are correct, so the error can only stem from the prepared answer.
        const AuthError error = awaitFailure<AuthError>(client->signInWithPassword(kAna, kPassword));

        EXPECT_EQ(error.code(), form.code);
        EXPECT_EQ(error.status(), form.status);
        EXPECT_EQ(error.message(), form.message);
        backend.server().clearFaults();
    }
}

// The local service writes its refusals as the version a request names: the current one (and
// names it in its answer) for that date or a later one, else the first one.
struct VersionCase {
    const char *name;
    const char *asked; // nullptr: no header
    const char *password;
    int status;
    const char *answered; // the version named in the answer, "" for none
    const char *body;
};

TEST_F(AuthClientTest, TheServiceAnswersAsTheVersionARequestNames) {
    // The limit lies at 2024-01-01. Asking for 2026-06-01 is still answered as 2024-01-01, while
    // 2023-12-31, one day earlier, gets the first form with no version named. A value that is no
    // date counts as naming none.
    const std::vector<VersionCase> cases = {
        {"current", "2024-01-01", "wrong-pass", 400, "2024-01-01", R"({"code":"invalid_credentials","message":"Invalid login credentials"})"},
        {"a later date", "2026-06-01", "wrong-pass", 400, "2024-01-01",
         R"({"code":"invalid_credentials","message":"Invalid login credentials"})"},
        {"none", nullptr, "wrong-pass", 400, "", R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})"},
        {"an earlier date", "2023-12-31", "wrong-pass", 400, "",
         R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})"},
        {"no date", "latest", "wrong-pass", 400, "", R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})"},
        {"a weak password, current", "2024-01-01", "12345", 422, "2024-01-01",
         R"({"code":"weak_password","message":"Password should be at least 6 characters.","weak_password":{"reasons":["length"]}})"},
        {"a weak password, first", nullptr, "12345", 422, "",
         R"({"code":422,"error_code":"weak_password","msg":"Password should be at least 6 characters.","weak_password":{"reasons":["length"]}})"},
        {"a success names the version too", "2024-01-01", "dritare-2026", 200, "2024-01-01", nullptr},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.method = "POST";
        // The weak password marks the rows that go to sign-up, where its length is checked; the
        // others try to sign Ana in.
        const bool signUp = QByteArray(c.password) == "12345";
        request.target = signUp ? "/auth/v1/signup" : "/auth/v1/token?grant_type=password";
        request.headers = {{"apikey", BackendServer::kKey}, {"Content-Type", "application/json"}};
        if (c.asked != nullptr) request.headers.append({QByteArray("X-Supabase-Api-Version"), QByteArray(c.asked)});
        request.body = QByteArray::fromStdString(
            Json{{"email", signUp ? "new@example.com" : kAna.toStdString()}, {"password", c.password}}.dump());
        // Handed straight to the service, past the AuthClient and the network, because the test
        // needs to choose or omit the version header itself.
        const HttpResponse response = auth.handle(request);
        EXPECT_EQ(response.status, c.status);
        // Stays empty when the answer has no such header, which matches the "" in the table.
        QByteArray answered;
        for (const auto &[name, value] : response.headers) {
            if (name == "X-Supabase-Api-Version") answered = value;
        }
        EXPECT_EQ(answered, QByteArray(c.answered));
        // The successful row has no expected body, since its tokens differ from run to run.
        if (c.body != nullptr) EXPECT_EQ(Json::parse(response.body.toStdString()), Json::parse(c.body));
    }
}

TEST_F(AuthClientTest, TransportFailuresStayBackendErrors) {
    backend.refuse();

    // With no answer from the service there is no code or message of its own to read, so the
    // caller gets the BackendError and can recognise an outage by isTransport().
    const BackendError error = awaitFailure<BackendError>(client->signInWithPassword(kAna, kPassword));

    EXPECT_TRUE(error.isTransport());
    EXPECT_EQ(error.message(), "Connection refused");
}

} // namespace
} // namespace tesmaro::test
