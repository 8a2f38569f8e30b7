#pragma once

#include "engine/format_error.h"
#include "server/local/http_request.h"
#include "server/local/http_request_reader.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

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
    enum class Kind { Delay, Hang, Close, Respond, Lose };
    Kind kind = Kind::Respond;
    int delayMs = 0;
    HttpResponse response;
    // How many matching requests it hits; -1 for all of them.
    int times = -1;
    // How many matching requests pass untouched before it hits.
    int skip = 0;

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
// connection closed, while every other connection is served on; a connection whose request is
// still being answered is not read on (its bytes wait in the socket, whose buffer is bounded).
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Takes over a new connection whose first request is for the prefix, with that request read
    // (a websocket's handshake) and the bytes that came after it; the server forgets the socket.
    using Takeover = std::function<void(QTcpSocket *, const HttpRequest &, const QByteArray &rest)>;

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

    // The requests since the last clearLog, oldest first.
    [[nodiscard]] std::vector<LoggedRequest> log() const;
    void clearLog() { _logStart = _logBase + _log.size(); }
    // A server that runs for long keeps no log of answered requests (the log is then empty).
    void setKeepLog(bool keep) { _keepLog = keep; }
    // Called with every request when it has been answered.
    void setObserver(std::function<void(const LoggedRequest &)> observer) { _observer = std::move(observer); }

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        HttpRequestReader reader;
        bool busy = false;
        bool first = true;             // no request read yet: a takeover may have it
        bool refused = false;          // answered with a refusal and closing
        std::vector<std::size_t> open; // log entries still waiting for their answer
    };
    struct FaultRule {
        QByteArray method;
        QByteArray prefix;
        Fault fault;
    };

    void accept();
    void readFrom(QTcpSocket *socket);
    [[nodiscard]] bool handedOver(QTcpSocket *socket, const HttpRequest &request);
    // Answers what the reader refused and closes the connection.
    void refuseConnection(QTcpSocket *socket, const HttpRequestReader::Refusal &refusal);
    void dropped(QTcpSocket *socket);
    void dispatch(QTcpSocket *socket, HttpRequest request);
    [[nodiscard]] std::optional<Fault> faultFor(const HttpRequest &request);
    [[nodiscard]] HttpResponse answer(const HttpRequest &request) const;
    void finish(QTcpSocket *socket, std::size_t entry, const HttpResponse &response);

    QTcpServer *_listener = nullptr;
    quint16 _port = 0;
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
    std::map<QTcpSocket *, Connection> _connections;
};

} // namespace tesmaro::test
