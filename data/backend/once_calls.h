#pragma once

#include "engine/json.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>

namespace tesmaro {

// The procedures that must be carried out once (the e-mails and push messages a call sends,
// invitations) take an id that the client makes, `p_request`, which the backend keeps: a repeat
// of the id answers what the first call answered and does nothing more. A call keeps its id until
// it is answered, so that the same call asked for again after its answer was lost (by the user
// pressing again, or by "Send the others") is that call and no second one. The network stack
// does not send a procedure again on its own (BackendRequest::resendable): a call whose
// connection closed before the answer is sent once more here, with its id.
class OnceCalls {
public:
    // Calls the procedure with its parameters and the id of the call that `key` names (by
    // default the procedure with its parameters); answers its JSON value or raises its error.
    [[nodiscard]] static QCoro::Task<Json> rpc(QString name, Json params, QString key = {},
                                               std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);
    // The id that a call of the procedure named by `key` carries now.
    [[nodiscard]] static QString idOf(const QString &name, const QString &key);

private:
    [[nodiscard]] static std::map<QString, QString> &pending();
};

} // namespace tesmaro
