#pragma once

#include "engine/format_error.h"
#include "server/local/http_server.h"
#include "server/local/rest_tables.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tesmaro::test {

class BackendServer;

// The sign-in API of the local backend under /auth/v1, owned by its BackendServer
// (BackendServer::auth()): users with passwords and metadata (each with its `profiles` row, as the
// hosted backend makes one per user), sessions whose access tokens expire, refresh tokens that
// serve once (the one just replaced serves again for a few seconds, for a client whose answer
// was lost), one-time codes (signup, recovery) delivered to a mailbox that the tests read, a few
// wrong guesses per code before the code is void, a few wrong passwords or codes per address and
// client (the address a request comes from) before that address must wait a few minutes on that
// client (a stranger elsewhere locks nobody out, and nobody for long), per-address e-mail rate
// limits answered with 429, and the service's error codes. The backend's
// table, procedure and function calls run as the user of a valid access token. Signing out ends
// the session at the sign-in API and its refresh tokens; its access tokens, being signed
// tokens, still pass the table calls until they expire, as on the hosted backend.
// What has ended (an access token past its expiry, a refresh token used or revoked, a code past
// its lifetime) is kept for a day, as the hosted service's clean-up keeps it, then dropped; the
// state is kept as rows, and each change writes only the rows it changed. A session ends when
// its refresh token has gone unused for kSessionIdleMs, and a user holds at most
// kLiveSessionsPerUser sessions (a sign-in past them ends the oldest): a refresh token nobody
// uses is not kept for good, while the program, which refreshes every hour it runs, keeps its
// session however often it is started.
class SignInService {
public:
    struct Mail {
        QString email;
        QString type;  // "signup" or "recovery"
        QString code;
        QString redirectTo;
    };
    enum class TokenState { Valid, Expired, Unknown };

    // Wrong codes for one code before it is void; wrong passwords and codes for one address from
    // one client within the guess window before every password and code of the address from that
    // client is refused with 429 until the oldest of them has left the window.
    static constexpr int kTriesPerCode = 5;
    static constexpr int kGuessesPerAddress = 10;
    static constexpr qint64 kGuessWindowMs = 5 * 60 * 1000;
    // How long a refresh token just replaced still serves (its replacement's answer may have
    // been lost on the way to the client).
    static constexpr qint64 kRefreshReuseMs = 10 * 1000;
    // How long what has ended is kept before it is dropped, and how often that is looked for.
    static constexpr qint64 kKeptAfterEndMs = 24 * 3600 * 1000;
    // A session whose refresh token has not been used for this long ends (its token is dropped):
    // a program left closed for a month signs in again.
    static constexpr qint64 kSessionIdleMs = 30LL * 24 * 3600 * 1000;
    // Far more than the computers one person signs in on; a sign-in past them ends the session
    // used least recently.
    static constexpr int kLiveSessionsPerUser = 200;
    static constexpr qint64 kSweepIntervalMs = 60 * 1000;

    struct Session {
        QString userId;
        QString accessToken;
        QString refreshToken;
    };

    ~SignInService();
    SignInService(const SignInService &) = delete;
    SignInService &operator=(const SignInService &) = delete;

    // A user who can sign in with the password (unless not confirmed); answers the user's id.
    QString addUser(const QString &email, const QString &password, const Json &metadata = Json::object(),
                    bool confirmed = true);
    [[nodiscard]] std::optional<QString> userIdOf(const QString &email) const;
    [[nodiscard]] bool isConfirmed(const QString &email) const;
    [[nodiscard]] bool passwordIs(const QString &email, const QString &password) const;
    [[nodiscard]] Json metadataOf(const QString &email) const;

    // The signed-in user of a call, by its bearer token; none for the key or a token that is not
    // valid now.
    [[nodiscard]] std::optional<QString> userOf(const HttpRequest &request) const;
    [[nodiscard]] TokenState tokenState(const QString &accessToken) const;
    // Whether the session of the access token was ended by a sign-out.
    [[nodiscard]] bool signedOut(const QString &accessToken) const;
    // The user an access token was issued to, valid or not; none for a token never issued.
    [[nodiscard]] std::optional<QString> userOfToken(const QString &accessToken) const;

