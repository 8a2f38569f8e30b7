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

std::map<QString, QString> &OnceCalls::pending() {
    static std::map<QString, QString> calls;
    return calls;
}

QString OnceCalls::idOf(const QString &name, const QString &key) {
    QString &id = pending()[pendingKey(name, key)];
    if (id.isEmpty()) id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return id;
}

QCoro::Task<Json> OnceCalls::rpc(QString name, Json params, QString key, std::optional<std::chrono::milliseconds> timeLimit) {
    params.erase("p_request");
    if (key.isEmpty()) key = QString::fromStdString(params.dump());
    const QString callKey = pendingKey(name, key);
    params["p_request"] = idOf(name, key).toStdString();
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            Json answer = co_await BackendClient::instance().rpc(name, params, timeLimit);
            pending().erase(callKey);
            co_return answer;
        } catch (const BackendError &error) {
            // Answered without being carried out (a refusal on purpose, a rollback): the id is free again.
            if (ErrorCode::tookNoEffect(error)) pending().erase(callKey);
            if (attempt == 1 && closedBeforeTheAnswer(error)) continue;
            failure = std::current_exception();
        }
        std::rethrow_exception(failure);
    }
}

} // namespace tesmaro
