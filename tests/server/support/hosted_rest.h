#pragma once

#include "server/local/backend_server.h"
#include "server/local/http_server.h"

#include <QUrl>

namespace tesmaro::test {

// The hosted backend as the program's own client meets it, for tests of the client against the
// database: an HTTP server on 127.0.0.1 that answers the REST service's calls of procedures
// (POST /rest/v1/rpc/<name>) by calling the procedure on the database as the REST layer does (as
// the caller that the key and token name, in a transaction of its own that is committed), a
// refusal with the REST service's status for its SQLSTATE, every answer dated. Faults per route
// are the local backend's (HttpServer). Who a token is, the local backend's sign-in tells: the
// people of a TwoCompaniesTest are users of both.
class HostedRest {
public:
    explicit HostedRest(const BackendServer &signIn);

    [[nodiscard]] bool start();
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] HttpServer &server() { return _server; }
    // Points the process's backend client here, with the local backend's publishable key.
    void connectClient() const;

private:
    [[nodiscard]] HttpResponse call(const HttpRequest &request) const;

    const BackendServer &_signIn;
    HttpServer _server;
};

} // namespace tesmaro::test
