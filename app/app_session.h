#pragma once

#include "app/company.h"
#include "data/backend/auth_client.h"
#include "data/backend/auth_user.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tesmaro {

// Where the user stands, in this order.
enum class AuthStage { loading, signedOut, needsCompany, ready };

// The signed-in user's session as the rest of the application sees it: the stage, the user's
// active companies with the role in each, the current company (kept by id across reloads), the
// operator flag and whether a password recovery is under way. It follows the sign-in client's
// events, reloading on each, keeps an offline copy of the companies under the cache key
// "session." + user id, and offers the sign-in operations of the sign-in screens. Every change
// is announced through `changed`. It tells the offline layer who is signed in and how to renew
// the access token. The root view owns it.
class AppSession : public QObject {
    Q_OBJECT
public:
    // Subscribes to the client's events and starts the first reload at once.
    explicit AppSession(AuthClient &auth = AuthClient::instance(), QObject *parent = nullptr);
    ~AppSession() override;

    [[nodiscard]] AuthStage stage() const { return _stage; }
    [[nodiscard]] const std::vector<Company> &companies() const { return _companies; }
    [[nodiscard]] const std::optional<Company> &company() const { return _company; }
    [[nodiscard]] bool isPlatformAdmin() const { return _isPlatformAdmin; }
    [[nodiscard]] bool recovering() const { return _recovering; }
    // The company that was the user's current one until their access to it ended in this run (an
    // owner or admin switched it off or took them off the team, or the company went), not by
    // leaving it from this program; a start that finds none of the companies of the last run's
    // copy names the first of those. None after a sign-out, and once it is current again.
    [[nodiscard]] const std::optional<Company> &endedCompany() const { return _ended; }
    // The signed-in user of the sign-in service, or none.
    [[nodiscard]] std::optional<AuthUser> user() const;

    // Reloads and completes when the reload has finished.
    QCoro::Task<> refresh();
    QCoro::Task<> signIn(QString email, QString password);
    // True when the address must be confirmed with the code sent, false when signed in at once.
    // An address that already has an account raises AuthError "user_already_exists".
    QCoro::Task<bool> signUp(QString email, QString locale, QString fullName, QString password);
    QCoro::Task<> resendConfirmation(QString email);
    QCoro::Task<> sendRecoveryCode(QString email);
    QCoro::Task<> verifySignupCode(QString email, QString code);
    // Marks the session recovering before the check; a refused code clears the mark again.
    QCoro::Task<> verifyRecoveryCode(QString email, QString code);
    // Ends the recovery once the new password is saved.
    QCoro::Task<> setNewPassword(QString password);
    // Merges `data` into the signed-in user's metadata at the sign-in service.
    QCoro::Task<> updateUserData(Json data);
    // Creates a company owned by the user under the client's `id`, then reloads. The same id
    // again (a press after a lost answer) finds that company instead of making a second one.
    QCoro::Task<> createCompany(QString id, QString name, QString city, QString phone);
    // Ends the user's membership of the company (any but one they own), then reloads: another
    // company becomes current, or none. Raises the backend's refusal.
    QCoro::Task<> leaveCompany(QString companyId);
    // Leaves the notification feed, then signs out.
    QCoro::Task<> signOut();
    // Stops following the sign-in client and releases the listeners.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _refresh();
    // The offline layer replays the outbox only for the user signed in now.
    void tellOffline();
    void announce();
    [[nodiscard]] bool signedInAs(const QString &userId) const;
    [[nodiscard]] std::optional<Company> keptOrFirst(const std::vector<Company> &companies) const;
    // After a read of the user's companies: whether the company that was current (or, at the
    // first read of the run, one of the stored copy's) has gone from them.
    QCoro::Task<> noteEnded(QString userId, std::vector<Company> loaded);

    QPointer<AuthClient> _auth;
    QMetaObject::Connection _sub;
    AuthStage _stage = AuthStage::loading;
    std::vector<Company> _companies;
    std::optional<Company> _company;
    bool _isPlatformAdmin = false;
    bool _recovering = false;
    std::optional<Company> _ended;
    // The company this program is leaving: its going is the user's own doing.
    std::optional<QString> _leaving;
    // The user whose companies were read in this run.
    std::optional<QString> _readFor;
};

} // namespace tesmaro
