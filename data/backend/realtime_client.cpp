/*
 * Runs many channels over one websocket and keeps the subscribed ones joined. A join opens the
 * socket if there is none, otherwise it sends phx_join; answers come back through received, which
 * pairs them by ref with a heartbeat, a leave or a join. A lost socket goes through socketDropped,
 * which marks the subscribed channels Errored and starts the reconnect timer, and socketConnected
 * then joins them again. Socket handlers carry the socket they were made for and do nothing once
 * _socket points elsewhere.
 */
#include "data/backend/realtime_client.h"

#include "data/backend/backend_client.h"
#include "data/backend/latch.h"
#include "data/backend/rest_encoding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkRequest>
#include <QWebSocket>

#include <algorithm>

namespace tesmaro {
namespace {

using std::chrono::milliseconds;

// A ref may arrive as text or as an integer: 7 and "7" both give "7", so they compare equal to the
// refs sent. Any other type gives an empty text.
QString realtimeText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer() || value.is_number_unsigned()) return QString::fromStdString(value.dump());
    return {};
}

Json message(const QString &topic, const QString &event, const Json &payload, const QString &ref,
             const QString &joinRef) {
    Json json = {{"topic", topic.toStdString()}, {"event", event.toStdString()}, {"payload", payload}, {"ref", ref.toStdString()}};
    // Without a join ref, as for the heartbeat, the field is sent as null and not as an empty
    // text.
    json["join_ref"] = joinRef.isEmpty() ? Json() : Json(joinRef.toStdString());
    return json;
}

Json tokenPayload(const QString &token) {
    return {{"access_token", token.toStdString()}};
}

// ws:// or wss:// for the endpoint's http:// or https://, with the key and the protocol version.
QUrl socketUrl() {
    const BackendClient &backend = BackendClient::instance();
    QByteArray base = backend.endpoint().toEncoded();
    while (base.endsWith('/')) base.chop(1);
    if (base.startsWith("https:")) {
        base = "wss:" + base.mid(6);
    } else if (base.startsWith("http:")) {
        base = "ws:" + base.mid(5);
    }
    return QUrl::fromEncoded(base + "/realtime/v1/websocket?apikey=" + RestEncoding::component(backend.key())
                             + "&vsn=1.0.0");
}

} // namespace

RealtimeClient::RealtimeClient(QObject *parent)
    : QObject(parent), _delays{milliseconds(1000), milliseconds(2000), milliseconds(5000), milliseconds(10000)} {
    _heartbeatTimer.setInterval(kHeartbeatInterval);
    connect(&_heartbeatTimer, &QTimer::timeout, this, &RealtimeClient::heartbeat);
    _reconnectTimer.setSingleShot(true);
    connect(&_reconnectTimer, &QTimer::timeout, this, &RealtimeClient::connectSocket);
}

RealtimeClient::~RealtimeClient() {
    if (_socket) {
        // Signals are cut first, since abort may emit disconnected and would then run
        // socketDropped during destruction.
        _socket->disconnect(this);
        _socket->abort();
    }
}

RealtimeClient &RealtimeClient::instance() {
    static QPointer<RealtimeClient> client;
    // The application object is the parent and deletes the client; the QPointer turns null then
    // and does not dangle.
    if (client.isNull()) client = new RealtimeClient(QCoreApplication::instance());
    return *client;
}

// Makes a new channel on each call, even for a name already in use. Both timers call back into the
// client, so the channel itself never touches the socket.
RealtimeChannel *RealtimeClient::channel(const QString &name) {
    auto *channel = new RealtimeChannel(this, QStringLiteral("realtime:") + name);
    connect(&channel->_rejoinTimer, &QTimer::timeout, this, [this, channel] { join(channel); });
    connect(&channel->_joinTimer, &QTimer::timeout, this, [this, channel] {
        // No answer to the join: try again.
        channel->setState(RealtimeChannel::State::Errored);
        rejoinLater(channel);
    });
    _channels.emplace_back(channel);
    return channel;
}

std::vector<RealtimeChannel *> RealtimeClient::channels() const {
    std::vector<RealtimeChannel *> list;
    for (const QPointer<RealtimeChannel> &channel : _channels) {
        if (channel) list.push_back(channel);
    }
    return list;
}

