#include "server/local/http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tesmaro::test {
namespace {

constexpr qint64 kSocketBufferBytes = 256 * 1024;

QByteArray reasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

QByteArray serialise(const HttpResponse &response) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    out += response.body;
    return out;
}

} // namespace

HttpResponse HttpResponse::json(int status, const Json &body) {
    return {status, {{"Content-Type", "application/json; charset=utf-8"}}, QByteArray::fromStdString(body.dump())};
}

HttpResponse HttpResponse::empty(int status) {
    return {status, {}, {}};
}

Fault Fault::delay(int ms, int times) {
    return {Kind::Delay, ms, {}, times};
}

Fault Fault::hang(int times) {
    return {Kind::Hang, 0, {}, times};
}

Fault Fault::close(int times) {
    return {Kind::Close, 0, {}, times};
}

Fault Fault::lose(int times) {
    return {Kind::Lose, 0, {}, times};
}

Fault Fault::after(int passing) const {
    Fault later = *this;
    later.skip = passing;
    return later;
}

Fault Fault::respond(int status, const Json &body, int times) {
    return {Kind::Respond, 0, HttpResponse::json(status, body), times};
}

HttpServer::HttpServer() : _listener(new QTcpServer(this)) {
    connect(_listener, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer() {
    for (auto &[socket, connection] : _connections) {
        if (!connection.socket) continue;
        socket->disconnect(this);
        socket->abort();
    }
}

bool HttpServer::listen(quint16 port) {
    if (!_listener->listen(QHostAddress::LocalHost, port)) return false;
    _port = _listener->serverPort();
    return true;
}

bool HttpServer::resume() {
    return _listener->isListening() || _listener->listen(QHostAddress::LocalHost, _port);
}

void HttpServer::refuse() {
    _listener->close();
    std::vector<QTcpSocket *> sockets;
    for (const auto &[socket, connection] : _connections) sockets.push_back(socket);
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        if (_connections.count(socket) != 0) dropped(socket);
    }
}

void HttpServer::route(const QByteArray &prefix, Handler handler) {
    _routes[prefix] = std::move(handler);
}

void HttpServer::takeOver(const QByteArray &prefix, Takeover takeover) {
    _takeovers[prefix] = std::move(takeover);
}

void HttpServer::addFault(const QByteArray &method, const QByteArray &pathPrefix, Fault fault) {
    _faults.push_back({method, pathPrefix, std::move(fault)});
}

void HttpServer::clearFaults() {
    _faults.clear();
}

std::vector<LoggedRequest> HttpServer::log() const {
    const std::size_t from = std::max(_logStart, _logBase) - _logBase;
    return {_log.begin() + static_cast<std::ptrdiff_t>(std::min(from, _log.size())), _log.end()};
}

void HttpServer::forgetAnswered() {
    if (_keepLog) return;
    while (!_log.empty() && _log.front().state != LoggedRequest::State::Pending &&
           _log.front().state != LoggedRequest::State::Hung) {
        _log.pop_front();
        ++_logBase;
    }
}

void HttpServer::accept() {
    while (QTcpSocket *socket = _listener->nextPendingConnection()) {
        // The socket keeps no more than this unread: the rest waits in the system's buffers.
        socket->setReadBufferSize(kSocketBufferBytes);
        _connections[socket].socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropped(socket); });
    }
}

void HttpServer::dropped(QTcpSocket *socket) {
    const auto found = _connections.find(socket);
    if (found == _connections.end()) return;
    for (const std::size_t entry : found->second.open) {
        LoggedRequest &logged = entryAt(entry);
        if (logged.state == LoggedRequest::State::Pending || logged.state == LoggedRequest::State::Hung) {
            logged.state = LoggedRequest::State::Abandoned;
        }
    }
    _connections.erase(found);
    socket->disconnect(this);
    socket->deleteLater();
    forgetAnswered();
}

bool HttpServer::handedOver(QTcpSocket *socket, const HttpRequest &request) {
    for (const auto &[prefix, takeover] : _takeovers) {
        if (!request.path().startsWith(prefix)) continue;
        const QByteArray rest = _connections[socket].reader.buffered();
        _log.push_back({request, LoggedRequest::State::Answered, 101});
        _connections.erase(socket);
        socket->disconnect(this);
        takeover(socket, request, rest);
        return true;
    }
    return false;
}

