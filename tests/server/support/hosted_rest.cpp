/*
 * Answers procedure calls over HTTP by running them through DbTest on its shared connection, so a
 * suite of DbTest must have connected first. A request passes from the sign-in check to the lookup
 * of the procedure and then to the call, and each stage can end it with a response of its own.
 * Both the sign-in server and this object must outlive the serving, as the route holds `this`.
 */
#include "tests/server/support/hosted_rest.h"

#include "data/backend/backend_client.h"
#include "server/local/sqlstate_status.h"
#include "tests/server/support/db_test.h"

#include <variant>

namespace tesmaro::test {

HostedRest::HostedRest(const BackendServer &signIn) : _signIn(signIn) {
    _server.route("/rest/v1/rpc/", [this](const HttpRequest &request) { return call(request); });
}

bool HostedRest::start() {
    return _server.listen();
}

QUrl HostedRest::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()));
}

void HostedRest::connectClient() const {
    BackendClient::setup(url(), QString::fromLatin1(BackendServer::kKey));
}

HttpResponse HostedRest::call(const HttpRequest &request) const {
    const std::variant<Caller, HttpResponse> who = _signIn.callerOf(request);
    if (const HttpResponse *refused = std::get_if<HttpResponse>(&who)) return *refused;
    const Caller &caller = std::get<Caller>(who);
    const bool signedIn = caller.kind == Caller::Kind::User;
    const QByteArray name = request.path().mid(int(qstrlen("/rest/v1/rpc/")));
    bool returnsVoid = false;
    // The lookup runs as the connection's own role; the caller's role applies from the call on.
    const std::string sql = DbTest::procedureCall(name.constData(), &returnsVoid);
    if (sql.empty()) {
        return HttpResponse::json(404, {{"code", "PGRST202"}, {"message", "Could not find the function public." + name.toStdString()},
                                        {"details", nullptr}, {"hint", nullptr}});
    }
    // The request body is the one parameter, passed as text that the statement casts to jsonb. The
    // `true` commits, so later requests see the changes.
    const PgResult result = DbTest::asCaller(caller, sql, {request.body.toStdString()}, true);
    if (!result.ok()) {
        const QString code = QString::fromStdString(result.code);
        return HttpResponse::json(httpStatusOf(code, signedIn, QString::fromStdString(result.primary())),
                                  {{"code", result.code}, {"message", result.primary()}, {"details", nullptr}, {"hint", nullptr}});
    }
    if (returnsVoid) return HttpResponse::empty(204);
    HttpResponse answer = HttpResponse::json(200, nullptr);
    // The database's JSON text goes out as it is, without being parsed again; an empty value
    // becomes the JSON word null.
    answer.body = QByteArray::fromStdString(result.value().empty() ? std::string("null") : result.value());
    return answer;
}

} // namespace tesmaro::test