QCoro::Task<> RealtimeClient::removeChannel(QPointer<RealtimeChannel> channel) {
    if (!channel) co_return;
    // The wait below may outlast the client and the channel, so both are held by guarded pointers
    // and checked again afterwards.
    QPointer<RealtimeClient> self(this);
    // Cleared before the wait, so that no timer, drop or phx_close in the meantime can bring the
    // channel back.
    channel->_subscribed = false;
    channel->_rejoinTimer.stop();
    channel->_joinTimer.stop();
    std::shared_ptr<Latch> left;
    QString leaveRef;
    const auto state = channel->state();
    if (_connected && (state == RealtimeChannel::State::Joined || state == RealtimeChannel::State::Joining)) {
        leaveRef = nextRef();
        left = std::make_shared<Latch>();
        // The latch opens on the server's reply, on a lost socket or at this limit, so the wait
        // ends even if the server stays silent.
        left->releaseAfter(_replyTimeLimit);
        _leaves[leaveRef] = left;
        channel->setState(RealtimeChannel::State::Leaving);
        send(channel->topic(), QStringLiteral("phx_leave"), Json::object(), leaveRef, channel->_joinRef);
    }
    if (left) {
        co_await left->wait();
        if (!self) co_return;
        _leaves.erase(leaveRef);
    }
    if (channel) {
        channel->setState(RealtimeChannel::State::Closed);
        std::erase(_channels, channel);
        channel->deleteLater();
    }
    std::erase_if(_channels, [](const QPointer<RealtimeChannel> &each) { return each.isNull(); });
    // A channel created during the wait keeps the socket open.
    if (!_channels.empty()) co_return;
    // The last channel went: close the socket for good.
    _reconnectTimer.stop();
    _heartbeatTimer.stop();
    _pendingHeartbeat.reset();
    if (QWebSocket *socket = _socket) {
        // The member is cleared and the signals are cut before close, so a deliberate close is not
        // taken for a drop and starts no reconnect.
        _socket = nullptr;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    if (_connected) {
        _connected = false;
        Q_EMIT connectionChanged(false);
    }
}

QCoro::Task<> RealtimeClient::removeAllChannels() {
    QPointer<RealtimeClient> self(this);
    // A copy, because removeChannel erases from _channels during the loop. Channels leave one
    // after another, so the time limits can add up.
    const std::vector<QPointer<RealtimeChannel>> all = _channels;
    for (const QPointer<RealtimeChannel> &channel : all) {
        co_await removeChannel(channel);
        if (!self) co_return;
    }
}

void RealtimeClient::setAuth(QString accessToken) {
    if (_accessToken == accessToken) return;
    _accessToken = std::move(accessToken);
    // An empty token is not sent to joined channels: they keep the last one they were given, and
    // later joins fall back to the key through token().
    if (!_connected || _accessToken.isEmpty()) return;
    for (RealtimeChannel *channel : channels()) {
        if (channel->state() != RealtimeChannel::State::Joined) continue;
        send(channel->topic(), QStringLiteral("access_token"), tokenPayload(_accessToken), nextRef(),
             channel->_joinRef);
    }
}

void RealtimeClient::setHeartbeatInterval(std::chrono::milliseconds interval) {
    _heartbeatTimer.setInterval(interval);
    // Restarting makes the new interval count in full from now.
    if (_heartbeatTimer.isActive()) _heartbeatTimer.start();
}

void RealtimeClient::setReconnectDelays(std::vector<std::chrono::milliseconds> delays) {
    // An empty list is ignored, because delayFor needs at least one entry to index.
    if (!delays.empty()) _delays = std::move(delays);
}

QString RealtimeClient::token() const {
    return _accessToken.isEmpty() ? BackendClient::instance().key() : _accessToken;
}

std::chrono::milliseconds RealtimeClient::delayFor(int tries) const {
    // With the four default delays, try 0 waits 1000 ms and try 3 waits 10000 ms; try 9 is clamped
    // to index 3 and waits 10000 ms too.
    return _delays[std::size_t(std::clamp<int>(tries, 0, int(_delays.size()) - 1))];
}

RealtimeChannel *RealtimeClient::channelOf(const QString &topic) const {
    // Searched from the newest, passing over channels that are leaving, so a channel made again
    // under the same name gets the messages while the old one still waits for its reply.
    for (auto it = _channels.rbegin(); it != _channels.rend(); ++it) {
        RealtimeChannel *channel = *it;
        if (channel && channel->topic() == topic && channel->state() != RealtimeChannel::State::Leaving) {
            return channel;
        }
    }
    return nullptr;
}

bool RealtimeClient::anySubscribed() const {
    return std::any_of(_channels.begin(), _channels.end(),
                       [](const QPointer<RealtimeChannel> &channel) { return channel && channel->_subscribed; });
}

// The shared path for subscribe, the re-join timer and socketConnected. Calls for a channel that
// was unsubscribed or is leaving have no effect, so a late caller does no harm.
void RealtimeClient::join(RealtimeChannel *channel) {
    if (!channel->_subscribed || channel->state() == RealtimeChannel::State::Leaving) return;
    channel->_rejoinTimer.stop();
    channel->setState(RealtimeChannel::State::Joining);
    if (!_connected) {
        connectSocket();  // joins every subscribed channel once connected
        return;
    }
    const QString ref = nextRef();
    // The join's own ref is kept as its join ref. If join 5 times out and join 6 goes out, a late
    // reply to 5 no longer fits and cannot settle the newer attempt.
    channel->_joinRef = ref;
    send(channel->topic(), QStringLiteral("phx_join"), channel->joinPayload(token()), ref, ref);
    channel->_joinTimer.start(_replyTimeLimit);
}

void RealtimeClient::rejoinLater(RealtimeChannel *channel) {
    if (!channel->_subscribed || !_connected) return;  // a reconnect joins it again
    // The count rises after its use, so the first failure waits the first delay. An accepted join
    // or a dropped socket sets it back to zero.
    channel->_rejoinTimer.start(delayFor(channel->_rejoinTries++));
}

void RealtimeClient::connectSocket() {
    // _socket is already set while connecting, so channels that subscribe in that time share one
    // attempt and are joined together in socketConnected.
    if (_socket || !anySubscribed()) return;
    const QUrl url = socketUrl();
    if (!url.isValid() || url.host().isEmpty()) return;
    _reconnectTimer.stop();
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    _socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] { socketConnected(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { socketDropped(socket); });
    // One failure can raise both error and disconnected; the check in socketDropped lets just the
    // first count, so a single reconnect is scheduled.
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this, socket] { socketDropped(socket); });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { received(socket, text); });
    QNetworkRequest request(url);
    const QByteArray &agent = BackendClient::instance().userAgent();
    if (!agent.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, agent);
    socket->open(request);
}