    // A new session of the user, as a password sign-in would give it (also for a user who has
    // not confirmed the address); the user must exist.
    [[nodiscard]] Session sessionFor(const QString &email);

    // The e-mails sent, while the backend keeps records for a test (BackendServer::keepsRecords).
    [[nodiscard]] const std::vector<Mail> &mailbox() const { return _mailbox; }
    // The newest code of that type sent to the address, from the mailbox; empty when none was.
    [[nodiscard]] QString lastCode(const QString &email, const QString &type) const;

    // With confirmation on (the default), a sign-up waits for its code; off, it signs in at once.
    void setConfirmationRequired(bool required) { _confirmationRequired = required; }
    void setTokenLifetime(int seconds) { _tokenLifetime = seconds; }
    // At most one e-mail per address within this many seconds; 0 (the default) means no limit.
    void setEmailInterval(int seconds) { _emailInterval = seconds; }
    // Removes the user with every session and code of the user: the user's tokens are unknown
    // from now on, and the address may sign up again.
    void removeUser(const QString &userId);
    // Every access token issued so far has expired.
    void expireAccessTokens();
    // Every code sent so far has expired.
    void expireCodes();

    // Answers a request of the sign-in API (below /auth/v1/), as the server's route does.
    [[nodiscard]] HttpResponse handle(const HttpRequest &request);

    // The users, sessions and codes as one JSON value, with digests in place of every secret
    // (passwords salted, tokens and codes hashed), and its restoration at a start.
    [[nodiscard]] Json state() const;
    void restore(const Json &state);
    // The same state as rows, as a store keeps them: `table` is the kind ("users", "access",
    // "refresh", "codes", "guesses", "serial"), `key` the row's key and `row` its JSON.
    [[nodiscard]] std::vector<RestTables::Change> rows() const;
    void restoreRows(const std::vector<RestTables::Change> &rows);
    // Called with the rows changed since the last call (`row` null for one that is gone) after
    // every change of the state, before the request that made it is answered.
    using OnChange = std::function<void(const std::vector<RestTables::Change> &rows)>;
    void setOnChange(OnChange onChange) { _onChange = std::move(onChange); }
    // Called with every e-mail the service sends (a program prints it for whoever runs it).
    void setMailListener(std::function<void(const Mail &)> listener) { _mailListener = std::move(listener); }
    // Called when a user's address is confirmed by sign-up (its code, or at once when
    // confirmation is off), with the user's id and address.
    void setConfirmedListener(std::function<void(const QString &userId, const QString &email)> listener) {
        _confirmedListener = std::move(listener);
    }

private:
    friend class BackendServer;
    explicit SignInService(BackendServer &backend);

    struct User {
        QString id;
        QString email;
        QString salt;
        QString passwordDigest;
        bool confirmed = false;
        Json metadata = Json::object();
    };
    struct AccessToken {
        QString userId;
        qint64 expiresAtMs = 0;
        bool signedOut = false; // the sign-in API no longer knows its session
    };
    struct RefreshToken {
        QString userId;
        qint64 issuedAtMs = 0;
        int serial = 0; // of its session's sign-in or refresh: which of two issued at once is older
        bool used = false;
        qint64 usedAtMs = 0;
        QString child;         // the digest of the token that replaced it
        QString family;        // the digest of the first token of its session
        bool revoked = false;  // signed out, or its family was: never serves again
        qint64 revokedAtMs = 0;
    };
    struct SentCode {
        QString id;
        QString email;
        QString type;
        QString code; // its digest
        qint64 expiresAtMs = 0;
        bool used = false;
        int wrongTries = 0;
    };

