/*
 * Turns the sign-in client's events into session state. An event first passes the current user id
 * to the offline layer and then starts a reload, which reads the operator flag and the memberships
 * and from them picks the current company and the stage. Nothing serialises reloads, so several
 * can wait at once; before writing the companies, a reload checks that the session object still
 * lives and that its user is still the signed-in one. The offline copy is written after a
 * successful read and used when the network fails. The sign-in operations pass their work to the
 * client.
 */
#include "app/app_session.h"

#include "app/build_settings.h"
#include "app/push.h"
#include "data/backend/auth_error.h"
#include "data/backend/backend_client.h"
#include "data/log_text.h"
#include "data/offline.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace tesmaro {
namespace {

// Lets the offline layer renew the token; not a capturing lambda, whose captures would not
// outlive a replaced refresher while its coroutine waits.
QCoro::Task<> refreshThrough(QPointer<AuthClient> auth) {
    // The pointer is a parameter, so the coroutine frame holds its own copy; once the client is
    // gone the renewal completes without doing anything.
    if (auth) co_await auth->refreshSession();
}

QString cacheKeyOf(const QString &userId) {
    return QStringLiteral("session.") + userId;
}

Json copyOf(const std::vector<Company> &companies) {
    Json list = Json::array();
    for (const Company &company : companies) list.push_back(company.toCopy());
    return list;
}

// Anything but an array gives no companies. An entry that Company::fromCopy() refuses fails the
// whole copy, so callers catch the exception.
std::vector<Company> companiesOfCopy(const Json &copy) {
    std::vector<Company> companies;
    if (!copy.is_array()) return companies;
    for (const Json &entry : copy) companies.push_back(Company::fromCopy(entry));
    return companies;
}

Json signUpData(const QString &fullName, const QString &locale) {
    return {{"full_name", fullName.trimmed().toStdString()}, {"locale", locale.toStdString()}};
}

Json companyParams(const QString &id, const QString &name, const QString &city, const QString &phone) {
    return {{"p_id", id.toStdString()}, {"p_name", name.toStdString()}, {"p_city", city.toStdString()}, {"p_phone", phone.toStdString()}};
}

Json leaveParams(const QString &companyId) {
    return {{"p_company", companyId.toStdString()}};
}

} // namespace

AppSession::AppSession(AuthClient &auth, QObject *parent) : QObject(parent), _auth(&auth) {
    // Captures a copy of the QPointer, not the reference, so a refresher called after the client's
    // destruction finds null.
    Offline::instance().setTokenRefresher([client = _auth] { return refreshThrough(client); });
    // The kind of event is ignored: the reload asks the client for its current user, so the state
    // follows the client rather than the event.
    _sub = connect(_auth, &AuthClient::authStateChanged, this, [this](AuthClient::Event) {
        tellOffline();
        _refresh();
    });
    // Covers a user who was signed in before the subscription was made.
    tellOffline();
    // The returned task is dropped. A QCoro coroutine starts at once and runs on without its task
    // object, so the reload may outlast this session and guards itself with a QPointer.
    _refresh();
}

AppSession::~AppSession() {
    dispose();
}

std::optional<AuthUser> AppSession::user() const {
    if (!_auth) return std::nullopt;
    return _auth->currentUser();
}

void AppSession::tellOffline() {
    const std::optional<AuthUser> signedIn = user();
    Offline::instance().setUserId(signedIn ? std::optional(signedIn->id) : std::nullopt);
}

void AppSession::announce() {
    Q_EMIT changed();
}

bool AppSession::signedInAs(const QString &userId) const {
    const std::optional<AuthUser> current = user();
    return current && current->id == userId;
}

// Matches by id but returns the newly read entry, so a changed role or suspension takes effect.
// With "b" current and a new list of "a" and "b" it gives "b"; with "b" gone, or nothing current,
// it gives "a".
std::optional<Company> AppSession::keptOrFirst(const std::vector<Company> &companies) const {
    if (companies.empty()) return std::nullopt;
    if (_company) {
        const auto kept = std::find_if(companies.begin(), companies.end(),
                                       [this](const Company &each) { return each.id() == _company->id(); });
        if (kept != companies.end()) return *kept;
    }
    return companies.front();
}

QCoro::Task<> AppSession::refresh() {
    co_await _refresh();
}

