/*
 * Keeps one sign-in session and carries each change of it to the backend client, the realtime
 * feed, the refresh timer, the listeners and the local store. Requests go through call(), which
 * turns refusals into AuthError. Apart from the restore at start, the session changes through
 * adopt and drop. Refreshes run one at a time in a shared RefreshRun that callers wait on. A
 * coroutine can resume after the client is destroyed, so those that use members after a wait hold
 * a QPointer and test it first.
 */
#include "data/backend/auth_client.h"

#include "data/backend/auth_error.h"
#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/backend/latch.h"
#include "data/backend/realtime_client.h"
#include "data/backend/rest_encoding.h"
#include "data/log_text.h"
#include "data/platform/prefs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <exception>

namespace tesmaro {
namespace {

// Wall-clock time, since token expiry is given as seconds since the epoch and must still hold
// after a restart.
qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 nowSeconds() {
    return nowMs() / 1000;
}

QByteArray otpTypeName(AuthClient::OtpType type) {
    return type == AuthClient::OtpType::Recovery ? "recovery" : "signup";
}

// The request bodies are built outside the coroutines: GCC 12 miscompiles braced initializer
// lists inside one.
Json credentialsBody(const QString &email, const QString &password) {
    return {{"email", email.toStdString()}, {"password", password.toStdString()}};
}

Json signUpBody(const QString &email, const QString &password, const Json &data) {
    return {{"email", email.toStdString()}, {"password", password.toStdString()}, {"data", data}};
}

Json emailBody(const QString &email) {
    return {{"email", email.toStdString()}};
}

Json typedEmailBody(const QString &email, AuthClient::OtpType type) {
    return {{"email", email.toStdString()}, {"type", otpTypeName(type).toStdString()}};
}

Json verifyBody(const QString &email, const QString &token, AuthClient::OtpType type) {
    return {{"email", email.toStdString()}, {"token", token.toStdString()}, {"type", otpTypeName(type).toStdString()}};
}

Json refreshBody(const QString &refreshToken) {
    return {{"refresh_token", refreshToken.toStdString()}};
}

AuthResponse signedIn(const AuthSession &session) {
    AuthResponse response;
    response.session = session;
    response.user = session.user;
    return response;
}

// The API version named as the official clients name it: the service then writes a refusal as
// {"code": <error code>, "message"}. Without it, or from a service that predates it, a refusal is
// {"code": <HTTP status>, "error_code", "msg"}, and a few token refusals {"error",
// "error_description"} without a code; BackendError reads the code and message of each.
QList<QPair<QByteArray, QByteArray>> authHeaders(const QString &bearer) {
    QList<QPair<QByteArray, QByteArray>> headers;
    headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + bearer.toUtf8()));
    headers.append(qMakePair(QByteArray("X-Supabase-Api-Version"), QByteArray("2024-01-01")));
    return headers;
}

AuthError sessionMissing() {
    return AuthError(QStringLiteral("Auth session missing!"), QStringLiteral("session_missing"));
}

// A refusal of the refresh token itself (revoked, already used, user gone) ends the session;
// rate limits, time-outs on the service's side and server errors do not.
bool endsSession(const AuthError &error) {
    // So 400, 401 and 403 end the session, while 408, 429 and 500 keep it. Status 0, as in
    // sessionMissing(), keeps it too.
    const int status = error.status();
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// Issues the write at once, so that writes reach the store in the order the state changed.
QCoro::Task<> persist(std::optional<QString> text) {
    try {
        // No text means signed out and removes the entry. A failed write is logged and not thrown,
        // so the session in memory goes on working without it.
        if (text) {
            co_await Prefs::set(QString(AuthClient::storeKey), *text);
        } else {
            co_await Prefs::remove(QString(AuthClient::storeKey));
        }
    } catch (const std::exception &error) {
        qWarning() << "AUTH_STORE:" << LogText::kindOf(error);
    }
}

std::optional<QString> storedForm(const std::optional<AuthSession> &session) {
    if (!session) return std::nullopt;
    return QString::fromStdString(session->toJson().dump());
}

} // namespace

// One refresh shared by all who ask for it while it runs. `error` stays null on success and is set
// before `done` is released, so waiters can read it as soon as they wake.
struct AuthClient::RefreshRun {
    Latch done;
    std::exception_ptr error;
};

AuthClient::AuthClient(QObject *parent) : QObject(parent) {
    // Fires once per start; the outcome of a refresh decides whether it is armed again, by
    // scheduleRefresh after a success or by retryLater after a failure that keeps the session.
    _refreshTimer.setSingleShot(true);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] { autoRefresh(); });
}

