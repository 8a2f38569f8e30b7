/*
 * Answers websocket clients that join channels on the local backend and pushes each inserted row
 * to the channels bound to it. A socket comes in through accept, its messages go through receive
 * to join, leave or a token change, and rows come from the tables' insert listener into push. Two
 * shared structures describe the joined channels: _connections holds each socket's channels, and
 * _listeners indexes their bindings by table, filter column and value so that push need not scan
 * every channel. Both must change together, since push takes a topic found in _listeners for
 * granted in _connections. Whether a channel may read a row is decided at each push, not at the
 * join.
 */
#include "server/local/realtime_service.h"

#include "server/local/json_depth.h"
#include "server/local/sign_in_service.h"
#include "server/local/rest_refusal.h"
#include "server/local/backend_server.h"
#include "server/local/websocket_connection.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace tesmaro::test {
namespace {

std::string realtimeUtf8(const QString &text) {
    return text.toStdString();
}

// Reads a field as text, whether the client sent a string or a number: a join_ref of 5 and one of
// "5" both give "5". A missing field, a null, an object and a non-object json all give an empty
// string, so callers can't tell these apart.
QString realtimeField(const Json &json, const char *key) {
    if (!json.is_object()) return {};
    const auto found = json.find(key);
    if (found == json.end()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    if (found->is_number()) return QString::fromStdString(found->dump());
    return {};
}

bool sameOrAny(const QString &wanted, const QString &actual) {
    return wanted == QLatin1String("*") || wanted == actual;
}

// Puts a row's value in the form a filter carries it, as plain text: the number 42 becomes "42"
// and true becomes "true", while a string loses its JSON quotes. Filters are compared as text, so
// a null matches the filter value "null".
QString valueText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return QStringLiteral("null");
    return QString::fromStdString(value.dump());
}

// Types are told from the JSON value alone, not from the table's schema: numbers, booleans, arrays
// and nulls all come out as "unknown".
Json columnsOf(const Json &record) {
    Json columns = Json::array();
    for (const auto &[name, value] : record.items()) {
        const char *type = value.is_string() ? "text" : value.is_object() ? "jsonb" : "unknown";
        columns.push_back({{"name", name}, {"type", type}});
    }
    return columns;
}

} // namespace

// Without a sign-in service of its own, the backend's one checks the tokens. The id of the insert
// listener is kept because the destructor has to unregister it.
RealtimeService::RealtimeService(BackendServer &backend, const SignInService *auth)
    : _backend(backend), _auth(auth != nullptr ? auth : &backend.auth()) {
    _backend.server().takeOver("/realtime/v1/", [this](QTcpSocket *socket, const HttpRequest &upgrade, const QByteArray &rest) {
        accept(socket, upgrade, rest);
    });
    _insertListener = _backend.tables().onInserted([this](const QString &table, const Json &row) { push(table, row); });
}

// Both callbacks registered by the constructor capture this, so they go first: the insert listener
// is removed and the path gets a handler that only aborts new sockets. Each connection is then
// disconnected from this before it is deleted; otherwise its disconnected signal could erase
// entries of _connections while the loop walks over them.
RealtimeService::~RealtimeService() {
    _backend.tables().removeListener(_insertListener);
    _backend.server().takeOver("/realtime/v1/", [](QTcpSocket *socket, const HttpRequest &, const QByteArray &) { socket->abort(); });
    for (auto &[socket, connection] : _connections) {
        if (!connection.socket) continue;
        connection.socket->disconnect(this);
        delete connection.socket;
    }
}