QCoro::Task<> AppSession::_refresh() {
    QPointer<AppSession> self(this);
    const std::optional<AuthUser> signedIn = user();
    if (!signedIn) {
        _stage = AuthStage::signedOut;
        _companies.clear();
        _company.reset();
        _ended.reset();
        // Forgetting the user makes the next sign-in, even of the same one, count as a first read
        // in noteEnded().
        _readFor.reset();
        _isPlatformAdmin = false;
        announce();
        co_return;
    }
    const QString userId = signedIn->id;

    bool operatorFlag = false;
    try {
        const Json answer = co_await BackendClient::instance().rpc(QStringLiteral("is_platform_admin"));
        // Only a JSON true sets the flag; null, a number or a failed call leaves it false.
        operatorFlag = answer.is_boolean() && answer.get<bool>();
    } catch (const std::exception &error) {
        qWarning() << "SESSION: is_platform_admin failed:" << LogText::kindOf(error);
    }
    if (!self) co_return;

    std::vector<Company> loaded;
    // The failure is kept for later because C++ forbids co_await inside a handler, and the offline
    // path has to wait for the cache.
    std::exception_ptr failure;
    try {
        const std::vector<Json> rows = co_await BackendClient::instance()
                                           .from(QStringLiteral("memberships"))
                                           .select(QStringLiteral("role, companies(id, name, status)"))
                                           .eq(QStringLiteral("user_id"), Json(userId.toStdString()))
                                           .eq(QStringLiteral("is_active"), Json(true))
                                           .list();
        // One unreadable row fails the whole read instead of giving a shortened list, which would
        // look like lost memberships.
        for (const Json &row : rows) loaded.push_back(Company::fromMembership(row));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // A reload begun for a user who has signed out (or been replaced) meanwhile must not bring
    // that user's companies back; the reload of the newer state decides.
    if (!signedInAs(userId)) co_return;

    // Held in a local until now, so that a reload for a user since replaced cannot set it.
    _isPlatformAdmin = operatorFlag;
    if (!failure) {
        // Must come before the assignments and the cache write below: noteEnded() compares the new
        // list with the old _company or, at a first read, with the old stored copy.
        co_await noteEnded(userId, loaded);
        if (!self) co_return;
        if (!signedInAs(userId)) co_return;
        _companies = loaded;
        _company = keptOrFirst(_companies);
        _stage = _company ? AuthStage::ready : AuthStage::needsCompany;
        // An empty list is stored too, so a later offline start does not bring back companies the
        // user no longer has.
        co_await Offline::instance().put(cacheKeyOf(userId), copyOf(_companies));
        if (!self) co_return;
    } else if (Offline::isNetworkError(failure)) {
        std::vector<Company> copy;
        try {
            const std::optional<Json> stored = co_await Offline::instance().get(cacheKeyOf(userId));
            if (stored) copy = companiesOfCopy(*stored);
        } catch (const std::exception &error) {
            qWarning() << "SESSION: the offline copy of the companies is unreadable:" << LogText::kindOf(error);
            copy.clear();
        }
        if (!self) co_return;
        if (!signedInAs(userId)) co_return;
        if (copy.empty()) {
            _stage = AuthStage::needsCompany;
        } else {
            _companies = copy;
            // The copy goes through the same choice, so losing the network does not switch the
            // current company while the copy still holds it.
            _company = keptOrFirst(_companies);
            _stage = AuthStage::ready;
        }
    } else {
        // Rethrown only to reach the exception's type for the log; the second handler swallows
        // whatever is no std::exception.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            qWarning() << "SESSION: the companies could not be read:" << LogText::kindOf(error);
        } catch (...) {
        }
        _stage = AuthStage::needsCompany;
    }
    announce();
}

// Both parameters are taken by value so that the coroutine frame owns them across the wait; the
// lambda below refers to that owned list.
QCoro::Task<> AppSession::noteEnded(QString userId, std::vector<Company> loaded) {
    QPointer<AppSession> self(this);
    const auto holds = [&loaded](const QString &id) {
        return std::any_of(loaded.begin(), loaded.end(), [&id](const Company &each) { return each.id() == id; });
    };
    if (_readFor != userId) {
        // Another user's end is not this one's.
        _ended.reset();
        // Set before the wait, so a second reload for this user starting meanwhile does not count
        // as a first read as well.
        _readFor = userId;
        if (loaded.empty()) {
            // The first read of the run finds no company: the last run's copy tells whether the
            // user had one, whose access ended while the program was closed.
            std::vector<Company> before;
            try {
                if (const std::optional<Json> stored = co_await Offline::instance().get(cacheKeyOf(userId))) before = companiesOfCopy(*stored);
            } catch (const std::exception &error) {
                qWarning() << "SESSION: the offline copy of the companies is unreadable:" << LogText::kindOf(error);
            }
            if (!self) co_return;
            // Compared again because a sign-out or another user's reload may have changed _readFor
            // during the wait.
            if (!before.empty() && _readFor == userId) _ended = before.front();
        }
    } else if (_company && !holds(_company->id()) && _leaving != _company->id()) {
        // With "b" current, a list holding only "a" names "b" as ended, unless leaveCompany() is
        // at work on "b".
        _ended = _company;
    }
    // Access given back: the company is the user's again.
    if (_ended && holds(_ended->id())) _ended.reset();
}