    [[nodiscard]] HttpResponse route(const HttpRequest &request);
    // Drops what ended long enough ago (at most once per sweep interval), then hands the rows
    // changed since the last call to the store.
    void changed();
    void dropEnded();
    // A row of the state changed, came or went.
    void touch(const char *kind, const QString &key) { _dirty.emplace(QString::fromLatin1(kind), key); }
    // The row of that kind and key as the state holds it now; null when it is gone.
    [[nodiscard]] Json rowOf(const QString &kind, const QString &key) const;
    [[nodiscard]] static Json userRow(const User &user);
    [[nodiscard]] static Json accessRow(const AccessToken &token);
    [[nodiscard]] static Json refreshRow(const RefreshToken &token);
    [[nodiscard]] static Json codeRow(const SentCode &code);
    static void setPassword(User &user, const QString &password);
    [[nodiscard]] static bool passwordMatches(const User &user, const QString &password);
    [[nodiscard]] HttpResponse signUp(const HttpRequest &request);
    [[nodiscard]] HttpResponse token(const HttpRequest &request);
    [[nodiscard]] HttpResponse verify(const HttpRequest &request);
    [[nodiscard]] HttpResponse resend(const HttpRequest &request);
    [[nodiscard]] HttpResponse recover(const HttpRequest &request);
    [[nodiscard]] HttpResponse user(const HttpRequest &request);
    [[nodiscard]] HttpResponse logout(const HttpRequest &request);

    [[nodiscard]] User *find(const QString &email);
    [[nodiscard]] const User *find(const QString &email) const;
    [[nodiscard]] User *byId(const QString &id);
    // Sends a code by e-mail; answers the 429 refusal instead when the address's rate limit forbids it.
    [[nodiscard]] std::optional<HttpResponse> mail(const QString &email, const QString &type,
                                                   const QString &redirectTo);
    [[nodiscard]] Json session(const User &user);
    // A session whose refresh token replaces the one with this digest.
    [[nodiscard]] Json refreshedSession(const User &user, const QString &replaced);
    [[nodiscard]] HttpResponse refresh(const QString &token);
    // Drops the user's oldest never-used refresh tokens past kLiveSessionsPerUser.
    void endSessionsPastTheCap(const QString &userId);
    // Ends every refresh token of the session that the one with this digest belongs to.
    void revokeFamily(const QString &token);
    // A wrong code for the address: counts against its newest code of the type and, with wrong
    // passwords, against the address from the client.
    void wrongCode(const QString &email, const QString &type, const HttpRequest &request);
    void wrongGuess(const QString &email, const HttpRequest &request);
    [[nodiscard]] bool guessesExhausted(const QString &email, const HttpRequest &request);
    // The user's `profiles` row, as the hosted backend makes it when the user is created.
    void addProfile(const User &user);
    [[nodiscard]] static Json userJson(const User &user);
    [[nodiscard]] std::optional<QString> bearerUser(const HttpRequest &request, HttpResponse &refusal) const;

    BackendServer &_backend;
    std::vector<User> _users;
    // By the digest of the token.
    std::map<QString, AccessToken> _accessTokens;
    std::map<QString, RefreshToken> _refreshTokens;
    std::vector<SentCode> _codes;
    std::vector<Mail> _mailbox;
    std::map<QString, qint64> _lastMailMs;
    // The times of the wrong passwords and codes within the guess window, by address and client.
    std::map<QString, std::vector<qint64>> _wrongGuessesMs;
    bool _confirmationRequired = true;
    int _tokenLifetime = 3600;
    int _emailInterval = 0;
    int _minPasswordLength = 6;
    int _serial = 0;
    // The rows changed since the store last took them, by kind and key.
    std::set<std::pair<QString, QString>> _dirty;
    qint64 _lastSweepMs = 0;
    OnChange _onChange;
    std::function<void(const Mail &)> _mailListener;
    std::function<void(const QString &, const QString &)> _confirmedListener;
};

} // namespace tesmaro::test
