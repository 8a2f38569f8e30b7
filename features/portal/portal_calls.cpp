/*
 * Turns the portal's customer actions into JSON posts to the backend's remote procedures. quote(),
 * decline() and accept() name the procedure and pack their arguments under its parameter names;
 * call() builds the request, sends it and hands the answer to the backend client for parsing. No
 * state is kept here, so the calls need no order among themselves.
 */
#include "features/portal/portal_calls.h"

#include "data/backend/backend_client.h"
#include "data/backend/rest_encoding.h"

namespace tesmaro {

QCoro::Task<Json> PortalCalls::quote(QString token) {
    return call(QStringLiteral("portal_quote"), Json{{"p_token", token.toStdString()}});
}

QCoro::Task<Json> PortalCalls::decline(QString token, QString reason) {
    return call(QStringLiteral("portal_decline"),
                Json{{"p_token", token.toStdString()}, {"p_reason", reason.toStdString()}});
}

QCoro::Task<Json> PortalCalls::accept(QString token, QString name, QByteArray signaturePng) {
    // JSON has no binary type, so the PNG bytes travel as base64 text.
    return call(QStringLiteral("portal_accept"), Json{{"p_token", token.toStdString()},
                                                      {"p_name", name.toStdString()},
                                                      {"p_signature", signaturePng.toBase64().toStdString()}});
}

QCoro::Task<Json> PortalCalls::call(QString name, Json params) {
    const BackendClient &client = BackendClient::instance();
    BackendRequest request;
    request.method = "POST";
    request.target = "/rest/v1/rpc/" + RestEncoding::component(name);
    request.body = QByteArray::fromStdString(params.dump());
    // The key in place of a user's access token: the portal's calls run without sign-in.
    request.headers.append({"Authorization", "Bearer " + client.key().toUtf8()});
    const BackendResponse response = co_await client.send(std::move(request));
    co_return BackendClient::parseBody(response);
}

} // namespace tesmaro
