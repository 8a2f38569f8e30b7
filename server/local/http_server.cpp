#include "server/local/http_server.h"

#include "server/local/thread_time.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <tuple>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tesmaro::test {
namespace {

constexpr qint64 kSocketBufferBytes = 256 * 1024;
// A listener out of files stops accepting; it tries again after this.
constexpr int kAcceptRetryMs = 100;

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

// The moment of an answer as every HTTP server dates it (RFC 9110's IMF-fixdate), to the second:
// the program learns the backend's clock from it.
QByteArray httpDate(const QDateTime &at) {
    return QLocale::c().toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

QByteArray serialise(const HttpResponse &response, const QDateTime &at) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
    out += "Date: " + httpDate(at) + "\r\n";
    for (const auto &[name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    out += response.body;
    return out;
}

// Hands each accepted connection over as its descriptor, for the server's own sockets.
class Listener final : public QTcpServer {
public:
    Listener(std::function<void(qintptr)> accepted, QObject *parent) : QTcpServer(parent), _accepted(std::move(accepted)) {}

protected:
    void incomingConnection(qintptr descriptor) override { _accepted(descriptor); }

private:
    std::function<void(qintptr)> _accepted;
};

// A connection beyond the cap is answered 503 and closed at once, without being kept.
void refuseAtOnce(qintptr descriptor) {
    HttpResponse busy = HttpResponse::json(503, {{"message", "Too many connections"}});
    busy.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    const QByteArray bytes = serialise(busy, QDateTime::currentDateTimeUtc());
    const int fd = int(descriptor);
    static_cast<void>(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT));
    ::shutdown(fd, SHUT_WR);
    // What the client already sent is taken, so that the close does not reset the answer away.
    char scratch[4096];
    while (::recv(fd, scratch, sizeof(scratch), MSG_DONTWAIT) > 0) {
    }
    ::close(fd);
}

// After a burst the allocator keeps the memory freed (a parsed list of a million small objects
// leaves hundreds of megabytes): it is given back to the system, for a backend that runs for
// months.
void giveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// A body from this size up is followed by giving back the memory its handling freed.
constexpr qsizetype kGiveBackAfter = 4 * 1024 * 1024;

// How often the allocator's free memory is looked at, and how much of it it may keep: after bursts
// of small values (sign-ins, sockets, answers, parsed bodies) the allocator keeps what they freed
// in pieces among the values still used, which a trim after a large body alone never reached.
constexpr int kFreeMemoryCheckMs = 5000;
constexpr std::size_t kKeptFreeBytes = 8 * 1024 * 1024;

// The process's resident memory (bytes), 0 when unknown.
std::size_t residentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return std::size_t(std::max(0L, resident)) * std::size_t(::sysconf(_SC_PAGESIZE));
}

// Gives the allocator's free memory back once the process grew since it last did so while much
// of it is free: a trim walks the free memory, and is done only when it brings something back.
void giveBackMuchFreeMemory() {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
    static std::size_t residentAfterTrim = 0;
    const std::size_t resident = residentBytes();
    // Memory given back otherwise (a large body's) lowers the mark too.
    residentAfterTrim = std::min(residentAfterTrim, resident);
    if (resident < residentAfterTrim + kKeptFreeBytes || mallinfo2().fordblks < kKeptFreeBytes) return;
    malloc_trim(0);
    residentAfterTrim = residentBytes();
#endif
}

int openFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return INT_MAX;
    return int(std::min<rlim_t>(files.rlim_cur, INT_MAX));
}

} // namespace

HttpResponse HttpResponse::json(int status, const Json &body) {
    return {status, {{"Content-Type", "application/json; charset=utf-8"}}, QByteArray::fromStdString(body.dump())};
}

HttpResponse HttpResponse::empty(int status) {
    return {status, {}, {}};
}

Fault Fault::delay(int ms, int times) {
    return {.kind = Kind::Delay, .delayMs = ms, .times = times};
}

Fault Fault::hang(int times) {
    return {.kind = Kind::Hang, .times = times};
}

Fault Fault::close(int times) {
    return {.kind = Kind::Close, .times = times};
}

Fault Fault::lose(int times) {
    return {.kind = Kind::Lose, .times = times};
}

Fault Fault::redate(const QDateTime &date, int times) {
    return {.kind = Kind::Redate, .times = times, .date = date};
}