void RealtimeService::accept(QTcpSocket *socket, const HttpRequest &upgrade, const QByteArray &rest) {
    HttpServer &server = _backend.server();
    auto *connection = new WebSocketConnection(socket, upgrade, rest, [&server] { return server.withinBudget(); }, this);
    // The server may ask for the held bytes after the connection is gone, so the callback holds a
    // guarded pointer and answers 0 then.
    server.countHeld(socket, [guard = QPointer<WebSocketConnection>(connection)] { return guard ? guard->heldBytes() : 0; });
    connection->setMaxUnsentBytes(_maxUnsentBytes);
    connection->setSilenceTime(_silenceTime);
    // Connected before the checks below, so that a refused connection is released as well; it has
    // no entry in _connections, and only deleteLater applies to it.
    connect(connection, &WebSocketConnection::disconnected, this, [this, connection] {
        const auto found = _connections.find(connection);
        if (found != _connections.end()) {
            // Takes the channels out of _listeners before their entry goes, or push would keep
            // finding a dead socket. This calls listen rather than leave because leave erases from
            // the map being walked here.
            for (const auto &[topic, joined] : found->second.channels) listen(connection, topic, joined, false);
            _connections.erase(found);
        }
        // Deleted later, not at once, because this runs inside a signal of the connection itself.
        connection->deleteLater();
    });
    if (!connection->isOpen()) return;
    const QUrl &url = connection->requestUrl();
    const QUrlQuery query(url);
    // A wrong path, key or protocol version is refused with a close code on the open websocket,
    // before the connection gets an entry or its messages are listened to.
    if (url.path() != QLatin1String("/realtime/v1/websocket") ||
        query.queryItemValue(QStringLiteral("apikey")) != QLatin1String(BackendServer::kKey) ||
        query.queryItemValue(QStringLiteral("vsn")) != QLatin1String("1.0.0")) {
        connection->close(1008, "Invalid API key or version");
        return;
    }
    _connections[connection].socket = connection;
    connect(connection, &WebSocketConnection::textReceived, this, [this, connection](const QString &text) { receive(connection, text); });
    // A socket that serves no signed-in user holds a place for nothing.
    QTimer::singleShot(_joinTime, connection, [this, connection] {
        // The connection is the timer's context, so the check is dropped if it is destroyed first.
        // The entry is looked up again because it may have gone in the meantime. Joining with the
        // API key alone does not set joinedAsUser and so does not keep the socket.
        const Connection *joined = connectionOf(connection);
        if (joined != nullptr && !joined->joinedAsUser) connection->close(1008, "No channel joined by a signed-in user");
    });
}

// The pointer leads into _connections and holds only until that entry is erased, which a
// disconnect does; look it up again rather than store it.
RealtimeService::Connection *RealtimeService::connectionOf(WebSocketConnection *socket) {
    const auto found = _connections.find(socket);
    return found == _connections.end() ? nullptr : &found->second;
}

// Adds a channel's bindings to the index or takes them out. Taking out also removes the levels
// left empty, from value to column to table, so the index does not grow with past filters. Two
// equal bindings of one channel share one entry; on removal the second finds nothing, and the
// empty levels its lookup created are removed again.
void RealtimeService::listen(WebSocketConnection *socket, const QString &topic, const Joined &joined, bool on) {
    for (const Binding &binding : joined.bindings) {
        auto &byColumn = _listeners[binding.table];
        auto &byValue = byColumn[binding.filterColumn];
        auto &listeners = byValue[binding.filterValue];
        if (on) {
            listeners.emplace(socket, topic);
            continue;
        }
        listeners.erase({socket, topic});
        if (!listeners.empty()) continue;
        byValue.erase(binding.filterValue);
        if (!byValue.empty()) continue;
        byColumn.erase(binding.filterColumn);
        if (byColumn.empty()) _listeners.erase(binding.table);
    }
}

// Checks everything before it changes anything: a refused join, even of a topic already joined,
// leaves the earlier channel as it was.
void RealtimeService::join(Connection &connection, WebSocketConnection *socket, const QString &topic, const QString &text,
                           const Json &message, const Json &payload) {
    const QString token = realtimeField(payload, "access_token");
    if (!tokenAccepted(token)) {
        reply(socket, message, {{"status", "error"}, {"response", {{"reason", "Invalid token"}}}});
        return;
    }
    // A join of a topic joined already takes its place.
    const auto joinedBefore = connection.channels.find(topic);
    const bool again = joinedBefore != connection.channels.end();
    // A channel is charged the length of its whole join message. A repeated join gives back the
    // old charge first: with 500 characters in use, 200 of them for this topic, a new message of
    // 300 makes 600. It also needs no free channel slot, as it replaces one.
    const qsizetype chars = connection.channelChars - (again ? joinedBefore->second.chars : 0) + text.size();
    if ((!again && connection.channels.size() >= kMaxChannels) || chars > kMaxChannelChars) {
        reply(socket, message, {{"status", "error"}, {"response", {{"reason", "too_many_channels"}}}});
        return;
    }
    Joined joined{realtimeField(message, "join_ref"), token, {}, text.size()};
    Json answered = Json::array();
    const Json config = payload.value("config", Json::object());
    for (const Json &change : config.value("postgres_changes", Json::array())) {
        Binding binding;
        binding.id = ++_bindingIds;
        binding.table = realtimeField(change, "table");
        const QString filter = realtimeField(change, "filter");
        // Splits an equality filter at its operator: "user_id=eq.42" has it at 7, giving the
        // column "user_id" and, from 11 on, the value "42". Without a filter both stay empty,
        // which is the key push looks up for unfiltered bindings.
        const qsizetype equals = filter.indexOf(QLatin1String("=eq."));
        if (equals > 0) {
            binding.filterColumn = filter.left(equals);
            binding.filterValue = filter.mid(equals + 4);
        }
        // Only inserts are pushed: a binding to other events or another schema never matches.
        if (sameOrAny(realtimeField(change, "event"), QStringLiteral("INSERT")) &&
            realtimeField(change, "schema") == QLatin1String("public")) {
            joined.bindings.push_back(binding);
        }
        // Every requested change is echoed with its id in the order asked, including one that was
        // not kept as a binding, so the answer lines up with the request.
        Json echoed = change;
        echoed["id"] = binding.id;
        answered.push_back(echoed);
    }
    // The old channel must go before the new one is listed: done afterwards, it would remove index
    // entries the two share, and emplace below would keep the old channel, since it does not
    // replace an existing key.
    if (again) leave(connection, socket, topic);
    if (token != QLatin1String(BackendServer::kKey)) connection.joinedAsUser = true;
    listen(socket, topic, joined, true);
    connection.channelChars += joined.chars;
    connection.channels.emplace(topic, std::move(joined));
    ++_joins;
    // The reply stays last, because a send can drop a socket that has fallen behind, and
    // connection may then refer to an erased entry.
    reply(socket, message, {{"status", "ok"}, {"response", {{"postgres_changes", answered}}}});
}