// Only the address is trimmed, since spaces count in a password. No state is set here; that is
// left to the client's event.
QCoro::Task<> AppSession::signIn(QString email, QString password) {
    co_await _auth->signInWithPassword(email.trimmed(), password);
}

QCoro::Task<bool> AppSession::signUp(QString email, QString locale, QString fullName, QString password) {
    const AuthResponse response = co_await _auth->signUp(email.trimmed(), password, signUpData(fullName, locale),
                                                         BuildSettings::webAppUrl());
    // A user answered with an identities list that is present but empty stands for an address
    // already registered; an absent list does not count as one.
    if (response.user && response.user->identities && response.user->identities->empty()) {
        throw AuthError(QStringLiteral("already registered"), QStringLiteral("user_already_exists"));
    }
    co_return !response.session.has_value();
}

QCoro::Task<> AppSession::resendConfirmation(QString email) {
    co_await _auth->resend(email.trimmed(), AuthClient::OtpType::Signup, BuildSettings::webAppUrl());
}

QCoro::Task<> AppSession::sendRecoveryCode(QString email) {
    co_await _auth->resetPasswordForEmail(email.trimmed());
}

QCoro::Task<> AppSession::verifySignupCode(QString email, QString code) {
    co_await _auth->verifyOtp(email.trimmed(), code.trimmed(), AuthClient::OtpType::Signup);
}

QCoro::Task<> AppSession::verifyRecoveryCode(QString email, QString code) {
    QPointer<AppSession> self(this);
    // Set before the wait, because the client can report the new session before the check returns,
    // and listeners must by then find recovering() true.
    _recovering = true;
    announce();
    std::exception_ptr failure;
    try {
        co_await _auth->verifyOtp(email.trimmed(), code.trimmed(), AuthClient::OtpType::Recovery);
    } catch (...) {
        failure = std::current_exception();
    }
    // On success the mark stays until setNewPassword() has saved the password.
    if (!failure) co_return;
    if (self) {
        _recovering = false;
        announce();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> AppSession::setNewPassword(QString password) {
    QPointer<AppSession> self(this);
    // A refused password throws here, so the recovery stays under way and the user can try
    // another.
    co_await _auth->updateUser(password, std::nullopt);
    if (!self) co_return;
    _recovering = false;
    announce();
}

QCoro::Task<> AppSession::updateUserData(Json data) {
    const QPointer<AuthClient> auth = _auth;
    if (!auth) throw AuthError(QStringLiteral("Auth session missing!"), QStringLiteral("session_missing"));
    co_await auth->updateUser(std::nullopt, std::move(data));
}

QCoro::Task<> AppSession::createCompany(QString id, QString name, QString city, QString phone) {
    QPointer<AppSession> self(this);
    co_await BackendClient::instance().rpc(QStringLiteral("create_company"), companyParams(id, name, city, phone));
    if (!self) co_return;
    // Creating a company does not go through the sign-in client, so the reload is started here
    // rather than left to its events.
    co_await refresh();
}

QCoro::Task<> AppSession::leaveCompany(QString companyId) {
    QPointer<AppSession> self(this);
    // Set before the call: a reload that another event starts meanwhile sees the company go too.
    _leaving = companyId;
    try {
        co_await BackendClient::instance().rpc(QStringLiteral("leave_company"), leaveParams(companyId));
    } catch (...) {
        if (self) _leaving.reset();
        throw;
    }
    if (!self) co_return;
    co_await refresh();
    // Cleared only after the reload, whose noteEnded() looks at it; cleared earlier, the company
    // just left would be reported as ended.
    if (self) _leaving.reset();
}

QCoro::Task<> AppSession::signOut() {
    // Copied into the frame because the session object may be destroyed while the feed is being
    // stopped.
    const QPointer<AuthClient> auth = _auth;
    co_await Push::instance().stop();
    if (auth) co_await auth->signOut();
}

// A second call, such as the destructor's after an explicit one, finds _sub empty. A reload
// already waiting still finishes, as its QPointer turns null only with the object.
void AppSession::dispose() {
    if (_sub) disconnect(_sub);
    _sub = {};
    disconnect(this, &AppSession::changed, nullptr, nullptr);
}

} // namespace tesmaro
