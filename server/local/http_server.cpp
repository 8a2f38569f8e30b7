#include "server/local/http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace tesmaro::test {
namespace {

QByteArray decodeFormPart(QByteArray part) {
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}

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
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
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

QByteArray HttpRequest::path() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray HttpRequest::rawQuery() const {
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

std::vector<std::pair<QString, QString>> HttpRequest::queryItems() const {
    std::vector<std::pair<QString, QString>> items;
    for (const QByteArray &pair : rawQuery().split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        items.emplace_back(QString::fromUtf8(decodeFormPart(key)), QString::fromUtf8(decodeFormPart(value)));
    }
    return items;
}

QByteArray HttpRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

Json HttpRequest::json() const {
    return Json::parse(body.toStdString(), nullptr, false);
}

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

bool HttpServer::takeRequest(Connection &connection, HttpRequest &request) {
    const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return false;
    const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    HttpRequest parsed;
    parsed.method = requestLine.value(0);
    parsed.target = requestLine.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        parsed.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    if (connection.buffer.size() < bodyStart + length) return false;
    parsed.body = connection.buffer.mid(bodyStart, length);
    connection.buffer.remove(0, bodyStart + length);
    request = std::move(parsed);
    return true;
}

bool HttpServer::handedOver(QTcpSocket *socket, const QByteArray &head) {
    const qsizetype lineEnd = head.indexOf("\r\n");
    HttpRequest request;
    const QList<QByteArray> requestLine = head.left(lineEnd).split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (const auto &[prefix, takeover] : _takeovers) {
        if (!request.path().startsWith(prefix)) continue;
        _log.push_back({request, LoggedRequest::State::Answered, 101});
        _connections.erase(socket);
        socket->disconnect(this);
        takeover(socket);
        return true;
    }
    return false;
}

void HttpServer::readFrom(QTcpSocket *socket) {
    const auto found = _connections.find(socket);
    if (found == _connections.end()) return;
    if (found->second.buffer.isEmpty() && !_takeovers.empty()) {
        const QByteArray head = socket->peek(socket->bytesAvailable());
        if (!head.contains("\r\n")) return; // the request line decides who reads it
        if (handedOver(socket, head)) return;
    }
    found->second.buffer += socket->readAll();
    HttpRequest request;
    while (!found->second.busy && takeRequest(found->second, request)) {
        dispatch(socket, std::move(request));
        if (_connections.count(socket) == 0) return;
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
    if (logged.request.header("Connection").compare("close", Qt::CaseInsensitive) == 0) socket->disconnectFromHost();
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