// Undoes what join recorded: index entries, character charge and channel, in that order, since the
// first two still read the channel. A topic that is not joined is no failure.
void RealtimeService::leave(Connection &connection, WebSocketConnection *socket, const QString &topic) {
    const auto found = connection.channels.find(topic);
    if (found == connection.channels.end()) return;
    listen(socket, topic, found->second, false);
    connection.channelChars -= found->second.chars;
    connection.channels.erase(found);
}

bool RealtimeService::tokenAccepted(const QString &token) const {
    if (token == QLatin1String(BackendServer::kKey)) return true;
    return _auth->tokenState(token) == SignInService::TokenState::Valid;
}

// Sends back the message's own topic, ref and join_ref, which let the client match the answer to
// its request; one that is missing goes back as null.
void RealtimeService::reply(WebSocketConnection *socket, const Json &message, const Json &payload) {
    const Json answer = {{"topic", message.value("topic", Json())},
                         {"event", "phx_reply"},
                         {"payload", payload},
                         {"ref", message.value("ref", Json())},
                         {"join_ref", message.value("join_ref", Json())}};
    socket->sendText(QString::fromStdString(answer.dump()));
}

void RealtimeService::receive(WebSocketConnection *socket, const QString &text) {
    Connection *connection = connectionOf(socket);
    Json message;
    try {
        message = JsonDepth::read(text.toStdString());
    } catch (const JsonDepth::TooDeep &) {
        // Too big to take in, though not in bytes.
        socket->close(1009, "Message nested too deeply");
        return;
    }
    if (connection == nullptr || !message.is_object()) return;
    // Messages are recorded before they are handled, so heartbeats and refused joins are kept too.
    // One is added at a time, so dropping a single oldest one is enough to hold the limit.
    if (_keptReceived > 0) {
        _received.push_back(message);
        if (_received.size() > _keptReceived) _received.pop_front();
    }
    const QString topic = realtimeField(message, "topic");
    const QString event = realtimeField(message, "event");
    const Json payload = message.value("payload", Json::object());

    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        // With answers switched off the heartbeat is still recorded, but the client gets no reply.
        if (_answerHeartbeats) reply(socket, message, {{"status", "ok"}, {"response", Json::object()}});
        return;
    }
    if (event == QLatin1String("phx_join")) {
        join(*connection, socket, topic, text, message, payload);
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        leave(*connection, socket, topic);
        reply(socket, message, {{"status", "ok"}, {"response", Json::object()}});
        return;
    }
    if (event == QLatin1String("access_token")) {
        const auto found = connection->channels.find(topic);
        if (found == connection->channels.end()) return;
        Joined &joined = found->second;
        const QString token = realtimeField(payload, "access_token");
        // Only the token's part of the charge changes: a channel of 1000 characters with a token
        // of 400 costs 1100 once it holds one of 500. The bindings stay, and the new token is
        // judged when push next uses it.
        const qsizetype chars = joined.chars - joined.accessToken.size() + token.size();
        // A token beyond the socket's share is not taken: the channel keeps the one it has.
        if (connection->channelChars - joined.chars + chars > kMaxChannelChars) return;
        connection->channelChars += chars - joined.chars;
        joined.chars = chars;
        joined.accessToken = token;
    }
}

Json RealtimeService::insertNotification(const Json &row) {
    // Stored rows reach the channels through the tables' insert listener.
    const Json stored = _backend.tables().insert(QStringLiteral("notifications"), row);
    return stored.is_array() ? stored.at(0) : stored;
}

