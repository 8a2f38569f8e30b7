#pragma once

#include "engine/format_error.h"

#include "server/local/http_request.h"
#include "server/local/websocket_connection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class QTcpSocket;

namespace tesmaro::test {

class SignInService;
class BackendServer;

// The realtime websocket of the local backend under /realtime/v1/websocket, speaking Phoenix
// channels v1: joins with a postgres_changes config (answered with the binding ids), heartbeats,
// leaves and access-token updates. Every row inserted into the backend's tables (by a request,
// a procedure or a test) is pushed to every joined channel whose binding names its table and
// whose filter (column=eq.value) it matches, provided that the channel's access token may read
// the row under row security (a channel joined with the key alone receives nothing). A join
// needs the key or a valid access token. Each socket is a WebSocketConnection, which reads its
// frames within fixed limits, closes a socket whose frames it refuses and drops one that falls
// behind. What a client sends is kept only as long as it is handled, unless a test asks to keep
// the last messages. Tests can drop every socket, leave heartbeats unanswered, and read what the
// clients sent.
class RealtimeService : public QObject {
    Q_OBJECT
public:
    // The sign-in API checks the tokens; the backend's own unless another is given.
    explicit RealtimeService(BackendServer &backend, const SignInService *auth = nullptr);
    ~RealtimeService() override;

    // Stores the row in `notifications` as an insert would and pushes the stored row.
    Json insertNotification(const Json &row);
    // Pushes a row as an INSERT into the table without storing it.
    void push(const QString &table, const Json &record);
    // Closes every socket from the server's side, as a dropped connection.
    void dropSockets();
    void setHeartbeatAnswers(bool answer) { _answerHeartbeats = answer; }

    // The joins answered "ok" so far, counting re-joins.
    [[nodiscard]] int joins() const { return _joins; }
    [[nodiscard]] int openSockets() const;
    // The topics joined now, over every socket.
    [[nodiscard]] QStringList joinedTopics() const;
    // Keeps the last `last` messages the clients send, for `received` (none unless asked).
    void keepReceived(std::size_t last);
    // The kept messages the clients sent, in order.
    [[nodiscard]] std::vector<Json> received() const { return {_received.begin(), _received.end()}; }
    // The kept messages with that event.
    [[nodiscard]] std::vector<Json> received(const QString &event) const;
    // A socket with more than this of its messages not yet taken by its client is dropped.
    void setMaxUnsentBytes(qsizetype bytes) { _maxUnsentBytes = bytes; }
    // What the sockets hold that their clients have not taken yet.
    [[nodiscard]] qsizetype unsentBytes() const;

private:
    struct Binding {
        int id = 0;
        QString event;
        QString schema;
        QString table;
        QString filterColumn;  // empty without a filter
        QString filterValue;
    };
    struct Joined {
        QString topic;
        QString joinRef;
        QString accessToken;
        std::vector<Binding> bindings;
    };
    struct Connection {
        QPointer<WebSocketConnection> socket;
        std::vector<Joined> channels;
    };

    void accept(QTcpSocket *socket, const HttpRequest &upgrade, const QByteArray &rest);
    void receive(WebSocketConnection *socket, const QString &text);
    void reply(WebSocketConnection *socket, const Json &message, const Json &payload);
    [[nodiscard]] Connection *connectionOf(WebSocketConnection *socket);
    [[nodiscard]] bool tokenAccepted(const QString &token) const;

    BackendServer &_backend;
    const SignInService *_auth;
    std::vector<Connection> _connections;
    std::deque<Json> _received;
    std::size_t _keptReceived = 0;
    qsizetype _maxUnsentBytes = WebSocketConnection::kMaxUnsentBytes;
    int _joins = 0;
    int _bindingIds = 0;
    bool _answerHeartbeats = true;
    int _insertListener = 0;
};

} // namespace tesmaro::test
