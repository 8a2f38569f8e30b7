#pragma once

#include "server/local/backend_server.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tesmaro::test {

class SignInService;

// The procedures of the hosted backend that the root view, the session and the notifications
// call, on the local backend: `track_open` (recorded with the calling user), `is_platform_admin`
// (whether the caller is one of the service's operators), `mark_notifications_read` (stamps the
// caller's unread notifications) and `delete_my_account`: refused (400 P0001
// "transfer_ownership_first") while the caller is the only active owner of a company that has
// other active members; otherwise the caller's profile goes with its memberships, and the user
// with every session from the sign-in service, and the deletion is recorded. A company of which
// the caller was the last active member is deleted with all its rows.
class RootProcedures {
public:
    struct Open {
        std::optional<QString> userId;
        Json params;
    };

    RootProcedures(BackendServer &backend, SignInService &auth);

    [[nodiscard]] const std::vector<Open> &opens() const { return _state->opens; }
    [[nodiscard]] const std::vector<QString> &deletedAccounts() const { return _state->deleted; }
    // Every later deletion is refused with this message ("transfer_ownership_first"); empty
    // accepts again.
    void refuseDeletion(QString message) { _state->refusal = std::move(message); }

private:
    struct State {
        std::vector<Open> opens;
        std::vector<QString> deleted;
        QString refusal;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
