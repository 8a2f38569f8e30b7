#pragma once

#include "server/local/http_server.h"
#include "server/local/rest_refusal.h"
#include "server/local/rest_tables.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tesmaro::test {

class SignInService;

// The local stand-in of the hosted backend, started by a test on 127.0.0.1 (random port), as
// strict as the hosted one: the REST dialect over the hosted schema's tables under /rest/v1
// (RestTables: schema, keys, foreign keys, row security, the row cap), remote procedures and
// server functions that the test registers, the sign-in API under /auth/v1 (SignInService, always
// there), a log of every request, and faults per route. Further services mount their handlers
// on their own path prefix (the realtime websocket under /realtime/v1 through
// HttpServer::takeOver).
//
// Every call needs the publishable key as `apikey`. The bearer token decides who the call runs
// as: the key alone is the anonymous role (which sees no rows and may call only the customer
// portal's procedures); a user's access token from the sign-in API runs as that user; an expired
// token answers 401 PGRST303 "JWT expired" and any other token 401 PGRST301, as the hosted
// backend does. Tests sign a user in with SignInService::sessionFor (or through the sign-in API) and
// give the token to the client (BackendTest::signInAs).
class BackendServer {
public:
    using FunctionHandler = std::function<HttpResponse(const Json &body, const HttpRequest &request)>;

    static constexpr const char *kKey = "local-publishable-key";

    BackendServer();
    ~BackendServer();
    BackendServer(const BackendServer &) = delete;
    BackendServer &operator=(const BackendServer &) = delete;

    [[nodiscard]] bool start();
    // Listens on this port of 127.0.0.1 (0: any free one).
    [[nodiscard]] bool start(quint16 port);
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] QString key() const { return QString::fromUtf8(kKey); }
    // Points the process's backend client here, through the environment variables that the
    // build settings read, as the program does at start.
    void connectClient() const;

    [[nodiscard]] HttpServer &server() { return _server; }
    [[nodiscard]] RestTables &tables() { return _tables; }
    [[nodiscard]] SignInService &auth() { return *_auth; }

    void onRpc(const QString &name, RestTables::RpcHandler handler, QStringList params) {
        _tables.onRpc(name, std::move(handler), std::move(params));
    }
    void onFunction(const QString &name, FunctionHandler handler);
    // A route of its own below the endpoint, for the services that later work adds.
    void mount(const QByteArray &prefix, HttpServer::Handler handler) { _server.route(prefix, std::move(handler)); }
    // The backend's clock (the system's unless set): its transactions' time, the latest edit time
    // it takes, and the Date of its answers. The caller keeps it alive.
    void setClock(const Clock *clock) {
        _tables.setClock(clock);
        _server.setClock(clock);
    }
    // The most rows one read answers (1000 unless set).
    void setRowCap(int rows) { _tables.setRowCap(rows); }

    // Who a call runs as, by its key and bearer token; the refusal when they are not accepted.
    [[nodiscard]] std::variant<Caller, HttpResponse> callerOf(const HttpRequest &request) const;
    // The signed-in user of a call; none for the anonymous role or a refused token.
    [[nodiscard]] std::optional<QString> userOf(const HttpRequest &request) const;

    // An extra check of the bearer token of table, procedure and function calls, after the
    // backend's own; an answer refuses the call.
    using BearerCheck = std::function<std::optional<HttpResponse>(const QByteArray &token)>;
    void setBearerCheck(BearerCheck check) { _bearerCheck = std::move(check); }

    void fault(const QByteArray &method, const QByteArray &pathPrefix, Fault fault) {
        _server.addFault(method, pathPrefix, std::move(fault));
    }
    void refuse() { _server.refuse(); }
    [[nodiscard]] bool resume() { return _server.resume(); }

    // Whether the backend keeps records of what it was asked, for a test to read back: the log of
    // requests, the calls of the procedures and the sign-in service's e-mails. On unless set off:
    // a program that runs for months keeps none, nothing per call (LocalBackend).
    void setKeepRecords(bool keep) {
        _keepRecords = keep;
        _server.setKeepLog(keep);
    }
    [[nodiscard]] bool keepsRecords() const { return _keepRecords; }

    [[nodiscard]] std::vector<LoggedRequest> requests() const { return _server.log(); }
    // The request lines ("GET /rest/v1/…") since the log was last cleared.
    [[nodiscard]] QList<QByteArray> requestLines() const;
    void clearRequests() { _server.clearLog(); }

private:
    HttpServer _server;
    RestTables _tables;
    std::unique_ptr<SignInService> _auth;
    std::map<QString, FunctionHandler> _functions;
    BearerCheck _bearerCheck;
    bool _keepRecords = true;
};

} // namespace tesmaro::test
