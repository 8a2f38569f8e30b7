#pragma once

#include "data/backend/auth_response.h"
#include "engine/format_error.h"

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace tesmaro {

class Latch;

// The client of the sign-in service (/auth/v1). It holds the signed-in session, keeps it in the
// local store under "qm.auth.session" and restores it at start, refreshes the access token before
// it expires, hands the token to the backend client and the realtime feed, and announces every
// change of the sign-in state. Refusals raise AuthError with the service's code, message and
// status; failures to reach the service raise the backend client's transport or time-out errors.
class AuthClient : public QObject {
    Q_OBJECT
public:
    enum class Event { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated, PasswordRecovery };
    Q_ENUM(Event)
    enum class OtpType { Signup, Recovery };

    static constexpr QLatin1String storeKey{"qm.auth.session"};
    // The access token is refreshed this long before it expires.
    static constexpr std::chrono::milliseconds kRefreshMargin{60000};
    // A refresh that could not reach the service is tried again after this long.
    static constexpr std::chrono::milliseconds kRetryDelay{10000};
    // A refresh whose answer may have been lost is sent again once after this long, well within
    // the few seconds in which the service still accepts the token it just replaced.
    static constexpr std::chrono::milliseconds kLostAnswerDelay{1000};

    explicit AuthClient(QObject *parent = nullptr);
    ~AuthClient() override;

    // The process's client, made at first use.
    [[nodiscard]] static AuthClient &instance();

    // Restores the stored session (refreshing it first when it is about to expire; a refresh
    // that cannot reach the service keeps it), then announces InitialSession.
    QCoro::Task<> initialize();
    [[nodiscard]] bool isInitialized() const { return _initialized; }

    [[nodiscard]] const std::optional<AuthSession> &currentSession() const { return _session; }
    [[nodiscard]] std::optional<AuthUser> currentUser() const;

    QCoro::Task<AuthResponse> signInWithPassword(QString email, QString password);
    // `data` becomes the user's metadata; the confirmation e-mail links to `redirectTo`.
    QCoro::Task<AuthResponse> signUp(QString email, QString password, Json data, QString redirectTo);
    // Sends the confirmation of a sign-up again.
    QCoro::Task<> resend(QString email, OtpType type, QString redirectTo);
    // Sends the password-recovery e-mail with its one-time code.
    QCoro::Task<> resetPasswordForEmail(QString email);
    // Checks a one-time code; success signs the user in (PasswordRecovery for a recovery code).
    QCoro::Task<AuthResponse> verifyOtp(QString email, QString token, OtpType type);
    // Changes the signed-in user's password and/or merges `data` into the metadata.
    QCoro::Task<AuthUser> updateUser(std::optional<QString> password, std::optional<Json> data);
    // Signs out here at once, then asks the service to end every session of the user; a service
    // that cannot be reached does not keep the user signed in.
    QCoro::Task<> signOut();
    // Refreshes the access token now. Concurrent calls share one request, since the service
    // accepts each refresh token once (and the one it just replaced for a few seconds: a send
    // whose answer may have been lost goes once more, soon). A refusal of the token ends the
    // session (SignedOut).
    QCoro::Task<> refreshSession();

    void setRefreshMargin(std::chrono::milliseconds margin) { _refreshMargin = margin; }
    void setRetryDelay(std::chrono::milliseconds delay) { _retryDelay = delay; }
    void setLostAnswerDelay(std::chrono::milliseconds delay) { _lostAnswerDelay = delay; }

Q_SIGNALS:
    void authStateChanged(tesmaro::AuthClient::Event event);

private:
    struct RefreshRun;

    QCoro::Task<Json> call(QByteArray method, QByteArray target, Json body, QString bearer);
    QCoro::Task<> adopt(AuthSession session, std::optional<Event> event);
    QCoro::Task<> drop(bool announce);
    QCoro::Task<> runRefresh(std::shared_ptr<RefreshRun> run, bool announce);
    QCoro::Task<> autoRefresh();
    // Points the backend client and the realtime feed at the current token.
    void applyToken();
    void scheduleRefresh();
    void retryLater();

    std::optional<AuthSession> _session;
    bool _initialized = false;
    std::shared_ptr<RefreshRun> _refreshRun;
    QTimer _refreshTimer;
    std::chrono::milliseconds _refreshMargin = kRefreshMargin;
    std::chrono::milliseconds _retryDelay = kRetryDelay;
    std::chrono::milliseconds _lostAnswerDelay = kLostAnswerDelay;
};

} // namespace tesmaro
