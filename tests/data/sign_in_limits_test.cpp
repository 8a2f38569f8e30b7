// The local sign-in service against guessing: wrong passwords, like wrong codes, stop an address
// for a few minutes on the client that guessed, and on that client only, so that a stranger can
// lock nobody out of their own account, and nobody for long.
#include "tests/support/backend_test.h"
#include "tests/support/wait_until.h"

#include <QTcpSocket>

#include <ostream>

namespace tesmaro::test {
namespace {

constexpr const char *kEmail = "drita@example.com";
constexpr const char *kRightPassword = "drita-pass-1";

class SignInLimits : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        auth.addUser(QString::fromLatin1(kEmail), QString::fromLatin1(kRightPassword));
    }

    // A password sign-in of the address from a client; answers the status and the error code.
    std::pair<int, std::string> signIn(const char *email, const char *password, const QByteArray &client) {
        HttpRequest request;
        request.method = "POST";
        request.target = "/auth/v1/token?grant_type=password";
        // The API version the client reads, whose refusals name their code under "code".
        request.headers = {{"apikey", BackendServer::kKey}, {"Content-Type", "application/json"}, {"X-Supabase-Api-Version", "2024-01-01"}};
        request.body = QByteArray::fromStdString(Json{{"email", email}, {"password", password}}.dump());
        request.peer = client;
        const HttpResponse response = auth.handle(request);
        const Json body = Json::parse(response.body.toStdString(), nullptr, false);
        return {response.status, body.is_object() ? body.value("code", std::string()) : std::string()};
    }
    // A code of the type checked for the address from a client.
    int verify(const QString &code, const char *type, const QByteArray &client) {
        HttpRequest request;
        request.method = "POST";
        request.target = "/auth/v1/verify";
        request.headers = {{"apikey", BackendServer::kKey}, {"Content-Type", "application/json"}};
        request.body = QByteArray::fromStdString(Json{{"email", kEmail}, {"token", code.toStdString()}, {"type", type}}.dump());
        request.peer = client;
        return auth.handle(request).status;
    }
    void wrongPasswords(int count, const char *email, const QByteArray &client) {
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(signIn(email, "wrong-pass", client), (std::pair<int, std::string>{400, "invalid_credentials"})) << i;
        }
    }
    // The guesses kept move back past the window, as the minutes pass.
    void minutesPass() {
        Json state = auth.state();
        for (auto &[key, times] : state["guesses"].items()) {
            for (Json &time : times) time = time.get<qint64>() - SignInService::kGuessWindowMs - 1;
        }
        auth.restore(state);
    }
};

TEST_F(SignInLimits, WrongPasswordsStopTheAddressOnThatClientForAFewMinutes) {
    wrongPasswords(SignInService::kGuessesPerAddress - 1, kEmail, "10.0.0.7");
    EXPECT_EQ(signIn(kEmail, kRightPassword, "10.0.0.7").first, 200);
    // The wrong ones count on past a right one.
    wrongPasswords(1, kEmail, "10.0.0.7");
    // The right password too, from that client: no more guessing there.
    EXPECT_EQ(signIn(kEmail, kRightPassword, "10.0.0.7"), (std::pair<int, std::string>{429, "over_request_rate_limit"}));
    EXPECT_EQ(signIn(kEmail, "wrong-pass", "10.0.0.7").first, 429);
    // The owner of the account, elsewhere, is not locked out.
    EXPECT_EQ(signIn(kEmail, kRightPassword, "192.168.1.20").first, 200);
    // A few minutes later the client may try again.
    minutesPass();
    EXPECT_EQ(signIn(kEmail, kRightPassword, "10.0.0.7").first, 200);
}

TEST_F(SignInLimits, AnAddressWithoutAnAccountIsStoppedAlike) {
    wrongPasswords(SignInService::kGuessesPerAddress, "nobody@example.com", "10.0.0.7");
    EXPECT_EQ(signIn("nobody@example.com", kRightPassword, "10.0.0.7").first, 429);
}

// A stranger guessing codes for the address locks only their own client out, and a code the
// stranger voided is replaced by the next one sent.
TEST_F(SignInLimits, AStrangersWrongCodesLeaveTheOwnerTheirCode) {
    HttpRequest recover;
    recover.method = "POST";
    recover.target = "/auth/v1/recover";
    recover.headers = {{"apikey", BackendServer::kKey}};
    recover.body = QByteArray::fromStdString(Json{{"email", kEmail}}.dump());
    ASSERT_EQ(auth.handle(recover).status, 200);
    const QString right = auth.lastCode(QString::fromLatin1(kEmail), QStringLiteral("recovery"));
    for (int guess = 0, tried = 0; tried < 3 * SignInService::kGuessesPerAddress; ++guess) {
        const QString code = QStringLiteral("%1").arg(guess, 6, 10, QLatin1Char('0'));
        if (code == right) continue;
        ++tried;
        (void)verify(code, "recovery", "10.0.0.7");
    }
    EXPECT_EQ(verify(right, "recovery", "10.0.0.7"), 429);
    ASSERT_EQ(auth.handle(recover).status, 200);
    EXPECT_EQ(verify(auth.lastCode(QString::fromLatin1(kEmail), QStringLiteral("recovery")), "recovery", "192.168.1.20"), 200);
}

// Wrong passwords and codes of the address count together on a client.
TEST_F(SignInLimits, WrongPasswordsAndCodesCountTogether) {
    wrongPasswords(SignInService::kGuessesPerAddress - 1, kEmail, "10.0.0.7");
    EXPECT_EQ(verify(QStringLiteral("000000"), "recovery", "10.0.0.7"), 403);
    EXPECT_EQ(signIn(kEmail, kRightPassword, "10.0.0.7").first, 429);
}

// Over the socket, the client is the address its connection comes from.
TEST_F(SignInLimits, TheClientIsTheAddressOfItsConnection) {
    const auto overSocket = [&](const QString &from, const char *password) {
        QTcpSocket socket;
        EXPECT_TRUE(socket.bind(QHostAddress(from)));
        socket.connectToHost(QStringLiteral("127.0.0.1"), backend.url().port());
        EXPECT_TRUE(socket.waitForConnected(5000));
        const QByteArray body = QByteArray::fromStdString(Json{{"email", kEmail}, {"password", password}}.dump());
        socket.write("POST /auth/v1/token?grant_type=password HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + QByteArray(BackendServer::kKey) +
                     "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray answer;
        waitUntil([&] {
            answer += socket.readAll();
            return answer.contains("\r\n\r\n");
        }, 5000);
        return answer.mid(9, 3).toInt();
    };
    for (int i = 0; i < SignInService::kGuessesPerAddress; ++i) EXPECT_EQ(overSocket(QStringLiteral("127.0.0.2"), "wrong-pass"), 400);
    EXPECT_EQ(overSocket(QStringLiteral("127.0.0.2"), kRightPassword), 429);
    EXPECT_EQ(overSocket(QStringLiteral("127.0.0.3"), kRightPassword), 200);
}

} // namespace
} // namespace tesmaro::test
