/*
 * Answers the REST and function paths over HTTP and points the process's client at itself. Both
 * paths pass checkKey first; table calls then go to RestTables, function calls to the handler
 * registered under the name in the path. start must come before url or connectClient, since the
 * address contains the port the server listens on.
 */
#include "tests/support/test_backend.h"

#include "app/build_settings.h"
#include "data/backend/backend_client.h"

namespace tesmaro::test {

TestBackend::TestBackend() {
    _server.route("/rest/v1/", [this](const HttpRequest &request) {
        if (auto refused = checkKey(request)) return *refused;
        return _tables.handle(request);
    });
    _server.route("/functions/v1/", [this](const HttpRequest &request) {
        if (auto refused = checkKey(request)) return *refused;
        // 14 is the length of /functions/v1/, so /functions/v1/hello gives hello.
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path().mid(14)));
        const auto found = _functions.find(name);
        if (found == _functions.end()) {
            return HttpResponse::json(404, {{"code", "NOT_FOUND"}, {"message", "Requested function was not found"}});
        }
        try {
            // An empty body becomes an empty object. A RestRefusal thrown while the handler runs
            // becomes the HTTP answer.
            const Json body = request.body.isEmpty() ? Json::object() : request.json();
            return found->second(body, request);
        } catch (const RestRefusal &refusal) {
            return refusal.response();
        }
    });
}

bool TestBackend::start() {
    return _server.listen();
}

QUrl TestBackend::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()));
}

void TestBackend::connectClient() const {
    // Both variables must be set before the setup call below, whose arguments depend on them.
    qputenv("TESMARO_BACKEND_URL", url().toString().toUtf8());
    qputenv("TESMARO_BACKEND_KEY", QByteArray(kKey));
    BackendClient::setup(QUrl(BuildSettings::backendUrl()), BuildSettings::backendKey());
}

void TestBackend::onFunction(const QString &name, FunctionHandler handler) {
    _functions[name] = std::move(handler);
}

QList<QByteArray> TestBackend::requestLines() const {
    QList<QByteArray> lines;
    for (const LoggedRequest &logged : _server.log()) lines << logged.request.line();
    return lines;
}

// A returned response refuses the request; nullopt lets it through. The key is tested before the
// bearer token, whose text starts after the 7 characters of "Bearer ".
std::optional<HttpResponse> TestBackend::checkKey(const HttpRequest &request) const {
    const QByteArray apikey = request.header("apikey");
    if (apikey.isEmpty()) return HttpResponse::json(401, {{"message", "No API key found in request"}});
    if (apikey != kKey) return HttpResponse::json(401, {{"message", "Invalid API key"}});
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ")) {
        return HttpResponse::json(401, {{"code", "PGRST301"}, {"message", "No bearer token in request"}});
    }
    if (_bearerCheck) return _bearerCheck(authorization.mid(7));
    return std::nullopt;
}

} // namespace tesmaro::test
