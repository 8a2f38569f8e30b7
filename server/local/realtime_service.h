#pragma once

#include "engine/format_error.h"

#include "server/local/http_request.h"
#include "server/local/websocket_connection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <utility>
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
// behind, and closes one that sends nothing for its silence time; what the sockets have not sent,
// and what they read of messages still arriving, counts against the HTTP server's budget of
// bytes: a message larger than WebSocketFrameReader::kSmallMessage that would take the budget
// past it closes its socket (1013) before it is read, and the one holding the most unsent is
// dropped when the connections together hold too much (HttpServer::keepBudget). Sockets have
// places of their own beside the requests' (HttpServer::Limits::sockets), and one that has joined
// no channel as a signed-in user within its join time (the official client joins at once; a
// channel joined with the key alone receives nothing here) is closed (1008). A socket joins at most
// kMaxChannels channels, whose join messages keep at most kMaxChannelChars characters in all; a
// join past either is refused with the reason "too_many_channels", as the hosted service refuses
// it. A channel is found by its topic, and an inserted row reaches the channels bound to its
// table (and to its value of a filter's column) without a look at the others. What a client
// sends is kept only as long as it is handled, unless a test asks to keep the last messages.
// Tests can drop every socket, leave heartbeats unanswered, and read what the clients sent.
class RealtimeService : public QObject {
    Q_OBJECT
public:
    // The hosted service's limit of channels per client.
    static constexpr std::size_t kMaxChannels = 100;
    // A hundred channels with tokens of a thousand characters each fit.
    static constexpr qsizetype kMaxChannelChars = 256 * 1024;
    // How long a socket may stay open without a channel joined as a signed-in user.
    static constexpr std::chrono::milliseconds kJoinTime{10'000};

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
    // A socket that sends nothing for this long is closed (WebSocketConnection::kSilenceTime
    // unless set); for the sockets that open from now on.
    void setSilenceTime(std::chrono::milliseconds time) { _silenceTime = time; }
    // A socket without a channel joined as a signed-in user this long after its opening is
    // closed (kJoinTime unless set); for the sockets that open from now on.
    void setJoinTime(std::chrono::milliseconds time) { _joinTime = time; }
    // What the sockets hold that their clients have not taken yet.
    [[nodiscard]] qsizetype unsentBytes() const;

private:
    // A binding that inserts into the table can reach (the others never match an insert).
    struct Binding {
        int id = 0;
        QString table;
        QString filterColumn;  // empty without a filter
        QString filterValue;
    };
    struct Joined {
        QString joinRef;
        QString accessToken;
        std::vector<Binding> bindings;
        qsizetype chars = 0;  // of its join message, against the socket's share
    };
    struct Connection {
        QPointer<WebSocketConnection> socket;
        std::map<QString, Joined> channels;  // by topic
        qsizetype channelChars = 0;
        bool joinedAsUser = false;  // a channel was joined with a signed-in user's token
    };
    // A channel: its socket and topic.
    using Listener = std::pair<WebSocketConnection *, QString>;

    void accept(QTcpSocket *socket, const HttpRequest &upgrade, const QByteArray &rest);
    void receive(WebSocketConnection *socket, const QString &text);
    void reply(WebSocketConnection *socket, const Json &message, const Json &payload);
    [[nodiscard]] Connection *connectionOf(WebSocketConnection *socket);
    [[nodiscard]] bool tokenAccepted(const QString &token) const;
    void join(Connection &connection, WebSocketConnection *socket, const QString &topic, const QString &text, const Json &message,
              const Json &payload);
    void leave(Connection &connection, WebSocketConnection *socket, const QString &topic);
    // Adds or takes away the channel's bindings in the index of listeners.
    void listen(WebSocketConnection *socket, const QString &topic, const Joined &joined, bool on);

    BackendServer &_backend;
    const SignInService *_auth;
    std::map<WebSocketConnection *, Connection> _connections;
    // The channels an insert may reach: by table, then filter column (empty for none), then the
    // value the filter asks for.
    std::map<QString, std::map<QString, std::map<QString, std::set<Listener>>>> _listeners;
    std::chrono::milliseconds _silenceTime = WebSocketConnection::kSilenceTime;
    std::chrono::milliseconds _joinTime = kJoinTime;
    std::deque<Json> _received;
    std::size_t _keptReceived = 0;
    qsizetype _maxUnsentBytes = WebSocketConnection::kMaxUnsentBytes;
    int _joins = 0;
    int _bindingIds = 0;
    bool _answerHeartbeats = true;
    int _insertListener = 0;
};

} // namespace tesmaro::test
