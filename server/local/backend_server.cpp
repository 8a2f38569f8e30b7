/*
 * Answers REST and function calls over HTTP on the local machine, in the shape the hosted
 * backend's client expects. Requests under both routes first pass callerOf, which yields either a
 * caller or a finished refusal that is sent back as it is. Table requests then go to _tables
 * together with the caller, while function calls look up a handler registered through onFunction.
 * The sign-in service decides which bearer tokens belong to a user.
 */
#include "server/local/backend_server.h"

#include "app/build_settings.h"
#include "data/backend/backend_client.h"
#include "server/local/json_depth.h"
#include "server/local/sign_in_service.h"

namespace tesmaro::test {

// The route handlers capture this, so the server must stay at the same address while they can run.
BackendServer::BackendServer() : _auth(new SignInService(*this)) {
    _server.route("/rest/v1/", [this](const HttpRequest &request) {
        const auto caller = callerOf(request);
        if (const auto *refused = std::get_if<HttpResponse>(&caller)) return *refused;
        return _tables.handle(request, std::get<Caller>(caller));
    });
    _server.route("/functions/v1/", [this](const HttpRequest &request) {
        const auto caller = callerOf(request);
        if (const auto *refused = std::get_if<HttpResponse>(&caller)) return *refused;
        // 14 is the length of "/functions/v1/", so "/functions/v1/abc" looks up "abc"; change the
        // two together.
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path().mid(14)));
        const auto found = _functions.find(name);
        if (found == _functions.end()) {
            return HttpResponse::json(404, {{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}});
        }
        // Covers the parsing of the body as well as the handler, so a refusal thrown by either
        // becomes a response here. An empty body reaches the handler as an empty object.
        try {
            const Json body = request.body.isEmpty() ? Json::object() : request.json();
            return found->second(body, request);
        } catch (const RestRefusal &refusal) {
            return refusal.response(std::get<Caller>(caller).kind != Caller::Kind::Anonymous);
        } catch (const JsonDepth::TooDeep &) {
            return HttpResponse::json(400, {{"code", "bad_json"},
                                            {"message", "The request body nests arrays and objects deeper than " +
                                                            std::to_string(JsonDepth::kMax) + " levels"}});
        }
    });
}

BackendServer::~BackendServer() = default;

bool BackendServer::start() {
    return _server.listen();
}

bool BackendServer::start(quint16 port) {
    return port == 0 ? _server.listen() : _server.listen(port);
}

QUrl BackendServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()));
}

// Call it after start(), because url() takes the port from the server. The variables change the
// environment of the whole process.
void BackendServer::connectClient() const {
    qputenv("TESMARO_BACKEND_URL", url().toString().toUtf8());
    qputenv("TESMARO_BACKEND_KEY", QByteArray(kKey));
    BackendClient::setup(QUrl(BuildSettings::backendUrl()), BuildSettings::backendKey());
}

// A second handler under the same name replaces the first.
void BackendServer::onFunction(const QString &name, FunctionHandler handler) {
    _functions[name] = std::move(handler);
}

QList<QByteArray> BackendServer::requestLines() const {
    QList<QByteArray> lines;
    for (const LoggedRequest &logged : _server.log()) lines << logged.request.line();
    return lines;
}

std::variant<Caller, HttpResponse> BackendServer::callerOf(const HttpRequest &request) const {
    const QByteArray apikey = request.header("apikey");
    if (apikey.isEmpty()) return HttpResponse::json(401, {{"message", "No API key found in request"}});
    if (apikey != kKey) return HttpResponse::json(401, {{"message", "Invalid API key"}});
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ")) {
        return HttpResponse::json(401, {{"code", "PGRST301"}, {"message", "No bearer token in request"}});
    }
    const QByteArray token = authorization.mid(7);
    // Runs before the token is compared with the key, so the hook can refuse anonymous requests
    // too.
    if (_bearerCheck) {
        if (auto refused = _bearerCheck(token)) return *refused;
    }
    // The API key sent as the bearer token means that nobody is signed in.
    if (token == kKey) return Caller::anonymous();
    switch (_auth->tokenState(QString::fromUtf8(token))) {
    case SignInService::TokenState::Valid: return Caller::user(*_auth->userOfToken(QString::fromUtf8(token)));
    case SignInService::TokenState::Expired:
        return HttpResponse::json(401, {{"code", "PGRST303"}, {"details", nullptr}, {"hint", nullptr}, {"message", "JWT expired"}});
    case SignInService::TokenState::Unknown: break;
    }
    return HttpResponse::json(401, {{"code", "PGRST301"},
                                    {"details", nullptr},
                                    {"hint", nullptr},
                                    {"message", "No suitable key or wrong key type"}});
}

// Gives nothing for a refused request and for an anonymous one alike. It repeats the whole of
// callerOf, so a _bearerCheck that counts its calls sees another one.
std::optional<QString> BackendServer::userOf(const HttpRequest &request) const {
    const auto caller = callerOf(request);
    const Caller *known = std::get_if<Caller>(&caller);
    if (known == nullptr || known->kind != Caller::Kind::User) return std::nullopt;
    return known->userId;
}

} // namespace tesmaro::test
