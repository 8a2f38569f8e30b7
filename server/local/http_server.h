#pragma once

#include "core/clock.h"
#include "engine/format_error.h"
#include "server/local/accepted_socket.h"
#include "server/local/body_parser.h"
#include "server/local/http_request.h"
#include "server/local/http_request_reader.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace tesmaro::test {

struct HttpResponse {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;

    [[nodiscard]] static HttpResponse json(int status, const Json &body);
    [[nodiscard]] static HttpResponse empty(int status);
};

// What a route does instead of answering normally.
struct Fault {
    enum class Kind { Delay, Hang, Close, Respond, Lose, Redate };
    Kind kind = Kind::Respond;
    int delayMs = 0;
    HttpResponse response;
    // How many matching requests it hits; -1 for all of them.
    int times = -1;
    // How many matching requests pass untouched before it hits.
    int skip = 0;
    // The Date a redated answer carries.
    QDateTime date;

    // Answers normally after the delay (the request takes effect then, even when the client left).
    [[nodiscard]] static Fault delay(int ms, int times = -1);
    // Never answers and keeps the connection open.
    [[nodiscard]] static Fault hang(int times = -1);
    // Closes the connection without answering.
    [[nodiscard]] static Fault close(int times = -1);
    // Answers with this status and JSON body instead of handling the request.
    [[nodiscard]] static Fault respond(int status, const Json &body, int times = -1);
    // Handles the request (it takes effect) and closes the connection without answering: the
    // answer is lost on its way back.
    [[nodiscard]] static Fault lose(int times = -1);
    // Answers normally, dated `date` instead of the backend's clock: a proxy or a captive portal
    // on the way that writes a Date of its own.
    [[nodiscard]] static Fault redate(const QDateTime &date, int times = -1);
    // The same fault, hitting only after `passing` matching requests went through normally.
    [[nodiscard]] Fault after(int passing) const;
};

struct LoggedRequest {
    enum class State { Pending, Answered, Hung, Closed, Abandoned };
    HttpRequest request;
    State state = State::Pending;
    int status = 0;
};

