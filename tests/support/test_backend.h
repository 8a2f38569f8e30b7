#pragma once

#include "tests/support/http_server.h"
#include "tests/support/rest_refusal.h"
#include "tests/support/rest_tables.h"

#include <QUrl>

#include <functional>

namespace tesmaro::test {

// The local stand-in of the hosted backend, started by a test on 127.0.0.1 (random port): the
// REST dialect over in-memory tables under /rest/v1, remote procedures and server functions that
// the test registers, a log of every request, and faults per route. Further services mount their
// handlers on their own path prefix (the sign-in API under /auth/v1, the realtime websocket
// under /realtime/v1 through HttpServer::takeOver).
class TestBackend {
public:
    using FunctionHandler = std::function<HttpResponse(const Json &body, const HttpRequest &request)>;

    static constexpr const char *kKey = "local-publishable-key";

    TestBackend();

    [[nodiscard]] bool start();
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] QString key() const { return QString::fromUtf8(kKey); }
    // Points the process's backend client here, through the environment variables that the
    // build settings read, as the program does at start.
    void connectClient() const;

    [[nodiscard]] HttpServer &server() { return _server; }
    [[nodiscard]] RestTables &tables() { return _tables; }

    void onRpc(const QString &name, RestTables::RpcHandler handler) { _tables.onRpc(name, std::move(handler)); }
    void onFunction(const QString &name, FunctionHandler handler);
    // A route of its own below the endpoint, for the services that later work adds.
    void mount(const QByteArray &prefix, HttpServer::Handler handler) { _server.route(prefix, std::move(handler)); }

    // Checks the bearer token of table, procedure and function calls beyond its presence; an
    // answer refuses the call. The sign-in API installs one that knows its tokens.
    using BearerCheck = std::function<std::optional<HttpResponse>(const QByteArray &token)>;
    void setBearerCheck(BearerCheck check) { _bearerCheck = std::move(check); }

    void fault(const QByteArray &method, const QByteArray &pathPrefix, Fault fault) {
        _server.addFault(method, pathPrefix, std::move(fault));
    }
    void refuse() { _server.refuse(); }
    [[nodiscard]] bool resume() { return _server.resume(); }

    [[nodiscard]] std::vector<LoggedRequest> requests() const { return _server.log(); }
    // The request lines ("GET /rest/v1/…") since the log was last cleared.
    [[nodiscard]] QList<QByteArray> requestLines() const;
    void clearRequests() { _server.clearLog(); }

private:
    [[nodiscard]] std::optional<HttpResponse> checkKey(const HttpRequest &request) const;

    HttpServer _server;
    RestTables _tables;
    std::map<QString, FunctionHandler> _functions;
    BearerCheck _bearerCheck;
};

} // namespace tesmaro::test