AuthClient::~AuthClient() = default;

AuthClient &AuthClient::instance() {
    static QPointer<AuthClient> client;
    // The application object owns the client and deletes it at its own end. The QPointer then
    // reads null, and a later use makes a new client instead of touching the deleted one.
    if (client.isNull()) client = new AuthClient(QCoreApplication::instance());
    return *client;
}

std::optional<AuthUser> AuthClient::currentUser() const {
    if (!_session) return std::nullopt;
    return _session->user;
}

// Reads no members and takes its arguments by value, so a request under way can finish even when
// the client is gone.
QCoro::Task<Json> AuthClient::call(QByteArray method, QByteArray target, Json body, QString bearer) {
    BackendRequest request;
    request.method = std::move(method);
    request.target = "/auth/v1" + target;
    // A null body, as signOut passes, leaves the request without one.
    if (!body.is_null()) request.body = QByteArray::fromStdString(body.dump());
    // Without a user's token the backend client's own key goes as the bearer, as for sign-in,
    // sign-up and refresh.
    const QString token = bearer.isEmpty() ? BackendClient::instance().key() : bearer;
    request.headers = authHeaders(token);
    BackendResponse response;
    try {
        response = co_await BackendClient::instance().send(std::move(request));
    } catch (const BackendError &error) {
        // Transport failures and time-outs pass through unchanged: runRefresh tells by the type
        // whether the service refused or its answer may have been lost.
        if (!error.isRefusal()) throw;
        throw AuthError(error.message(), error.code(), error.status());
    }
    co_return BackendClient::parseBody(response);
}

QCoro::Task<> AuthClient::initialize() {
    QPointer<AuthClient> self(this);
    std::optional<QString> stored;
    try {
        stored = co_await Prefs::get(QString(storeKey));
    } catch (const std::exception &error) {
        qWarning() << "AUTH_STORE:" << LogText::kindOf(error);
    }
    if (!self) co_return;

    std::optional<AuthSession> restored;
    // Only noted in the handler, because C++ allows no co_await inside a catch block.
    bool unreadable = false;
    if (stored) {
        try {
            restored = AuthSession::fromJson(Json::parse(stored->toStdString()), nowSeconds());
        } catch (const std::exception &error) {
            qWarning() << "AUTH_STORE: the stored session is unreadable and is dropped:" << LogText::kindOf(error);
            unreadable = true;
        }
    }
    if (unreadable) {
        // Writes the present state and not plainly a removal: a sign-in made while the store was
        // being read must not lose its entry.
        co_await persist(storedForm(_session));
        if (!self) co_return;
    }
    if (restored && !_session) {  // a sign-in made meanwhile wins over the stored session
        _session = std::move(restored);
        applyToken();
        // The same margin as in scheduleRefresh. A token already inside it is refreshed here and
        // waited for, so that listeners to InitialSession do not start with one about to expire.
        const qint64 margin = std::min<qint64>(_refreshMargin.count(), qint64(_session->expiresIn) * 500);
        if (_session->msUntilExpiry(nowMs()) <= margin) {
            auto run = std::make_shared<RefreshRun>();
            if (!_refreshRun) {
                _refreshRun = run;
                // Runs without announcing, as InitialSession below reports the outcome, be it a
                // new token or no session.
                runRefresh(run, false);
            } else {
                run = _refreshRun;
            }
            // The run's error is left unread: runRefresh has already kept or dropped the session,
            // and start-up goes on either way.
            co_await run->done.wait();
            if (!self) co_return;
        } else {
            scheduleRefresh();
        }
    }
    // Set before the signal, so that slots already see isInitialized() as true.
    _initialized = true;
    Q_EMIT authStateChanged(Event::InitialSession);
}

QCoro::Task<AuthResponse> AuthClient::signInWithPassword(QString email, QString password) {
    QPointer<AuthClient> self(this);
    const Json answer = co_await call("POST", "/token?grant_type=password",
                                      credentialsBody(email, password), QString());
    AuthSession session = AuthSession::fromJson(answer, nowSeconds());
    // The caller gets the answer even when the client is gone; just the shared state is left alone
    // then.
    if (self) co_await adopt(session, Event::SignedIn);
    co_return signedIn(session);
}