Fault Fault::after(int passing) const {
    Fault later = *this;
    later.skip = passing;
    return later;
}

Fault Fault::respond(int status, const Json &body, int times) {
    return {.kind = Kind::Respond, .response = HttpResponse::json(status, body), .times = times};
}

HttpServer::HttpServer() {
    auto *listener = new Listener([this](qintptr descriptor) { accept(descriptor); }, this);
    _listener = listener;
    _serve = new QTimer(this);
    _serve->setSingleShot(true);
    _serve->setInterval(0);
    connect(_serve, &QTimer::timeout, this, [this] { serveNext(); });
    auto *freeMemory = new QTimer(this);
    connect(freeMemory, &QTimer::timeout, this, [] { giveBackMuchFreeMemory(); });
    freeMemory->start(kFreeMemoryCheckMs);
    connect(listener, &QTcpServer::acceptError, this, [listener] {
        QTimer::singleShot(kAcceptRetryMs, listener, [listener] {
            if (listener->isListening()) listener->resumeAccepting();
        });
    });
}

HttpServer::~HttpServer() {
    for (auto &[socket, connection] : _connections) {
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
    std::vector<AcceptedSocket *> sockets;
    for (const auto &[socket, connection] : _connections) sockets.push_back(socket);
    for (AcceptedSocket *socket : sockets) dropped(socket);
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

qsizetype HttpServer::heldBytes() const {
    qsizetype held = 0;
    for (const auto &[socket, connection] : _connections) held += connection.reader.buffered().size() + socket->unsent();
    return held;
}

qsizetype HttpServer::budgetedBytes() const {
    qsizetype budgeted = 0;
    for (const auto &[socket, connection] : _connections) {
        budgeted += connection.reader.buffered().size() + connection.reader.bodyMissing() + socket->held() + connection.parsingBytes;
        if (connection.waiting) {
            budgeted += connection.waiting->body.size() + (connection.waiting->parsed ? connection.waiting->parsed->bytes : 0);
        }
    }
    if (_parser) budgeted += _parser->parsingBytes();
    for (QTcpSocket *socket : _taken) {
        const auto held = _takenHeld.find(socket);
        budgeted += held != _takenHeld.end() ? held->second() : socket->bytesToWrite();
    }
    return budgeted;
}

void HttpServer::countHeld(QTcpSocket *socket, std::function<qsizetype()> held) {
    if (_taken.count(socket) != 0) _takenHeld[socket] = std::move(held);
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

// Half of the process's files, a third of those at most for the websockets.
int HttpServer::socketCap() const {
    return std::min(_limits.sockets, openFileLimit() / 2 / 3);
}

int HttpServer::connectionCap() const {
    return std::min(_limits.connections, std::max(1, openFileLimit() / 2 - socketCap()));
}

void HttpServer::accept(qintptr descriptor) {
    if (int(_connections.size()) >= connectionCap()) {
        refuseAtOnce(descriptor);
        return;
    }
    auto *socket = new AcceptedSocket(descriptor, this);
    Connection &connection = _connections[socket];
    connection.socket = socket;
    connection.deadline = new QTimer(socket);
    connection.deadline->setSingleShot(true);
    connection.moved.start();
    connect(connection.deadline, &QTimer::timeout, this, [this, socket] { overdue(socket); });
    connect(socket, &AcceptedSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &AcceptedSocket::bytesSent, this, [this, socket] { sent(socket); });
    connect(socket, &AcceptedSocket::finished, this, [this, socket] { dropped(socket); });
    watch(connection);
    // A client sends its request as soon as it connected: it is read before the next turn is
    // chosen, after the connections read in this turn of the event loop, whose requests came
    // first; it waits for its turn with the others instead of one turn more.
    _fresh.push_back(socket);
    queueServe();
}

void HttpServer::dropped(AcceptedSocket *socket) {
    const auto found = _connections.find(socket);
    if (found == _connections.end()) return;
    for (const std::size_t entry : found->second.open) {
        LoggedRequest &logged = entryAt(entry);
        if (logged.state == LoggedRequest::State::Pending || logged.state == LoggedRequest::State::Hung) {
            logged.state = LoggedRequest::State::Abandoned;
        }
    }
    _connections.erase(found);
    std::erase(_waiting, socket);
    std::erase(_fresh, socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    forgetAnswered();
}

bool HttpServer::handedOver(AcceptedSocket *socket, const HttpRequest &request) {
    for (const auto &[prefix, takeover] : _takeovers) {
        if (!request.path().startsWith(prefix)) continue;
        if (int(_taken.size()) >= socketCap()) {
            // The websockets' places are taken: the connection goes, and no request's place is.
            _log.push_back({request, LoggedRequest::State::Answered, 503});
            refuseConnection(_connections[socket], 503, "Too many realtime connections");
            forgetAnswered();
            return true;
        }
        const QByteArray rest = _connections[socket].reader.buffered();
        _log.push_back({request, LoggedRequest::State::Answered, 101});
        const qintptr descriptor = socket->release();
        _connections.erase(socket);
        socket->disconnect(this);
        socket->deleteLater();
        auto *taken = new QTcpSocket;
        if (!taken->setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            delete taken;
            return true;
        }
        // The socket keeps no more than this unread: the rest waits in the system's buffers.
        taken->setReadBufferSize(kSocketBufferBytes);
        _taken.insert(taken);
        connect(taken, &QObject::destroyed, this, [this, taken] {
            _taken.erase(taken);
            _takenHeld.erase(taken);
        });
        takeover(taken, request, rest);
        return true;
    }
    return false;
}

void HttpServer::close(Connection &connection) {
    connection.closing = true;
    connection.socket->closeAfterSending();
    watch(connection);
}

void HttpServer::refuseConnection(Connection &connection, int status, const QByteArray &reason) {
    HttpResponse response = HttpResponse::json(status, {{"message", reason.toStdString()}});
    response.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    connection.socket->write(serialise(response, now()));
    connection.moved.restart();
    // Nothing more is read as requests: what still arrives is dropped until the client closes.
    close(connection);
}

void HttpServer::readFrom(AcceptedSocket *socket) {
    const auto found = _connections.find(socket);
    if (found == _connections.end()) return;
    Connection &connection = found->second;
    if (connection.closing || connection.parsing || connection.waiting || socket->isClosed()) return;
    // Answers the client has not taken yet hold its next request back.
    if (!connection.busy && socket->unsent() > _limits.unsentBytes) {
        connection.heldBack = true;
        socket->setReading(false);
        watch(connection);
        return;
    }
    // A turn reads what the request being read can use, up to a turn's share: the rest waits for
    // the next notice, after the other connections' turns.
    const auto readSome = [&] {
        const qsizetype wanted = std::min(connection.reader.wanted(), kReadPerTurn);
        if (wanted <= 0) return;
        const QByteArray bytes = socket->read(wanted);
        if (bytes.isEmpty()) return;
        connection.reader.feed(bytes);
        connection.moved.restart();
    };
    if (connection.busy) {
        readSome();
        if (socket->isClosed()) return;
        // A client that leaves while its answer is held back gives it up.
        if (socket->ended()) {
            dropped(socket);
            return;
        }
        socket->setReading(connection.reader.wanted() > 0);
        return;
    }
    HttpRequestReader::Read read = connection.reader.next();
    if (std::holds_alternative<HttpRequestReader::More>(read)) {
        readSome();
        if (socket->isClosed()) return;
        read = connection.reader.next();
    }
    if (std::holds_alternative<HttpRequestReader::More>(read)) {
        // The client ended its side: what it asked in full is answered, a request it cut
        // short is not.
        if (socket->ended()) {
            close(connection);
            return;
        }
        if (connection.reader.readingBody()) {
            connection.headStarted.invalidate();
            if (!connection.bodyStarted.isValid() && !admitBody(connection)) return;
        } else if (!connection.reader.readingHead()) {
            connection.headStarted.invalidate();
        } else if (!connection.headStarted.isValid()) {
            connection.headStarted.start();
        }
        socket->setReading(true);
        watch(connection);
        return;
    }
    if (const auto *refusal = std::get_if<HttpRequestReader::Refusal>(&read)) {
        refuseConnection(connection, refusal->status, refusal->reason);
        return;
    }
    HttpRequest request = std::get<HttpRequest>(std::move(read));
    connection.headStarted.invalidate();
    connection.bodyStarted.invalidate();
    request.peer = socket->peer().toString().toUtf8();
    if (connection.first && handedOver(socket, request)) return;
    connection.first = false;
    // Nothing more of the connection is read until its request had its turn.
    take(socket, std::move(request));
}

bool HttpServer::admitBody(Connection &connection) {
    const qsizetype length = connection.reader.bodyLength();
    // Refused before it is read: nothing of it was handled, and the client may send it later.
    if (length > kSmallBody && budgetedBytes() > _limits.byteBudget) {
        refuseConnection(connection, 503, "Service Unavailable");
        return false;
    }
    connection.bodyStarted.start();
    return true;
}

qint64 HttpServer::bodyTimeMs(const Connection &connection) const {
    const qsizetype arrived = connection.reader.bodyLength() - connection.reader.bodyMissing();
    return _limits.bodyTime.count() + qint64(double(arrived) * 1000.0 / double(std::max<qsizetype>(1, _limits.bodyRate)));
}

void HttpServer::take(AcceptedSocket *socket, HttpRequest request) {
    if (request.body.size() < kParsedAside) {
        wait(socket, std::move(request));
        return;
    }
    Connection &connection = _connections[socket];
    connection.parsing = true;
    connection.parsingBytes = request.body.size();
    // Nothing more of it is read until its request was handled.
    socket->setReading(false);
    watch(connection);
    if (!_parser) _parser = std::make_unique<BodyParser>();
    const qsizetype bodyBytes = request.body.size();
    // The JSON may take what the budget has room for when its parse starts.
    const auto room = [this] { return std::max<qsizetype>(0, _limits.byteBudget - budgetedBytes()); };
    _parser->parse(std::move(request), room, [this, socket, bodyBytes](HttpRequest parsed, qsizetype roomGiven) {
        const auto found = _connections.find(socket);
        // A client that broke off meanwhile is not answered, and its request not handled.
        if (found == _connections.end()) return;
        found->second.parsing = false;
        found->second.parsingBytes = 0;
        if (parsed.parsed && parsed.parsed->tooLarge) {
            // Nothing of it was handled. With the budget's room all but its own (what the other
            // connections hold of heads and small answers aside), it can never be; with other
            // bodies and answers held beside it, it may be later.
            constexpr qsizetype kHeldBesideAlone = 1024 * 1024;
            const bool never = roomGiven + bodyBytes + kHeldBesideAlone >= _limits.byteBudget;
            const int status = never ? 413 : 503;
            parsed.parsed.reset();
            parsed.body.clear();
            dispatch(socket, std::move(parsed),
                     HttpResponse::json(status, {{"message", never ? "The request body's JSON takes more memory than the backend holds for bodies"
                                                                   : "Service Unavailable"}}));
            giveBackFreedMemory();
            if (_connections.count(socket) != 0) readFrom(socket);
            return;
        }
        wait(socket, std::move(parsed));
    });
}

void HttpServer::wait(AcceptedSocket *socket, HttpRequest request) {
    const std::size_t kind = kindOf(request);
    // With no one waiting, a light request is answered as it comes: there is no order to choose.
    if (_waiting.empty() && !_serving && expectedCostStep(kind) == 0) {
        serve(socket, std::move(request), kind);
        return;
    }
    Connection &connection = _connections[socket];
    connection.waiting = std::move(request);
    connection.kind = kind;
    connection.arrival = _arrivals++;
    socket->setReading(false);
    watch(connection);
    _waiting.push_back(socket);
    queueServe();
}

std::size_t HttpServer::kindOf(const HttpRequest &request) {
    return qHashMulti(0, request.method, request.target);
}

void HttpServer::serve(AcceptedSocket *socket, HttpRequest request, std::size_t kind) {
    const bool large = request.body.size() >= kGiveBackAfter;
    // What it takes of the thread's own time, whatever else the computer does meanwhile.
    const qint64 started = threadTimeNs();
    const bool servingBefore = std::exchange(_serving, true);
    dispatch(socket, std::move(request));
    learnCost(kind, threadTimeNs() - started);
    if (large) giveBackFreedMemory();
    const auto found = _connections.find(socket);
    if (found != _connections.end()) {
        if (found->second.busy) {
            // Answered later: read meanwhile, to learn of a client that leaves.
            socket->setReading(true);
        } else if (!found->second.closing) {
            // Its next request, pipelined or still to come, waits for a turn of its own.
            readFrom(socket);
        }
    }
    _serving = servingBefore;
}

int HttpServer::expectedCostStep(std::size_t kind) const {
    // A request not seen lately is expected to be light: its first answer teaches what it takes.
    const auto known = _knownCosts.find(kind);
    if (known == _knownCosts.end()) return 0;
    // Steps of doubling: requests that take about as long share a step, and keep their order in it.
    const qint64 heavy = qint64(_limits.heavyRequest.count()) * kSlowerBuild;
    int step = 0;
    for (qint64 ns = known->second.ns; ns >= heavy; ns /= 2) ++step;
    return step;
}

void HttpServer::learnCost(std::size_t kind, qint64 ns) {
    constexpr std::size_t kKinds = 1024;
    KnownCost &known = _knownCosts[kind];
    known.ns = known.used == 0 && known.ns == 0 ? ns : (known.ns + ns) / 2;
    known.used = _arrivals;
    if (_knownCosts.size() <= kKinds) return;
    // The half used least recently goes.
    std::vector<std::uint64_t> uses;
    uses.reserve(_knownCosts.size());
    for (const auto &[each, cost] : _knownCosts) uses.push_back(cost.used);
    std::nth_element(uses.begin(), uses.begin() + std::ptrdiff_t(uses.size() / 2), uses.end());
    const std::uint64_t before = uses[uses.size() / 2];
    std::erase_if(_knownCosts, [before](const auto &each) { return each.second.used < before; });
}

void HttpServer::queueServe() {
    // At the next turn of the event loop, after its connections were read: a timer's turn comes
    // after theirs, so that a request that came meanwhile is among those that may go first.
    if (!_serve->isActive()) _serve->start();
}

void HttpServer::serveNext() {
    for (AcceptedSocket *socket : std::exchange(_fresh, {})) readFrom(socket);
    if (_waiting.empty()) return;
    // What each waiting request is expected to take is looked up now: a kind whose first request was
    // answered since the others came is known for them too.
    auto first = _waiting.end();
    std::pair<int, std::uint64_t> best;
    for (auto each = _waiting.begin(); each != _waiting.end(); ++each) {
        const Connection &candidate = _connections.at(*each);
        const std::pair order(expectedCostStep(candidate.kind), candidate.arrival);
        if (first == _waiting.end() || order < best) std::tie(first, best) = std::pair(each, order);
    }
    AcceptedSocket *socket = *first;
    _waiting.erase(first);
    Connection &connection = _connections.at(socket);
    HttpRequest request = std::move(*connection.waiting);
    connection.waiting.reset();
    serve(socket, std::move(request), connection.kind);
    if (!_waiting.empty()) queueServe();
}

void HttpServer::keepBudget() {
    bool droppedAny = false;
    while (budgetedBytes() > _limits.byteBudget) {
        AcceptedSocket *accepted = nullptr;
        QTcpSocket *taken = nullptr;
        qsizetype most = _limits.unsentBytes;
        for (const auto &[socket, connection] : _connections) {
            if (socket->unsent() > _limits.unsentBytes && socket->held() > most) std::tie(accepted, most) = std::pair(socket, socket->held());
        }
        for (QTcpSocket *socket : _taken) {
            if (socket->bytesToWrite() > most) std::tie(accepted, taken, most) = std::tuple(nullptr, socket, socket->bytesToWrite());
        }
        if (accepted != nullptr) {
            dropped(accepted);
        } else if (taken != nullptr) {
            // Its service learns of it as of any dropped connection.
            taken->abort();
        } else {
            break;
        }
        droppedAny = true;
    }
    if (droppedAny) giveBackFreedMemory();
}

void HttpServer::sent(AcceptedSocket *socket) {
    const auto found = _connections.find(socket);
    if (found == _connections.end()) return;
    Connection &connection = found->second;
    connection.moved.restart();
    if (connection.heldBack && socket->unsent() <= _limits.unsentBytes) {
        connection.heldBack = false;
        readFrom(socket);
        return;
    }
    watch(connection);
}

void HttpServer::watch(Connection &connection) {
    if (connection.busy || connection.parsing || connection.waiting) {
        connection.deadline->stop();
        return;
    }
    qint64 left = _limits.idleTime.count() - connection.moved.elapsed();
    if (!connection.closing && connection.headStarted.isValid()) {
        left = std::min(left, _limits.headTime.count() - connection.headStarted.elapsed());
    }
    if (!connection.closing && connection.bodyStarted.isValid()) {
        left = std::min(left, bodyTimeMs(connection) - connection.bodyStarted.elapsed());
    }
    connection.deadline->start(int(std::clamp<qint64>(left, 0, INT_MAX)));
}

void HttpServer::overdue(AcceptedSocket *socket) {
    const auto found = _connections.find(socket);
    if (found == _connections.end()) return;
    Connection &connection = found->second;
    if (connection.busy || connection.parsing || connection.waiting) return;
    const bool headLate = !connection.closing && connection.headStarted.isValid() &&
                          connection.headStarted.elapsed() >= _limits.headTime.count();
    const bool bodyLate = !connection.closing && connection.bodyStarted.isValid() &&
                          connection.bodyStarted.elapsed() >= bodyTimeMs(connection);
    const bool late = headLate || bodyLate;
    if (!late && connection.moved.elapsed() < _limits.idleTime.count()) {
        watch(connection);
        return;
    }
    // A client that takes no answer, or does not close after its last one, is let go.
    if (connection.closing || socket->unsent() > 0) {
        dropped(socket);
        return;
    }
    // A request that did not arrive in time is answered so; an idle connection just closes.
    if (late || !connection.reader.buffered().isEmpty()) {
        refuseConnection(connection, 408, "Request Timeout");
        return;
    }
    close(connection);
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

void HttpServer::finish(AcceptedSocket *socket, std::size_t entry, const HttpResponse &response, const QDateTime &date) {
    LoggedRequest &logged = entryAt(entry);
    logged.state = LoggedRequest::State::Answered;
    logged.status = response.status;
    const auto found = _connections.find(socket);
    if (found != _connections.end()) {
        Connection &connection = found->second;
        std::erase(connection.open, entry);
        // Nothing is written for a client that is gone.
        if (!socket->isClosed()) {
            socket->write(serialise(response, date.isValid() ? date : now()));
            connection.moved.restart();
        }
    }
    if (_observer) _observer(logged);
    if (found != _connections.end() &&
        logged.request.header("Connection").compare("close", Qt::CaseInsensitive) == 0) {
        close(found->second);
    }
    forgetAnswered();
    // Last: the connection just answered may be the one dropped.
    if (_connections.count(socket) != 0 && socket->unsent() > _limits.unsentBytes) keepBudget();
}

void HttpServer::dispatch(AcceptedSocket *socket, HttpRequest request, std::optional<HttpResponse> instead) {
    const std::size_t entry = _logBase + _log.size();
    _log.push_back({request, LoggedRequest::State::Pending, 0});
    Connection &connection = _connections[socket];
    connection.open.push_back(entry);
    if (instead) {
        finish(socket, entry, *instead);
        return;
    }
    const std::optional<Fault> fault = faultFor(request);
    if (!fault) {
        finish(socket, entry, answer(request));
        return;
    }
    switch (fault->kind) {
    case Fault::Kind::Respond:
        finish(socket, entry, fault->response);
        return;
    case Fault::Kind::Redate:
        finish(socket, entry, answer(request), fault->date);
        return;
    case Fault::Kind::Lose:
        static_cast<void>(answer(request));
        [[fallthrough]];
    case Fault::Kind::Close:
        entryAt(entry).state = LoggedRequest::State::Closed;
        std::erase(connection.open, entry);
        // Nothing after it on this connection is read.
        close(connection);
        return;
    case Fault::Kind::Hang:
        entryAt(entry).state = LoggedRequest::State::Hung;
        connection.busy = true;
        watch(connection);
        return;
    case Fault::Kind::Delay:
        connection.busy = true;
        watch(connection);
        QTimer::singleShot(fault->delayMs, this, [this, socket, guard = QPointer<AcceptedSocket>(socket), entry, request] {
            const HttpResponse response = answer(request);
            if (!guard || _connections.count(socket) == 0) return;
            finish(socket, entry, response);
            const auto found = _connections.find(socket);
            if (found == _connections.end()) return;
            found->second.busy = false;
            watch(found->second);
            readFrom(socket);
        });
        return;
    }
}

} // namespace tesmaro::test
