#include "data/backend/once_calls.h"

#include "data/backend/backend_client.h"
#include "data/backend/backend_error.h"
#include "data/backend/error_code.h"

#include <QUuid>

namespace tesmaro {
namespace {

// Whose call it is and what was asked: the same user asking the same again.
QString pendingKey(const QString &name, const QString &key) {
    return BackendClient::instance().userId().value_or(QString()) + u'\n' + name + u'\n' + key;
}

// The connection closed after the request went out: the backend may have carried it out.
bool closedBeforeTheAnswer(const BackendError &error) {
    return error.isTransport() && error.message().startsWith(QLatin1String("Connection closed"));
}

} // namespace

std::map<QString, OnceCalls::Call> &OnceCalls::pending() {
    static std::map<QString, Call> calls;
    return calls;
}

QString OnceCalls::idOf(const QString &name, const QString &key) {
    Call &call = pending()[pendingKey(name, key)];
    if (call.id.isEmpty()) call.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return call.id;
}

void OnceCalls::settle(const QString &callKey, const QString &id, bool mayHaveTakenEffect) {
    const auto found = pending().find(callKey);
    if (found == pending().end() || found->second.id != id) return;
    if (mayHaveTakenEffect) {
        found->second.mayHaveTakenEffect = true;
    } else if (!found->second.mayHaveTakenEffect) {
        pending().erase(found);
    }
}

QCoro::Task<Json> OnceCalls::rpc(QString name, Json params, QString key, std::optional<std::chrono::milliseconds> timeLimit,
                                 QString idParam) {
    const std::string idName = idParam.toStdString();
    params.erase(idName);
    if (key.isEmpty()) key = QString::fromStdString(params.dump());
    const QString callKey = pendingKey(name, key);
    const QString id = idOf(name, key);
    params[idName] = id.toStdString();
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            Json answer = co_await BackendClient::instance().rpc(name, params, timeLimit);
            // The call's own answer (the first send's, when a repeat found it done): the id is spent.
            if (const auto found = pending().find(callKey); found != pending().end() && found->second.id == id) pending().erase(found);
            co_return answer;
        } catch (const BackendError &error) {
            // Answered without being carried out (a refusal on purpose, a rollback) frees the id,
            // unless an earlier send of it may have been carried out.
            settle(callKey, id, !ErrorCode::tookNoEffect(error));
            if (attempt == 1 && closedBeforeTheAnswer(error)) continue;
            failure = std::current_exception();
        } catch (...) {
            settle(callKey, id, true);
            failure = std::current_exception();
        }
        std::rethrow_exception(failure);
    }
}

} // namespace tesmaro