void RealtimeClient::socketConnected(QWebSocket *socket) {
    if (socket != _socket) return;
    // Must be true before the loop below, otherwise join would turn to connectSocket and send
    // nothing.
    _connected = true;
    _reconnectTries = 0;
    _pendingHeartbeat.reset();
    _heartbeatTimer.start();
    Q_EMIT connectionChanged(true);
    for (RealtimeChannel *channel : channels()) {
        if (channel->_subscribed) join(channel);
    }
}

void RealtimeClient::socketDropped(QWebSocket *socket) {
    if (socket != _socket) return;
    // Cleared before abort, so that a further signal from this socket fails the check above.
    _socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    const bool wasConnected = _connected;
    _connected = false;
    _heartbeatTimer.stop();
    _pendingHeartbeat.reset();
    for (RealtimeChannel *channel : channels()) {
        channel->_joinTimer.stop();
        channel->_rejoinTimer.stop();
        // The reconnect has its own count of tries, so re-joins start again from the shortest
        // delay.
        channel->_rejoinTries = 0;
        if (channel->_subscribed) channel->setState(RealtimeChannel::State::Errored);
    }
    // No reply to a leave can come any more.
    const auto leaves = std::move(_leaves);
    // Emptied before the latches are released, because a release may resume removeChannel, which
    // erases from this map.
    _leaves.clear();
    for (const auto &[ref, latch] : leaves) latch->release();
    if (wasConnected) Q_EMIT connectionChanged(false);
    // With no subscribed channel the client stays offline until the next subscribe.
    if (anySubscribed()) scheduleReconnect();
}

