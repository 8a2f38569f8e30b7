// The local backend hands a websocket route's connections, with their upgrade request read, to a
// websocket of its own.
#include "server/local/websocket_connection.h"
#include "tests/support/backend_test.h"
#include "tests/support/wait_until.h"

#include <QTcpSocket>
#include <QWebSocket>

#include <memory>
#include <vector>

namespace tesmaro::test {
namespace {

class BackendServerTakeover : public BackendTest {};

TEST_F(BackendServerTakeover, AWebsocketRouteGetsItsUpgradeRequestRead) {
    // Handing over a socket passes it to the handler, which keeps the connections in this vector
    // so that they outlive the callback and can still be asked for their URL and state below.
    std::vector<std::unique_ptr<WebSocketConnection>> accepted;
    backend.server().takeOver("/realtime/v1/", [&](QTcpSocket *socket, const HttpRequest &upgrade, const QByteArray &rest) {
        // A websocket client sends no frame until its upgrade is answered, so nothing may follow
        // the request here.
        EXPECT_TRUE(rest.isEmpty());
        accepted.push_back(std::make_unique<WebSocketConnection>(socket, upgrade, rest));
        WebSocketConnection *connection = accepted.back().get();
        QObject::connect(connection, &WebSocketConnection::textReceived, connection,
                         [connection](const QString &text) { connection->sendText(text.toUpper()); });
    });

    QWebSocket client;
    QString answer;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString &text) { answer = text; });
    // Text can be sent once the handshake is done, hence from the connected signal and not right
    // after open().
    QObject::connect(&client, &QWebSocket::connected, [&] { client.sendTextMessage("phx_join"); });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?vsn=1.0.0").arg(backend.url().port())));
    ASSERT_TRUE(waitUntil([&] { return !answer.isEmpty(); }, 5000));
    // The upper-cased reply proves both directions, since the client alone could not have produced
    // it.
    EXPECT_EQ(answer, "PHX_JOIN");
    // The upgrade is recorded as one request although another websocket took the socket; the
    // messages after it add none.
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].request.line(), "GET /realtime/v1/websocket?vsn=1.0.0");
    EXPECT_EQ(accepted.at(0)->requestUrl().path(), QStringLiteral("/realtime/v1/websocket"));
    client.close();
    ASSERT_TRUE(waitUntil([&] { return !accepted.at(0)->isOpen(); }, 5000));
}

} // namespace
} // namespace tesmaro::test