// A small HTTP/1.1 server on 127.0.0.1 with keep-alive connections, routes by path prefix
// (the longest prefix wins), faults per route, a log of every request, and connections that a
// route may take over (for a websocket upgrade). Each connection's bytes are read within the
// limits of HttpRequestReader: what it refuses is answered with the refusal's status and the
// connection closed, while every other connection is served on. A connection holds bounded
// memory and time (Limits): it is not read on while its request is being answered or while more
// than `unsentBytes` of its answers wait for the client to take them; a head that does not
// arrive whole in `headTime` is answered 408 and closed, and so is a body that does not keep
// arriving at `bodyRate` bytes a second on average after `bodyTime` of grace; a connection on
// which nothing moves for `idleTime` is closed; and beyond `connections` open at once a new one
// is answered 503 and closed. Connections taken over have places of their own (`sockets`): an
// upgrade past them is answered 503 and closed, so that they never take a request's place. The
// connections share one budget of bytes (`byteBudget`) for the bodies they read, the JSON parsed
// from them and the answers and messages they have not sent (websockets taken over among them,
// with what they read and hold, `countHeld`): a body larger than kSmallBody that would take them
// past it is answered 503 and its connection closed before it is read, a body whose JSON would
// take them past it is answered 503 (413 when it would not fit even alone) instead of being
// handled, and while answers not taken keep them past it, the connection that holds the most, of
// those with more than `unsentBytes` unsent, is dropped. Requests take turns: a light request is
// answered as it comes while no other waits; otherwise one is answered in each turn of the event
// loop, the first come among those expected to take least (the thread's time requests of its
// method and target took lately, in steps of doubling from `heavyRequest`; one not seen lately is
// expected to be light), and a connection's next request is read only once its last one had its
// turn. So a light request waits for at most the request being answered, however many clients
// loop heavy ones, pipeline them or come in a burst of them, requests alike keep the order they
// came in, and heavy ones take turns among themselves; a large body is parsed as JSON off the
// event loop's thread (BodyParser) before its request waits for its turn. A client that ends its
// side after its requests still gets their answers; nothing is written to a connection that
// broke.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Takes over a new connection whose first request is for the prefix, with that request read
    // (a websocket's handshake) and the bytes that came after it; the server forgets the socket
    // (it still counts as open until it is deleted).
    using Takeover = std::function<void(QTcpSocket *, const HttpRequest &, const QByteArray &rest)>;

    static constexpr std::chrono::milliseconds kHeadTime{20'000};
    static constexpr std::chrono::milliseconds kIdleTime{60'000};
    // With the sockets, at most half of the process's files (the rest is for its data, Qt and
    // refusals).
    static constexpr int kMaxConnections = 512;
    // Websockets taken over (a realtime client holds one per program).
    static constexpr int kMaxSockets = 256;
    // Far above what the program's own requests take (a page of a list takes a millisecond or
    // two), far below what a select of a thousand columns or a list of ten megabytes takes.
    static constexpr std::chrono::milliseconds kHeavyRequest{10};
    static constexpr qsizetype kMaxUnsentBytes = 1024 * 1024;
    // The slowest a body may arrive on average: a client on this computer sends far faster.
    static constexpr qsizetype kBodyBytesPerSecond = 1024 * 1024;
    // Four bodies of the largest size at once, with room beside them for heads and answers.
    static constexpr qsizetype kByteBudget = 160 * 1024 * 1024;
    // A body up to this size is read whatever the budget holds: the budget decides over large ones.
    static constexpr qsizetype kSmallBody = 64 * 1024;
    // A body from this size up is parsed off the event loop's thread.
    static constexpr qsizetype kParsedAside = 64 * 1024;
    // The most bytes one turn reads from one connection.
    static constexpr qsizetype kReadPerTurn = 1024 * 1024;

    struct Limits {
        // A request's head arrives whole within this time of its first byte.
        std::chrono::milliseconds headTime = kHeadTime;
        // A body is late once more than this time has passed since the end of its head, plus a
        // second for each `bodyRate` bytes of it that arrived.
        std::chrono::milliseconds bodyTime = kHeadTime;
        qsizetype bodyRate = kBodyBytesPerSecond;
        // A connection on which no byte arrives or leaves for this long is closed.
        std::chrono::milliseconds idleTime = kIdleTime;
        // Connections open at once, not counting the websockets taken over.
        int connections = kMaxConnections;
        // Websockets taken over, open at once.
        int sockets = kMaxSockets;
        // The thread's time from which a kind of request counts as heavy: lighter ones go first.
        std::chrono::nanoseconds heavyRequest = kHeavyRequest;
        // Bytes of answers waiting for the client past which its next request is not read.
        qsizetype unsentBytes = kMaxUnsentBytes;
        // Bytes of bodies (read, or announced and still arriving) and of unsent answers, over all
        // connections.
        qsizetype byteBudget = kByteBudget;
    };

    HttpServer();
    ~HttpServer() override;

    // Listens on that port of 127.0.0.1; 0 picks a free one.
    [[nodiscard]] bool listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const { return _port; }
    // Stops listening and drops every open connection: new connections are refused.
    void refuse();
    // Listens again on the same port.
    [[nodiscard]] bool resume();

    void route(const QByteArray &prefix, Handler handler);
    void takeOver(const QByteArray &prefix, Takeover takeover);
    // A fault for requests whose path starts with the prefix; an empty method means any method.
    void addFault(const QByteArray &method, const QByteArray &pathPrefix, Fault fault);
    void clearFaults();

    // The clock the answers' Date header reads (the system's when none is set); the caller keeps
    // it alive.
    void setClock(const Clock *clock) { _clock = clock; }

    // Tests set small limits; the number of connections is also kept below the process's files.
    void setLimits(const Limits &limits) { _limits = limits; }
    [[nodiscard]] const Limits &limits() const { return _limits; }
    // Open connections, websockets taken over among them.
    [[nodiscard]] int openConnections() const { return int(_connections.size() + _taken.size()); }
    // What a websocket taken over holds besides its unsent bytes (what it read and keeps), for
    // the budget; until it is deleted.
    void countHeld(QTcpSocket *socket, std::function<qsizetype()> held);
    // Whether the budget holds all that is counted now: a websocket takes a large message only
    // then, once its length is counted.
    [[nodiscard]] bool withinBudget() const { return budgetedBytes() <= _limits.byteBudget; }
    // The bytes the connections hold: read and not yet answered, answered and not yet sent.
    [[nodiscard]] qsizetype heldBytes() const;
    // What the budget counts: those (the answer being sent counted whole, as it is held), the
    // bytes of bodies announced and still arriving, the JSON parsed from bodies (and being parsed)
    // and not yet handled, and what the websockets taken over have not sent or hold.
    [[nodiscard]] qsizetype budgetedBytes() const;
    // While the budget is exceeded, drops the connection holding the most bytes of answers among
    // those with more than `unsentBytes` unsent. Called after every answer, and by a websocket's
    // service after it sent.
    void keepBudget();

    // The requests since the last clearLog, oldest first.
    [[nodiscard]] std::vector<LoggedRequest> log() const;
    void clearLog() { _logStart = _logBase + _log.size(); }
    // A server that runs for long keeps no log of answered requests (the log is then empty).
    void setKeepLog(bool keep) { _keepLog = keep; }
    // Called with every request when it has been answered.
    void setObserver(std::function<void(const LoggedRequest &)> observer) { _observer = std::move(observer); }

private:
    struct Connection {
        AcceptedSocket *socket = nullptr;
        HttpRequestReader reader;
        QTimer *deadline = nullptr;
        // Since the first byte of a head still being read; invalid between requests.
        QElapsedTimer headStarted;
        // Since the end of the head of a body still arriving; invalid otherwise.
        QElapsedTimer bodyStarted;
        // Since a byte last arrived or left.
        QElapsedTimer moved;
        bool busy = false;             // its request is being answered later (a fault)
        bool first = true;             // no request read yet: a takeover may have it
        bool closing = false;          // answered its last and closing
        bool heldBack = false;         // not read while its answers wait unsent
        bool parsing = false;          // its request's body is being parsed aside
        qsizetype parsingBytes = 0;    // the bytes of that body
        std::vector<std::size_t> open; // log entries still waiting for their answer
        // A request read and waiting for its turn: its kind (a hash of its method and target) and
        // its place in the order requests came.
        std::optional<HttpRequest> waiting;
        std::size_t kind = 0;
        std::uint64_t arrival = 0;
    };
    struct FaultRule {
        QByteArray method;
        QByteArray prefix;
        Fault fault;
    };

    void accept(qintptr descriptor);
    void readFrom(AcceptedSocket *socket);
    // Starts the clock of a body whose head was just read, or refuses it when the budget has no
    // room for it; answers whether it is read.
    [[nodiscard]] bool admitBody(Connection &connection);
    // How long the body being read may have taken so far, by what of it arrived.
    [[nodiscard]] qint64 bodyTimeMs(const Connection &connection) const;
    // Hands the request on, its body parsed aside first when it is large.
    void take(AcceptedSocket *socket, HttpRequest request);
    // Puts the request in line for its turn.
    void wait(AcceptedSocket *socket, HttpRequest request);
    void queueServe();
    // Answers the request whose turn comes first.
    void serveNext();
    // Answers the request, learns what it took, and reads its connection on.
    void serve(AcceptedSocket *socket, HttpRequest request, std::size_t kind);
    [[nodiscard]] bool handedOver(AcceptedSocket *socket, const HttpRequest &request);
    // Answers what the reader refused and closes the connection.
    void refuseConnection(Connection &connection, int status, const QByteArray &reason);
    void sent(AcceptedSocket *socket);
    // Sets the connection's deadline from what it waits for; acts on it when it passed.
    void watch(Connection &connection);
    void overdue(AcceptedSocket *socket);
    // Answers what is unsent and closes once the client ends too.
    void close(Connection &connection);
    void dropped(AcceptedSocket *socket);
    [[nodiscard]] int connectionCap() const;
    [[nodiscard]] int socketCap() const;
    [[nodiscard]] QDateTime now() const { return _clock != nullptr ? _clock->now() : QDateTime::currentDateTimeUtc(); }
    // Answers the request through its route, or with `instead` when given.
    void dispatch(AcceptedSocket *socket, HttpRequest request, std::optional<HttpResponse> instead = std::nullopt);
    [[nodiscard]] std::optional<Fault> faultFor(const HttpRequest &request);
    [[nodiscard]] HttpResponse answer(const HttpRequest &request) const;
    // Sends the answer, dated `date` or by the clock.
    void finish(AcceptedSocket *socket, std::size_t entry, const HttpResponse &response, const QDateTime &date = {});

    QTcpServer *_listener = nullptr;
    std::unique_ptr<BodyParser> _parser;
    quint16 _port = 0;
    Limits _limits;
    const Clock *_clock = nullptr;
    // The websockets taken over, until they are deleted, with what they hold besides their
    // unsent bytes when their service counts it.
    std::set<QTcpSocket *> _taken;
    std::map<QTcpSocket *, std::function<qsizetype()>> _takenHeld;
    // The connections whose request waits for its turn, in the order they came; the server's
    // time (the start tag of the request answered last) and a count of the requests that waited.
    std::vector<AcceptedSocket *> _waiting;
    // Connections accepted since the last turn, read before it is chosen.
    std::vector<AcceptedSocket *> _fresh;
    std::uint64_t _arrivals = 0;
    // What requests took lately, by a hash of their method and target (the ones used least
    // recently forgotten past a bound), and the step of doubling a time falls in.
    struct KnownCost {
        qint64 ns = 0;
        std::uint64_t used = 0;
    };
    std::unordered_map<std::size_t, KnownCost> _knownCosts;
    [[nodiscard]] static std::size_t kindOf(const HttpRequest &request);
    // The step of doubling from `heavyRequest` that what requests of the kind took lately falls
    // in; 0 for a light kind and one not seen lately.
    [[nodiscard]] int expectedCostStep(std::size_t kind) const;
    void learnCost(std::size_t kind, qint64 ns);
    // Answers the next request at the next turn of the event loop.
    QTimer *_serve = nullptr;
    // A request is being answered (its connection's next one waits for a turn of its own).
    bool _serving = false;
    std::map<QByteArray, Handler> _routes;
    std::map<QByteArray, Takeover> _takeovers;
    std::vector<FaultRule> _faults;
    [[nodiscard]] LoggedRequest &entryAt(std::size_t entry) { return _log[entry - _logBase]; }
    void forgetAnswered();

    // Entries are numbered from the first request; without a kept log, answered ones at the
    // front are dropped and _logBase counts them.
    std::deque<LoggedRequest> _log;
    std::size_t _logBase = 0;
    std::size_t _logStart = 0;
    bool _keepLog = true;
    std::function<void(const LoggedRequest &)> _observer;
    std::map<AcceptedSocket *, Connection> _connections;
};

} // namespace tesmaro::test