QCoro::Task<AuthResponse> AuthClient::signUp(QString email, QString password, Json data, QString redirectTo) {
    QPointer<AuthClient> self(this);
    const Json answer = co_await call(
        "POST", "/signup?redirect_to=" + RestEncoding::component(redirectTo),
        signUpBody(email, password, data), QString());
    AuthResponse response;
    // An answer with a token signs the user in at once. One with just an "id" is a user still to
    // confirm the address: the response names the user, but the session and the state stay as they
    // were.
    if (answer.is_object() && answer.contains("access_token")) {
        response.session = AuthSession::fromJson(answer, nowSeconds());
        response.user = response.session->user;
        if (self) co_await adopt(*response.session, Event::SignedIn);
    } else if (answer.is_object() && answer.contains("id")) {
        response.user = AuthUser::fromJson(answer);
    }
    co_return response;
}

// Leaves the session untouched and ignores the answer's content; a refusal still reaches the
// caller as an AuthError.
QCoro::Task<> AuthClient::resend(QString email, OtpType type, QString redirectTo) {
    co_await call("POST", "/resend?redirect_to=" + RestEncoding::component(redirectTo),
                  typedEmailBody(email, type), QString());
}

QCoro::Task<> AuthClient::resetPasswordForEmail(QString email) {
    co_await call("POST", "/recover", emailBody(email), QString());
}

QCoro::Task<AuthResponse> AuthClient::verifyOtp(QString email, QString token, OtpType type) {
    QPointer<AuthClient> self(this);
    const Json answer = co_await call("POST", "/verify", verifyBody(email, token, type), QString());
    AuthResponse response;
    // Without a token in the answer the response stays empty, and no event is sent.
    if (answer.is_object() && answer.contains("access_token")) {
        response.session = AuthSession::fromJson(answer, nowSeconds());
        response.user = response.session->user;
        if (self) {
            co_await adopt(*response.session,
                           type == OtpType::Recovery ? Event::PasswordRecovery : Event::SignedIn);
        }
    }
    co_return response;
}

QCoro::Task<AuthUser> AuthClient::updateUser(std::optional<QString> password, std::optional<Json> data) {
    QPointer<AuthClient> self(this);
    if (!_session) throw sessionMissing();
    // An expired token would be refused, so it is replaced first. The session is tested again
    // afterwards, since it may have ended during the wait.
    if (_session->msUntilExpiry(nowMs()) <= 0) {
        co_await refreshSession();
        if (!self) throw sessionMissing();
        if (!_session) throw sessionMissing();
    }
    Json body = Json::object();
    if (password) body["password"] = password->toStdString();
    if (data) body["data"] = *data;
    const QString userId = _session->user.id;
    const Json answer = co_await call("PUT", "/user", body, _session->accessToken);
    AuthUser user = AuthUser::fromJson(answer);
    // Another user may have signed in while the request was out, and their session must not
    // receive this user's data.
    if (self && _session && _session->user.id == userId) {
        // Copies the session as it is now, not as it was before the request, so that a token
        // refreshed meanwhile is kept.
        AuthSession changed = *_session;
        changed.user = user;
        co_await adopt(changed, Event::UserUpdated);
    }
    co_return user;
}

QCoro::Task<> AuthClient::signOut() {
    QPointer<AuthClient> self(this);
    // Taken before drop() clears the session, as the service needs it to end the sessions on its
    // side.
    const QString token = _session ? _session->accessToken : QString();
    co_await drop(true);
    if (token.isEmpty()) co_return;
    try {
        co_await call("POST", "/logout?scope=global", nullptr, token);
    } catch (const std::exception &error) {
        // Signed out here already; a token that the service cannot revoke now expires on its own.
        qWarning() << "AUTH_SIGN_OUT:" << LogText::kindOf(error);
    }
}

QCoro::Task<> AuthClient::refreshSession() {
    // The local pointer keeps the latch alive, because runRefresh resets the member before it
    // releases the waiters. A call that joins a run also takes on its announce setting.
    auto run = _refreshRun;
    if (!run) {
        run = std::make_shared<RefreshRun>();
        // Must be set before the start: a QCoro task runs at once up to its first suspension. With
        // no session the run can end inside this very call and reset the member; set afterwards,
        // the finished run would stay and be joined by later calls.
        _refreshRun = run;
        runRefresh(run, true);
    }
    co_await run->done.wait();
    if (run->error) std::rethrow_exception(run->error);
}