void RealtimeClient::scheduleReconnect() {
    _reconnectTimer.start(delayFor(_reconnectTries++));
}

void RealtimeClient::heartbeat() {
    if (!_connected || !_socket) return;
    // At the default interval, a heartbeat sent 30 s after connecting and still unanswered at 60 s
    // drops the socket at that moment.
    if (_pendingHeartbeat) {
        // The last heartbeat went unanswered: the connection is dead even if the socket is open.
        socketDropped(_socket);
        return;
    }
    const QString ref = nextRef();
    _pendingHeartbeat = ref;
    send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), Json::object(), ref);
}

void RealtimeClient::send(const QString &topic, const QString &event, const Json &payload, const QString &ref,
                          const QString &joinRef) {
    // Messages without a connection are dropped, not queued. Joins are not lost by this, since
    // socketConnected sends them anew.
    if (!_socket || !_connected) return;
    _socket->sendTextMessage(QString::fromStdString(message(topic, event, payload, ref, joinRef).dump()));
}

void RealtimeClient::received(QWebSocket *socket, const QString &text) {
    if (socket != _socket) return;
    // With exceptions turned off, broken text gives a discarded value, which then fails the object
    // check.
    const Json json = Json::parse(text.toStdString(), nullptr, false);
    if (!json.is_object()) return;
    const QString topic = realtimeText(json.value("topic", Json()));
    const QString event = realtimeText(json.value("event", Json()));
    const QString ref = realtimeText(json.value("ref", Json()));
    const Json payload = json.value("payload", Json::object());

    if (event == QLatin1String("phx_reply")) {
        if (topic == QLatin1String("phoenix")) {
            if (_pendingHeartbeat && ref == *_pendingHeartbeat) _pendingHeartbeat.reset();
            return;
        }
        // Leaves and joins draw their refs from one counter, so a ref found here cannot belong to
        // a join sent by this client.
        if (const auto leave = _leaves.find(ref); leave != _leaves.end()) {
            const std::shared_ptr<Latch> latch = leave->second;
            _leaves.erase(leave);
            latch->release();
            return;
        }
        for (RealtimeChannel *channel : channels()) {
            // A reply that comes after the join timer ran out finds the channel Errored and is
            // ignored although its ref still fits; the pending re-join settles the matter.
            if (channel->topic() != topic || channel->_joinRef != ref
                || channel->state() != RealtimeChannel::State::Joining) {
                continue;
            }
            channel->_joinTimer.stop();
            const bool ok = payload.is_object() && payload.value("status", Json()) == Json("ok");
            if (ok) {
                channel->_rejoinTries = 0;
                channel->setState(RealtimeChannel::State::Joined);
            } else {
                // The reply's status only: its response may quote the backend's message.
                const Json status = payload.is_object() ? payload.value("status", Json()) : Json();
                qWarning() << "REALTIME: join refused" << topic << QString::fromStdString(status.dump());
                channel->setState(RealtimeChannel::State::Errored);
                rejoinLater(channel);
            }
        }
        return;
    }

    RealtimeChannel *channel = channelOf(topic);
    if (channel == nullptr) return;
    if (event == QLatin1String("postgres_changes")) {
        const Json data = payload.is_object() ? payload.value("data", Json()) : Json();
        // Changes that arrive before the join is accepted, fit no binding or carry no record are
        // dropped without a signal.
        if (channel->state() == RealtimeChannel::State::Joined && channel->matches(data) && data.contains("record")) {
            Q_EMIT channel->postgresChange(data.at("record"));
        }
    } else if (event == QLatin1String("phx_error") || event == QLatin1String("phx_close")) {
        // A close by the server counts as an error while the channel is still wanted, so it is
        // joined again.
        if (!channel->_subscribed) return;
        channel->setState(RealtimeChannel::State::Errored);
        rejoinLater(channel);
    }
}

} // namespace tesmaro