void HttpServer::refuseConnection(QTcpSocket *socket, const HttpRequestReader::Refusal &refusal) {
    HttpResponse response = HttpResponse::json(refusal.status, {{"message", refusal.reason.toStdString()}});
    response.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    socket->write(serialise(response));
    // Nothing more is read as requests: what still arrives is dropped until the socket is closed
    // (bytes left unread in it would make the system reset the connection before the client
    // has read the answer).
    _connections[socket].refused = true;
    socket->readAll();
    socket->disconnectFromHost();
}

void HttpServer::readFrom(QTcpSocket *socket) {
    for (;;) {
        const auto found = _connections.find(socket);
        if (found == _connections.end()) return;
        Connection &connection = found->second;
        if (connection.refused) {
            socket->readAll();
            return;
        }
        if (connection.busy) return;
        const qsizetype room = connection.reader.room();
        if (room > 0 && socket->bytesAvailable() > 0) connection.reader.feed(socket->read(std::min(room, socket->bytesAvailable())));
        HttpRequestReader::Read read = connection.reader.next();
        if (std::holds_alternative<HttpRequestReader::More>(read)) {
            if (socket->bytesAvailable() > 0 && connection.reader.room() > 0) continue;
            return;
        }
        if (const auto *refusal = std::get_if<HttpRequestReader::Refusal>(&read)) {
            refuseConnection(socket, *refusal);
            return;
        }
        HttpRequest request = std::get<HttpRequest>(std::move(read));
        request.peer = socket->peerAddress().toString().toUtf8();
        if (connection.first && handedOver(socket, request)) return;
        connection.first = false;
        dispatch(socket, std::move(request));
    }
}

std::optional<Fault> HttpServer::faultFor(const HttpRequest &request) {
    const QByteArray path = request.path();
    for (FaultRule &rule : _faults) {
        if (rule.fault.times == 0) continue;
        if (!rule.method.isEmpty() && rule.method != request.method) continue;
        if (!path.startsWith(rule.prefix)) continue;
        if (rule.fault.skip > 0) {
            --rule.fault.skip;
            return std::nullopt;
        }
        if (rule.fault.times > 0) --rule.fault.times;
        return rule.fault;
    }
    return std::nullopt;
}

HttpResponse HttpServer::answer(const HttpRequest &request) const {
    const QByteArray path = request.path();
    const Handler *best = nullptr;
    qsizetype bestLength = -1;
    for (const auto &[prefix, handler] : _routes) {
        if (path.startsWith(prefix) && prefix.size() > bestLength) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    if (best == nullptr) return HttpResponse::json(404, {{"message", "No route for " + path.toStdString()}});
    return (*best)(request);
}

void HttpServer::finish(QTcpSocket *socket, std::size_t entry, const HttpResponse &response) {
    LoggedRequest &logged = entryAt(entry);
    logged.state = LoggedRequest::State::Answered;
    logged.status = response.status;
    const auto found = _connections.find(socket);
    if (found != _connections.end()) std::erase(found->second.open, entry);
    socket->write(serialise(response));
    if (_observer) _observer(logged);
    if (logged.request.header("Connection").compare("close", Qt::CaseInsensitive) == 0) {
        if (found != _connections.end()) found->second.busy = true;
        socket->disconnectFromHost();
    }
    forgetAnswered();
}

void HttpServer::dispatch(QTcpSocket *socket, HttpRequest request) {
    const std::size_t entry = _logBase + _log.size();
    _log.push_back({request, LoggedRequest::State::Pending, 0});
    Connection &connection = _connections[socket];
    connection.open.push_back(entry);
    const std::optional<Fault> fault = faultFor(request);
    if (!fault) {
        finish(socket, entry, answer(request));
        return;
    }
    switch (fault->kind) {
    case Fault::Kind::Respond:
        finish(socket, entry, fault->response);
        return;
    case Fault::Kind::Lose:
        static_cast<void>(answer(request));
        [[fallthrough]];
    case Fault::Kind::Close:
        entryAt(entry).state = LoggedRequest::State::Closed;
        std::erase(connection.open, entry);
        // Nothing after it on this connection is read.
        connection.busy = true;
        socket->disconnectFromHost();
        return;
    case Fault::Kind::Hang:
        entryAt(entry).state = LoggedRequest::State::Hung;
        connection.busy = true;
        return;
    case Fault::Kind::Delay:
        connection.busy = true;
        QTimer::singleShot(fault->delayMs, this, [this, socket, guard = QPointer<QTcpSocket>(socket), entry, request] {
            const HttpResponse response = answer(request);
            if (!guard || _connections.count(socket) == 0) return;
            finish(socket, entry, response);
            _connections[socket].busy = false;
            readFrom(socket);
        });
        return;
    }
}

} // namespace tesmaro::test