QCoro::Task<> AuthClient::runRefresh(std::shared_ptr<RefreshRun> run, bool announce) {
    QPointer<AuthClient> self(this);
    // Remembered across the waits, to tell later whether the session is still the one being
    // refreshed.
    const QString used = _session ? _session->refreshToken : QString();
    std::optional<AuthSession> fresh;
    std::exception_ptr failure;
    bool refused = false;
    // At most two sends. If the first times out, the same token goes again after the delay, 1000
    // ms by default, and the second result stands. A success or a refusal ends the loop at once.
    for (int send = 0; send < 2; ++send) {
        failure = nullptr;
        bool mayHaveReached = false;
        try {
            if (used.isEmpty()) throw sessionMissing();
            const Json answer = co_await call("POST", "/token?grant_type=refresh_token", refreshBody(used), QString());
            fresh = AuthSession::fromJson(answer, nowSeconds());
        } catch (const AuthError &error) {
            failure = std::current_exception();
            refused = endsSession(error);
        } catch (const BackendError &error) {
            failure = std::current_exception();
            mayHaveReached = !error.isRefusal();
        } catch (...) {
            failure = std::current_exception();
        }
        // The service may have replaced the token and lost the answer on its way: it accepts the
        // replaced token again for a few seconds, so one more send soon keeps the user signed in.
        // A client gone while the call was out reads none of its members again.
        if (!mayHaveReached || send > 0 || !self) break;
        co_await QCoro::sleepFor(_lostAnswerDelay);
        // A sign-out or a new sign-in during the delay makes the second send pointless.
        if (!self || !_session || _session->refreshToken != used) break;
    }
    // Only the session whose token was used is replaced or ended: a sign-in or sign-out made
    // meanwhile stays.
    const bool current = self && _session && !used.isEmpty() && _session->refreshToken == used;
    if (current && fresh) {
        const std::optional<Event> event = announce ? std::optional(Event::TokenRefreshed) : std::nullopt;
        // Awaited before the waiters are released, so they find the new session in place and its
        // write finished.
        co_await adopt(*fresh, event);
    } else if (current && refused) {
        co_await drop(announce);
    } else if (current && failure) {
        // The token was not refused, so the session stays and the timer tries again.
        retryLater();
    }
    run->error = failure;
    // Cleared before the release, so that a waiter that asks again starts a new run instead of
    // joining this finished one.
    if (self && _refreshRun == run) _refreshRun.reset();
    run->done.release();
}

// Started by the timer with nobody awaiting it, so a failure has to be logged here or would go
// unseen.
QCoro::Task<> AuthClient::autoRefresh() {
    try {
        co_await refreshSession();
    } catch (const std::exception &error) {
        qWarning() << "AUTH_REFRESH:" << LogText::kindOf(error);
    }
}

QCoro::Task<> AuthClient::adopt(AuthSession session, std::optional<Event> event) {
    _session = std::move(session);
    // The token is handed on before the signal, so requests sent from a slot already carry it.
    applyToken();
    scheduleRefresh();
    if (event) Q_EMIT authStateChanged(*event);
    // Reads the session after the signal: if a slot has changed it, the newer state is stored and
    // not the one passed in.
    co_await persist(storedForm(_session));
}

QCoro::Task<> AuthClient::drop(bool announce) {
    _session.reset();
    // Stopped so that no refresh comes due for a session that has ended.
    _refreshTimer.stop();
    applyToken();
    if (announce) Q_EMIT authStateChanged(Event::SignedOut);
    co_await persist(std::nullopt);
}

void AuthClient::applyToken() {
    if (_session) {
        BackendClient::instance().setSession(_session->user.id, _session->accessToken);
    } else {
        BackendClient::instance().clearSession();
    }
    // An empty token tells the feed that nobody is signed in.
    RealtimeClient::instance().setAuth(_session ? _session->accessToken : QString());
}

void AuthClient::scheduleRefresh() {
    if (!_session) {
        _refreshTimer.stop();
        return;
    }
    // A token that lives shorter than the margin is refreshed halfway, not in a loop.
    const qint64 margin = std::min<qint64>(_refreshMargin.count(), qint64(_session->expiresIn) * 500);
    // With the default margin, a token of 3600 s is due after 3540 s. One of 60 s gets a margin of
    // 60 * 500 = 30000 ms and is due after 30 s. A token already inside its margin is due at once.
    const qint64 due = std::max<qint64>(0, _session->msUntilExpiry(nowMs()) - margin);
    // The delay is cut to what an int of milliseconds holds, about 24.8 days; a token that lives
    // longer is simply refreshed sooner.
    _refreshTimer.start(std::chrono::milliseconds(std::min<qint64>(due, std::numeric_limits<int>::max())));
}

void AuthClient::retryLater() {
    _refreshTimer.start(_retryDelay);
}

} // namespace tesmaro
