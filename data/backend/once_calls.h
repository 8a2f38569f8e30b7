#pragma once

#include "engine/json.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <optional>

namespace tesmaro {

// The procedures that must be carried out once (the e-mails and push messages a call sends,
// invitations, a row made by a press) take an id that the client makes, which the backend keeps:
// a repeat of the id answers what the first call answered and does nothing more. A call keeps its
// id until a send of it is answered, so that the same call asked for again after its answer was
// lost (by the user pressing again, or by "Send the others") is that call and no second one. Once
// a send may have taken effect (its answer was lost, or said nothing of what happened), no later
// answer frees the id but one that carries the call's outcome: a refusal, rollback or time-out of
// a resend tells nothing of the first send (ErrorCode::tookNoEffect). That holds for the sends
// the network stack makes on its own too: a procedure that repeats harmlessly
// (BackendRequest::resendable) is sent again by it when its connection closes before the answer,
// and the failure answered to that send says that one was lost before it
// (BackendError::followsALostSend). Any other call whose connection closed before the answer is
// sent once more here, with its id.
class OnceCalls {
public:
    // Calls the procedure with its parameters and the id of the call that `key` names (by
    // default the procedure with its parameters), under the parameter `idParam`; answers its JSON
    // value or raises its error.
    [[nodiscard]] static QCoro::Task<Json> rpc(QString name, Json params, QString key = {},
                                               std::optional<std::chrono::milliseconds> timeLimit = std::nullopt,
                                               QString idParam = QStringLiteral("p_request"));
    // The id that a call of the procedure named by `key` carries now.
    [[nodiscard]] static QString idOf(const QString &name, const QString &key);

private:
    struct Call {
        QString id;
        // A send of this id may have been carried out: only an answer about the call frees it.
        bool mayHaveTakenEffect = false;
    };
    [[nodiscard]] static std::map<QString, Call> &pending();
    // After a failed send of the id: kept when the send may have taken effect or an earlier one
    // may have, else free again.
    static void settle(const QString &callKey, const QString &id, bool mayHaveTakenEffect);
};

} // namespace tesmaro
