// The sign-in service's state over months of use: each sign-in, refresh and sign-out hands the
// store only the rows it changed, however many came before, and what has ended (access tokens
// past their expiry, refresh tokens used or revoked, codes past their lifetime) is dropped a day
// later, as is a session left idle past its time or pushed out by a user's sign-ins past the
// cap, while every live session goes on.
#include "tests/support/backend_test.h"

#include <set>

namespace tesmaro::test {
namespace {

constexpr const char *kStateEmail = "mira@example.com";
constexpr const char *kStatePassword = "mira-pass-1";

class SignInState : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        auth.addUser(QString::fromLatin1(kStateEmail), QString::fromLatin1(kStatePassword));
        auth.setOnChange([this](const std::vector<RestTables::Change> &rows) { written.push_back(rows); });
        written.clear();
    }

    // A request of the sign-in API; answers the status and body.
    std::pair<int, Json> call(const QByteArray &method, const QByteArray &target, const Json &body, const QString &bearer = {}) {
        HttpRequest request;
        request.method = method;
        request.target = target;
        request.headers = {{"apikey", BackendServer::kKey}, {"X-Supabase-Api-Version", "2024-01-01"}};
        if (!bearer.isEmpty()) request.headers.append({"Authorization", "Bearer " + bearer.toUtf8()});
        request.body = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
        request.peer = "127.0.0.1";
        const HttpResponse response = auth.handle(request);
        return {response.status, Json::parse(response.body.toStdString(), nullptr, false)};
    }
    Json signIn() {
        const auto [status, session] = call("POST", "/auth/v1/token?grant_type=password", {{"email", kStateEmail}, {"password", kStatePassword}});
        EXPECT_EQ(status, 200) << session.dump();
        return session;
    }
    std::pair<int, Json> refresh(const Json &session) {
        return call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", session.value("refresh_token", std::string())}});
    }
    // A day passes after the tokens of now have expired: every time the state holds moves back by
    // that much.
    void aDayPasses() {
        Json state = auth.state();
        const qint64 day = SignInService::kKeptAfterEndMs + 2 * 3600 * 1000;
        const auto earlier = [day](Json &value) {
            if (value.is_number_integer() && value.get<qint64>() > 0) value = value.get<qint64>() - day;
        };
        for (auto &[token, each] : state["access"].items()) earlier(each["expires"]);
        for (auto &[token, each] : state["refresh"].items()) {
            earlier(each["used_at"]);
            earlier(each["revoked_at"]);
        }
        for (Json &code : state["codes"]) earlier(code["expires"]);
        auth.restore(state);
    }

    // That many days pass: every time the state holds, the sessions' issues among them, moves
    // back by that much.
    void daysPass(int days) {
        Json state = auth.state();
        const qint64 span = qint64(days) * 24 * 3600 * 1000;
        const auto earlier = [span](Json &value) {
            if (value.is_number_integer() && value.get<qint64>() > 0) value = value.get<qint64>() - span;
        };
        for (auto &[token, each] : state["access"].items()) earlier(each["expires"]);
        for (auto &[token, each] : state["refresh"].items()) {
            earlier(each["issued"]);
            earlier(each["used_at"]);
            earlier(each["revoked_at"]);
        }
        for (Json &code : state["codes"]) earlier(code["expires"]);
        auth.restore(state);
    }
    [[nodiscard]] std::size_t liveRefreshTokens() {
        std::size_t live = 0;
        const Json state = auth.state();
        for (const auto &[token, each] : state["refresh"].items()) live += !each["used"].get<bool>() && !each["revoked"].get<bool>() ? 1 : 0;
        return live;
    }

    std::vector<std::vector<RestTables::Change>> written;
};

TEST_F(SignInState, EachSignInAndRefreshWritesOnlyTheRowsItChanged) {
    Json session = signIn();
    for (int i = 0; i < 150; ++i) {
        written.clear();
        (void)signIn();
        ASSERT_EQ(written.size(), 1U);
        std::set<QString> kinds;
        for (const RestTables::Change &row : written[0]) kinds.insert(row.table);
        // The new session's tokens and the serial that names them, whatever came before.
        EXPECT_EQ(written[0].size(), 3U) << i;
        EXPECT_EQ(kinds, (std::set<QString>{"access", "refresh", "serial"})) << i;
        written.clear();
        const auto [status, next] = refresh(session);
        ASSERT_EQ(status, 200) << next.dump();
        session = next;
        // The used token, and the new session's tokens with the serial.
        ASSERT_EQ(written.size(), 1U);
        EXPECT_EQ(written[0].size(), 4U) << i;
    }
    EXPECT_EQ(auth.state()["refresh"].size(), 301U);
}

