#pragma once

#include "data/backend/realtime_channel.h"
#include "engine/format_error.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWebSocket;

namespace tesmaro {

class Latch;

// The realtime feed: one websocket per process to <endpoint>/realtime/v1/websocket, speaking
// Phoenix channels v1. It connects when a channel subscribes, sends a heartbeat every 30 s and
// drops a socket whose heartbeat went unanswered, reconnects with back-off after a drop and joins
// its channels again, hands a new access token to the joined channels, and closes the socket
// when the last channel is removed.
class RealtimeClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHeartbeatInterval{30000};
    static constexpr std::chrono::milliseconds kReplyTimeLimit{10000};

    explicit RealtimeClient(QObject *parent = nullptr);
    ~RealtimeClient() override;

    // The process's client, made at first use.
    [[nodiscard]] static RealtimeClient &instance();

    // A new channel "realtime:" + name, owned by the client until removed.
    [[nodiscard]] RealtimeChannel *channel(const QString &name);
    // Leaves the channel (awaiting the server's reply, at most the reply time limit) and
    // deletes it; the socket closes with the last channel.
    QCoro::Task<> removeChannel(QPointer<RealtimeChannel> channel);
    QCoro::Task<> removeAllChannels();
    [[nodiscard]] std::vector<RealtimeChannel *> channels() const;

    // The user's access token for joins and for the joined channels; empty means the
    // publishable key.
    void setAuth(QString accessToken);

    void setHeartbeatInterval(std::chrono::milliseconds interval);
    // The waits before each reconnect or re-join in a row; the last one repeats.
    void setReconnectDelays(std::vector<std::chrono::milliseconds> delays);
    void setReplyTimeLimit(std::chrono::milliseconds limit) { _replyTimeLimit = limit; }

    [[nodiscard]] bool isConnected() const { return _connected; }

Q_SIGNALS:
    void connectionChanged(bool connected);

private:
    friend class RealtimeChannel;

    void join(RealtimeChannel *channel);
    void rejoinLater(RealtimeChannel *channel);
    void connectSocket();
    void socketConnected(QWebSocket *socket);
    void socketDropped(QWebSocket *socket);
    void received(QWebSocket *socket, const QString &text);
    void heartbeat();
    void scheduleReconnect();
    void send(const QString &topic, const QString &event, const Json &payload, const QString &ref,
              const QString &joinRef = {});
    [[nodiscard]] QString nextRef() { return QString::number(++_ref); }
    [[nodiscard]] QString token() const;
    [[nodiscard]] std::chrono::milliseconds delayFor(int tries) const;
    [[nodiscard]] RealtimeChannel *channelOf(const QString &topic) const;
    [[nodiscard]] bool anySubscribed() const;

    QPointer<QWebSocket> _socket;
    bool _connected = false;
    QTimer _heartbeatTimer;
    QTimer _reconnectTimer;
    std::optional<QString> _pendingHeartbeat;
    int _reconnectTries = 0;
    int _ref = 0;
    QString _accessToken;
    std::vector<QPointer<RealtimeChannel>> _channels;
    std::map<QString, std::shared_ptr<Latch>> _leaves;  // by the ref of the phx_leave
    std::vector<std::chrono::milliseconds> _delays;
    std::chrono::milliseconds _replyTimeLimit = kReplyTimeLimit;
};

} // namespace tesmaro
