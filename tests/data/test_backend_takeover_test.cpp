// The local backend hands a websocket route's connections to a websocket server of its own.
#include "tests/support/backend_test.h"
#include "tests/support/wait_until.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace tesmaro::test {
namespace {

// A real QWebSocket client connects to the backend's own port, the backend passes the raw TCP
// socket to a QWebSocketServer that never listens itself, and an upper-cased echo shows that
// handshake and messages both get through.
class TestBackendTakeover : public BackendTest {};

TEST_F(TestBackendTakeover, WebsocketRouteGetsItsHandshakeUnread) {
    QWebSocketServer sockets("local realtime", QWebSocketServer::NonSecureMode);
    QList<QWebSocket *> accepted;
    QObject::connect(&sockets, &QWebSocketServer::newConnection, [&] {
        while (QWebSocket *socket = sockets.nextPendingConnection()) {
            accepted << socket;
            QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                             [socket](const QString &text) { socket->sendTextMessage(text.toUpper()); });
        }
    });
    // handleConnection reads the HTTP upgrade request from the socket itself, so the handshake
    // completes only if the backend has left those bytes unread.
    backend.server().takeOver("/realtime/v1/", [&](QTcpSocket *socket) { sockets.handleConnection(socket); });

    QWebSocket client;
    QString answer;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString &text) { answer = text; });
    QObject::connect(&client, &QWebSocket::connected, [&] { client.sendTextMessage("phx_join"); });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?vsn=1.0.0").arg(backend.url().port())));
    ASSERT_TRUE(waitUntil([&] { return !answer.isEmpty(); }, 5000));
    EXPECT_EQ(answer, "PHX_JOIN");
    // The upgrade is logged as one request; the text frames that follow it add none.
    ASSERT_EQ(backend.requests().size(), 1u);
    EXPECT_EQ(backend.requests()[0].request.line(), "GET /realtime/v1/websocket?vsn=1.0.0");
    client.close();
    // Each accepted socket is a child of `sockets`; deleting it here detaches it, so the server's
    // destructor does not delete it again.
    qDeleteAll(accepted);
}

} // namespace
} // namespace tesmaro::test