TEST_F(SignInState, WhatEndedIsDroppedADayLaterAndLiveSessionsGoOn) {
    const Json kept = signIn();
    const Json refreshed = signIn();
    ASSERT_EQ(refresh(refreshed).first, 200);
    const Json signedOut = signIn();
    ASSERT_EQ(call("POST", "/auth/v1/logout?scope=global", nullptr, QString::fromStdString(signedOut["access_token"].get<std::string>())).first,
              204);
    // Signing out ended every session of the user: sign in again, and keep a code waiting.
    const Json live = signIn();
    ASSERT_EQ(call("POST", "/auth/v1/recover", {{"email", kStateEmail}}).first, 200);
    ASSERT_EQ(auth.state()["refresh"].size(), 5U);
    ASSERT_EQ(auth.state()["codes"].size(), 1U);

    aDayPasses();
    written.clear();
    const Json later = signIn();
    const Json state = auth.state();
    // Only the live session's refresh token and the new sign-in's are left: the access tokens of
    // before the day are gone, as are the code and the refresh tokens that were used or revoked.
    EXPECT_EQ(state["refresh"].size(), 2U);
    EXPECT_EQ(state["access"].size(), 1U);
    EXPECT_EQ(state["codes"].size(), 0U);
    std::size_t dropped = 0;
    for (const RestTables::Change &row : written.at(0)) dropped += row.row.is_null() ? 1 : 0;
    EXPECT_EQ(dropped, 5U + 4U + 1U); // access tokens, refresh tokens, the code
    // The live session refreshes; one that ended is not found any more.
    EXPECT_EQ(refresh(live).first, 200);
    EXPECT_EQ(refresh(kept).second.value("code", std::string()), "refresh_token_not_found");
    EXPECT_EQ(refresh(refreshed).second.value("code", std::string()), "refresh_token_not_found");
    EXPECT_EQ(refresh(later).first, 200);
}

// A refresh token that is never used is not kept for good: its session ends once idle for the
// session's idle time, and the next change drops it. A session that refreshes within that time
// goes on, however long ago it began.
TEST_F(SignInState, ASessionLeftIdlePastItsTimeEnds) {
    const Json idle = signIn();
    Json live = signIn();
    const int halfway = int(SignInService::kSessionIdleMs / (24 * 3600 * 1000)) * 2 / 3;
    daysPass(halfway);
    auto [status, next] = refresh(live);
    ASSERT_EQ(status, 200) << next.dump();
    live = next;
    daysPass(halfway);
    written.clear();
    // Another sign-in: the next change looks for what ended.
    const Json later = signIn();
    std::size_t dropped = 0;
    for (const RestTables::Change &row : written.at(0)) dropped += row.table == "refresh" && row.row.is_null() ? 1 : 0;
    EXPECT_EQ(dropped, 2U); // the idle session's token, and the live one's used a day and more ago
    EXPECT_EQ(refresh(idle).second.value("code", std::string()), "refresh_token_not_found");
    EXPECT_EQ(refresh(live).first, 200);
    EXPECT_EQ(refresh(later).first, 200);
}

// A user's sign-ins without end keep no more than the cap of live sessions: each one past it
// ends the session issued first, and the sessions after it go on.
TEST_F(SignInState, SignInsPastTheCapEndTheOldestSessions) {
    constexpr int kMore = 3;
    std::vector<SignInService::Session> sessions;
    for (int i = 0; i < SignInService::kLiveSessionsPerUser + kMore; ++i) sessions.push_back(auth.sessionFor(QString::fromLatin1(kStateEmail)));
    EXPECT_EQ(liveRefreshTokens(), std::size_t(SignInService::kLiveSessionsPerUser));
    const auto refreshOf = [&](const SignInService::Session &session) {
        return refresh({{"refresh_token", session.refreshToken.toStdString()}});
    };
    for (int i = 0; i < kMore; ++i) EXPECT_EQ(refreshOf(sessions[std::size_t(i)]).second.value("code", std::string()), "refresh_token_not_found") << i;
    EXPECT_EQ(refreshOf(sessions[kMore]).first, 200);
    EXPECT_EQ(refreshOf(sessions.back()).first, 200);
    // A refresh keeps its session's place: the next sign-in ends the oldest of the others.
    const SignInService::Session next = auth.sessionFor(QString::fromLatin1(kStateEmail));
    EXPECT_EQ(refreshOf(sessions[kMore + 1]).second.value("code", std::string()), "refresh_token_not_found");
    EXPECT_EQ(refreshOf(next).first, 200);
    EXPECT_EQ(liveRefreshTokens(), std::size_t(SignInService::kLiveSessionsPerUser));
}

} // namespace
} // namespace tesmaro::test