// Finds the channels through the index, checks each one's right to read the row, builds the
// messages and only then sends them.
void RealtimeService::push(const QString &table, const Json &record) {
    const auto byTable = _listeners.find(table);
    if (byTable == _listeners.end()) return;
    // The channels bound to the table without a filter or with a filter the row meets.
    std::set<Listener> reached;
    for (const auto &[column, byValue] : byTable->second) {
        // A column the row lacks reads as null and so as the text "null", the same as a stored
        // null.
        const QString value = column.isEmpty() ? QString() : valueText(record.value(realtimeUtf8(column), Json()));
        const auto hit = byValue.find(value);
        if (hit != byValue.end()) reached.insert(hit->second.begin(), hit->second.end());
    }
    // Sent once every channel is looked at: a socket that falls behind is dropped on a send.
    std::vector<std::pair<QPointer<WebSocketConnection>, QString>> outgoing;
    for (const auto &[socket, topic] : reached) {
        const Connection *connection = connectionOf(socket);
        if (connection == nullptr || !connection->socket) continue;
        const Joined &joined = connection->channels.at(topic);
        // Realtime delivers only what the channel's token may read.
        const std::optional<QString> reader = _auth->tokenState(joined.accessToken) == SignInService::TokenState::Valid
                                                  ? _auth->userOfToken(joined.accessToken)
                                                  : std::nullopt;
        bool readable = false;
        try {
            readable = reader && _backend.tables().canRead(Caller::user(*reader), table, record);
        } catch (const RestRefusal &) {
            readable = false; // a table the backend does not have
        }
        if (!readable) continue;
        Json ids = Json::array();
        // The index tells that the channel is reached but not by which bindings, so they are
        // matched again here, by the same text comparison.
        for (const Binding &binding : joined.bindings) {
            if (binding.table != table) continue;
            if (!binding.filterColumn.isEmpty()
                && valueText(record.value(realtimeUtf8(binding.filterColumn), Json())) != binding.filterValue) {
                continue;
            }
            ids.push_back(binding.id);
        }
        const Json data = {{"schema", "public"},
                           {"table", realtimeUtf8(table)},
                           {"commit_timestamp", realtimeUtf8(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
                           {"type", "INSERT"},
                           {"columns", columnsOf(record)},
                           {"record", record},
                           {"errors", nullptr}};
        const Json message = {{"topic", realtimeUtf8(topic)},
                              {"event", "postgres_changes"},
                              {"payload", {{"ids", ids}, {"data", data}}},
                              {"ref", nullptr}};
        outgoing.emplace_back(connection->socket, QString::fromStdString(message.dump()));
    }
    // An earlier send may have led to the loss of a later socket, which its guarded pointer then
    // shows as null.
    for (const auto &[socket, text] : outgoing) {
        if (socket) socket->sendText(text);
    }
    // What the sockets did not send counts against the connections' budget.
    if (!outgoing.empty()) _backend.server().keepBudget();
}

void RealtimeService::dropSockets() {
    // Works on a copy, because an abort can raise disconnected, whose handler erases from
    // _connections.
    std::vector<QPointer<WebSocketConnection>> sockets;
    for (const auto &[socket, connection] : _connections) sockets.push_back(connection.socket);
    for (const QPointer<WebSocketConnection> &socket : sockets) {
        if (socket) socket->abort();
    }
}

// Sets how many of the latest messages are recorded and drops the oldest beyond that at once: with
// 10 held, a limit of 3 leaves the last 3. Zero empties the record and stops recording.
void RealtimeService::keepReceived(std::size_t last) {
    _keptReceived = last;
    while (_received.size() > _keptReceived) _received.pop_front();
}

qsizetype RealtimeService::unsentBytes() const {
    qsizetype unsent = 0;
    for (const auto &[socket, connection] : _connections) {
        if (connection.socket) unsent += connection.socket->unsentBytes();
    }
    return unsent;
}

int RealtimeService::openSockets() const {
    return int(std::count_if(_connections.begin(), _connections.end(),
                             [](const auto &each) { return !each.second.socket.isNull(); }));
}

// A topic joined on two sockets is listed twice.
QStringList RealtimeService::joinedTopics() const {
    QStringList topics;
    for (const auto &[socket, connection] : _connections) {
        for (const auto &[topic, joined] : connection.channels) topics << topic;
    }
    return topics;
}

// Searches only the messages still kept, oldest first, so what it finds depends on the limit set
// by keepReceived.
std::vector<Json> RealtimeService::received(const QString &event) const {
    std::vector<Json> matching;
    for (const Json &message : _received) {
        if (realtimeField(message, "event") == event) matching.push_back(message);
    }
    return matching;
}

} // namespace tesmaro::test
