// The local backend against hostile clients: one case per client in the table at the end. Each
// case starts the program tesmaro-local-backend (built beside this benchmark) as a child process
// on a data file of its own, so that the memory measured is the backend's alone, and lets one
// hostile client do what its case says. All along, a well-behaved client reads one small page
// every 50 ms on a new connection of its own and times each answer.
//
// Counters of every case: the well-behaved client's median and worst answer (ms), how many of
// its reads were refused or failed and over how many seconds (unserved_s); the backend's peak
// resident memory during the case and its memory two seconds after (MB); whether the backend
// survived the case and serves a read after it (1 or 0); and what the case measures of its own.
// The figures are reported, never asserted: the guarantees are tested in ctest.
#ifdef TESMARO_BENCH_BACKEND
#include "server/local/local_backend.h"
#include "server/local/sign_in_service.h"
#include "server/local/table_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so the backend process starts with this program's environment.
extern char **environ;

namespace tesmaro::hostile_bench {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The publishable key. Requests made without a signed-in user send it as the bearer token as well
// as in the apikey header.
constexpr const char *kKey = test::BackendServer::kKey;
constexpr const char *kPassword = "dritare-2026";
// Company 1: its owner, the well-behaved client, and 100 customers with notes of 10 000 letters.
constexpr const char *kOwner = "owner@example.com";
constexpr const char *kCompany = "00000000-0000-4000-8000-000000000001";
// Belongs to company 1 and its first customer; manyProcedureCalls saves its position into this
// quote.
constexpr const char *kQuote = "00000000-0000-4000-8000-000000000003";
// Company 2: 1 000 such customers, whose list is an answer of 10 MB.
constexpr const char *kBigOwner = "big@example.com";
constexpr const char *kBigCompany = "00000000-0000-4000-8000-000000000002";
constexpr std::size_t kMiB = 1024 * 1024;

// Milliseconds on the steady clock, so a change of the system time during a case cannot bend the
// figures.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Makes a fixed id from two numbers, written in hexadecimal: uuid(9, 20) ends in
// 0009-000000000014. The kind keeps ranges apart: 1 and 2 are the base customers, 3 the saved
// position, 9 the timed inserts. The 36 characters and the closing zero fit the buffer.
std::string uuid(int kind, int number) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-%04x-%012x", kind, number);
    return text;
}

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is taken, so 1, 2, 3, 4 give 3. No values give 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// --- the wire ---

// A client's TCP connection to the backend, read and written with time limits.
class Connection {
public:
    // A small receive buffer makes a client that takes its answers slowly.
    explicit Connection(int port, int receiveBuffer = 0) {
        // A failure here or in connect leaves the descriptor at -1, so open() is false and later
        // calls do nothing. Callers see a refused connection just like a closed one. SOCK_CLOEXEC
        // keeps the socket out of child processes.
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_fd < 0) return;
        // Has to come before connect, because TCP settles the window scaling while connecting.
        if (receiveBuffer > 0) ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~Connection() {
        if (_fd >= 0) ::close(_fd);
    }
    // A copy would close the same descriptor twice, so lists of connections hold them by
    // unique_ptr.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connected, and not closed by the backend as far as this end has seen.
    [[nodiscard]] bool open() const { return _fd >= 0 && !_ended; }
    // Can be changed by the caller, which takes parsed answers or messages off the front; whatever
    // remains is the start of the next one.
    [[nodiscard]] std::string &received() { return _in; }

    // Sends the bytes while taking what arrives, until all are sent and `done` holds, the backend
    // closes, or the time passes; answers whether `done` held.
    bool exchange(std::string_view out, const std::function<bool(std::string &)> &done, milliseconds limit, bool take = true) {
        // Everything runs in this one loop of poll, receive and send. Reading while sending
        // matters for large uploads: if neither end read, both could stand still with full
        // buffers.
        const Clock::time_point deadline = Clock::now() + limit;
        std::size_t sent = 0;
        // When the time has passed, last still allows one round with a poll of 0 ms. That is why a
        // limit of zero takes what has already arrived, which wait(0) depends on.
        for (bool last = false; open() && !last;) {
            // What arrived is looked at as it arrives, also while the bytes are being sent.
            if (done(_in) && sent == out.size()) return true;
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            last = left <= 0;
            // POLLOUT is asked for only while bytes remain; a connected socket is nearly always
            // writable, and the loop would spin otherwise. Without take, POLLIN is left out, so
            // unread data does not wake the poll.
            pollfd watched{_fd, short((take ? POLLIN : 0) | (sent < out.size() ? POLLOUT : 0)), 0};
            // Sleeps for 100 ms at most, then goes round again to look at the deadline. Nothing
            // ready, or an interrupted poll, simply starts the next round.
            if (::poll(&watched, 1, int(std::clamp<long long>(left, 0, 100))) <= 0) continue;
            if (take && (watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0) takeArrived();
            // open() is asked again because receiving a moment ago may have found the connection
            // closed.
            if ((watched.revents & POLLOUT) != 0 && open()) {
                // MSG_NOSIGNAL turns a write to a closed connection into an error; the default
                // signal would end the whole benchmark. A partial write moves sent on, and the
                // rest follows in a later round.
                const ssize_t wrote = ::send(_fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (wrote > 0) sent += std::size_t(wrote);
                if (wrote < 0 && errno != EAGAIN && errno != EINTR) _ended = true;
            }
        }
        // Looks once more, because the last round may have brought the missing bytes, and the
        // backend may answer and then close at once.
        return done(_in) && sent == out.size();
    }
    // Sends the bytes; with `take` false, what arrives meanwhile is left unread.
    bool send(std::string_view bytes, milliseconds limit = seconds(60), bool take = true) {
        // The condition always holds, so this returns true once the last byte is handed to the
        // socket, and false when the connection ends or the time runs out first.
        return exchange(bytes, [](std::string &) { return true; }, limit, take);
    }
    // Whether the backend closed the connection, seen without taking what it sent.
    [[nodiscard]] bool closedUnread() {
        if (!open()) return true;
        char first = 0;
        // Peeking leaves the byte in the socket, so a client that is meant not to read stays that
        // way. Zero bytes mean an orderly close; an error other than nothing there yet or an
        // interruption means the connection is gone.
        const ssize_t got = ::recv(_fd, &first, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) _ended = true;
        return !open();
    }
    // Takes what arrives for that long; answers whether the connection is still open.
    bool wait(milliseconds time) {
        // The condition never holds, so exchange uses the full time, unless the connection ends.
        // With 0 ms it is a single look, which the holding loops use to keep many sockets up to
        // date in turn.
        exchange({}, [](std::string &) { return false; }, time);
        return open();
    }

private:
    void takeArrived() {
        char piece[64 * 1024];
        // Reads until the socket is empty, so that one poll is enough for any amount waiting. An
        // empty socket ends the reading; a close or a real error also marks the connection as
        // ended.
        for (;;) {
            const ssize_t got = ::recv(_fd, piece, sizeof piece, MSG_DONTWAIT);
            if (got > 0) {
                _in.append(piece, std::size_t(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) _ended = true;
            return;
        }
    }

    int _fd = -1;
    // Set once the backend's close or an error is seen, and never reset. The descriptor stays open
    // until the destructor, and what was received before can still be read.
    bool _ended = false;
    std::string _in;
};

std::string httpRequest(const std::string &method, const std::string &target, const std::string &token,
                        const std::string &body = {}) {
    std::string out = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + kKey +
                      "\r\nAuthorization: Bearer " + token + "\r\n";
    // POST and PATCH state their length even for an empty body, so the server knows where the
    // request ends and a following one on the same connection begins.
    if (!body.empty() || method == "POST" || method == "PATCH") {
        out += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return out + "\r\n" + body;
}

struct Answer {
    int status = 0;
    std::string body;
};

// The whole answer at `at` of the bytes, if they hold one; `at` moves past it.
std::optional<Answer> answerAt(const std::string &bytes, std::size_t &at) {
    const std::size_t headEnd = bytes.find("\r\n\r\n", at);
    // Both early returns leave `at` where it was, so the caller can try again from the same place
    // once more bytes have come.
    if (headEnd == std::string::npos) return std::nullopt;
    std::size_t length = 0;
    const std::size_t field = bytes.find("Content-Length: ", at);
    // The header's name, colon and space are 16 characters. A match behind the end of the head
    // belongs to a body or to a later answer and is ignored, which leaves the length at 0.
    if (field != std::string::npos && field < headEnd) length = std::stoul(bytes.substr(field + 16, 20));
    if (bytes.size() < headEnd + 4 + length) return std::nullopt;
    // The status starts at the tenth character, after "HTTP/1.1 ", and atoi stops at the space
    // behind it.
    Answer answer{std::atoi(bytes.c_str() + at + 9), bytes.substr(headEnd + 4, length)};
    at = headEnd + 4 + length;
    return answer;
}

// Takes one whole answer off the front of the bytes, if they hold one.
std::optional<Answer> takeAnswer(std::string &bytes) {
    std::size_t at = 0;
    std::optional<Answer> answer = answerAt(bytes, at);
    // Without a whole answer `at` is still 0, so nothing is erased and the partial bytes wait for
    // the rest.
    bytes.erase(0, at);
    return answer;
}

// Takes every whole answer off the front of the bytes; answers how many there were.
int takeAnswers(std::string &bytes) {
    int count = 0;
    // Moves over the answers first and erases once. Erasing after each would shift the remaining
    // bytes every time, which adds up over the many answers of a pipelined flood.
    std::size_t at = 0;
    while (answerAt(bytes, at)) ++count;
    bytes.erase(0, at);
    return count;
}

// Sends one request on the connection and waits for its answer.
std::optional<Answer> ask(Connection &connection, const std::string &request, milliseconds limit = seconds(120)) {
    std::optional<Answer> answer;
    // The condition itself takes the answer out of the buffer and keeps it. An empty result means
    // that the connection failed, was closed or ran out of time. The connection can be used for
    // the next request.
    connection.exchange(request, [&](std::string &in) { return (answer = takeAnswer(in)).has_value(); }, limit);
    return answer;
}

// The same on a new connection, which is closed on return, so the time includes connecting.
std::optional<Answer> ask(int port, const std::string &request, milliseconds limit = seconds(120)) {
    Connection connection(port);
    return ask(connection, request, limit);
}

std::string signIn(int port, const char *email) {
    const Json body{{"email", email}, {"password", kPassword}};
    const std::optional<Answer> answer = ask(port, httpRequest("POST", "/auth/v1/token?grant_type=password", kKey, body.dump()));
    // An empty token stands for any failure, from no connection to a refused password; runCase
    // reads it as a backend that did not start.
    if (!answer || answer->status != 200) return {};
    return Json::parse(answer->body).value("access_token", std::string());
}

// The realtime socket's handshake, with the publishable key.
bool upgrade(Connection &connection) {
    const std::string request = std::string("GET /realtime/v1/websocket?apikey=") + kKey +
                                "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    const bool answered = connection.exchange(request, [](std::string &in) { return in.find("\r\n\r\n") != std::string::npos; },
                                              seconds(10));
    // Characters 9 to 11 hold the status, and 101 means the connection is now a websocket.
    if (!answered || connection.received().compare(9, 3, "101") != 0) return false;
    // Drops the answer's head but keeps what follows it, because the first frames may have come in
    // the same read, and takeMessages expects the buffer to start with a frame.
    connection.received().erase(0, connection.received().find("\r\n\r\n") + 4);
    return true;
}

// A text frame as a client sends it (masked).
std::string textFrame(std::string_view payload) {
    // 0x81 marks a text message that is complete in this one frame.
    std::string out(1, char(0x81));
    const std::size_t size = payload.size();
    // The length takes one of three forms, with the top bit set to announce the mask. A size of 5
    // is written as 85; 300 as fe 01 2c; above 65 535 come ff and eight bytes, highest first.
    if (size < 126) {
        out += static_cast<char>(0x80 | size);
    } else if (size <= 0xffff) {
        out += char(0x80 | 126);
        out += static_cast<char>(size >> 8);
        out += static_cast<char>(size & 0xff);
    } else {
        out += char(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out += char((std::uint64_t(size) >> shift) & 0xff);
    }
    const char mask[4] = {0x37, char(0xfa), 0x21, 0x3d};
    // The websocket protocol requires frames from a client to be masked. The server reads the mask
    // from the frame, so a fixed one will do.
    out.append(mask, 4);
    for (std::size_t i = 0; i < size; ++i) out += char(payload[i] ^ mask[i % 4]);
    return out;
}

// Takes the whole frames the server sent off the front of the bytes, as their payloads.
std::vector<std::string> takeMessages(std::string &bytes) {
    std::vector<std::string> messages;
    std::size_t at = 0;
    for (;;) {
        if (bytes.size() - at < 2) break;
        // Server frames carry no mask, so the payload starts right after the length. The frame's
        // kind is not looked at, so control frames come back too, and callers search the text for
        // what they want.
        std::size_t length = std::uint8_t(bytes[at + 1]) & 0x7f;
        std::size_t head = 2;
        if (length == 126) {
            // This break and the others leave an incomplete frame in the bytes; `at` moves only
            // past whole ones, so the next call starts again at the same frame.
            if (bytes.size() - at < 4) break;
            length = (std::size_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint8_t(bytes[at + 3]);
            head = 4;
        } else if (length == 127) {
            if (bytes.size() - at < 10) break;
            length = 0;
            for (int i = 2; i < 10; ++i) length = (length << 8) | std::uint8_t(bytes[at + std::size_t(i)]);
            head = 10;
        }
        if (bytes.size() - at < head + length) break;
        messages.push_back(bytes.substr(at + head, length));
        at += head + length;
    }
    bytes.erase(0, at);
    return messages;
}

// JSON nested that deep in arrays.
std::string nested(int depth) {
    // A depth of 3 gives [[[]]].
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

// JSON nested that deep in objects.
std::string nestedObjects(int depth) {
    std::string out;
    // A depth of 2 gives {"d":{"d":1}}.
    for (int i = 0; i < depth; ++i) out += R"({"d":)";
    return out + "1" + std::string(std::size_t(depth), '}');
}

// --- the backend as a program ---

// The data every case starts from, made once: the two owners, their companies, customers and a
// quote, written by the local backend itself to its SQLite file.
QString baseData() {
    // Both statics last until the program ends, so the file is made on the first call and can be
    // copied by every later case. The folder is declared first because the file is written into
    // it.
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = folder.filePath(QStringLiteral("base.sqlite"));
        test::LocalBackend::Options options;
        options.dataFile = path;
        // Lives inside the lambda, so this backend is gone before the path is returned and before
        // anyone copies the file.
        test::LocalBackend backend(options);
        test::RestTables &tables = backend.backend().tables();
        test::SignInService &auth = backend.backend().auth();
        const std::string notes(10000, 'a');
        // The user comes first because the membership needs the new user's id, and the company
        // before the rows that refer to it. The lists hold 100 and 1 000 notes of 10 000 letters,
        // about 1 MB and 10 MB.
        for (const auto &[email, company, customers] : {std::tuple{kOwner, kCompany, 100}, std::tuple{kBigOwner, kBigCompany, 1000}}) {
            const QString user = auth.addUser(QString::fromLatin1(email), QString::fromLatin1(kPassword));
            tables.insert(QStringLiteral("companies"), Json{{"id", company}, {"name", "Dritare Sh.p.k."}});
            tables.insert(QStringLiteral("memberships"),
                          Json{{"company_id", company}, {"user_id", user.toStdString()}, {"role", "owner"}, {"is_active", true}});
            Json rows = Json::array();
            for (int i = 0; i < customers; ++i) {
                rows.push_back({{"id", uuid(company == kCompany ? 1 : 2, i)}, {"company_id", company}, {"name", "Ana " + std::to_string(i)}, {"notes", notes}});
            }
            tables.insert(QStringLiteral("customers"), rows);
        }
        tables.insert(QStringLiteral("quotes"), Json{{"id", kQuote}, {"company_id", kCompany}, {"customer_id", uuid(1, 0)}});
        return path;
    }();
    return file;
}

// tesmaro-local-backend run as a child process on a copy of the base data.
class Backend {
public:
    Backend() {
        const QString data = dataFile();
        // Each backend works on a copy in its own folder, so rows written by one case are not
        // there for the next, and the base file stays as it was made.
        QFile::copy(baseData(), data);
        const QString urlFile = _folder.filePath(QStringLiteral("url"));
        const std::string program = (QCoreApplication::applicationDirPath() + QStringLiteral("/tesmaro-local-backend")).toStdString();
        const std::string log = _folder.filePath(QStringLiteral("log")).toStdString();
        // argv points into these strings, so they must stay unchanged until posix_spawn has
        // returned. The list has to end with a null pointer.
        std::vector<std::string> args{program, "--data", data.toStdString(), "--url-file", urlFile.toStdString()};
        std::vector<char *> argv;
        for (std::string &arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output goes to the log file, and standard error follows it in the next action.
        // The order matters, since the second duplicates what the first has opened.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        const Clock::time_point start = Clock::now();
        // The backend is ready when its URL file holds a port, the part after the last colon: a
        // text ending in :54321 gives 54321. A missing or unfinished file gives 0 and is tried
        // again after 20 ms. A child that ended, or 60 seconds without a port, leaves 0, which
        // runCase reports.
        while (_pid > 0 && _port == 0 && Clock::now() - start < seconds(60) && alive()) {
            QFile url(urlFile);
            if (url.open(QIODevice::ReadOnly)) _port = QByteArray(url.readAll()).trimmed().split(':').last().toInt();
            if (_port == 0) std::this_thread::sleep_for(milliseconds(20));
        }
    }
    ~Backend() {
        // Nothing to stop when the process never started or has ended already; alive() has reaped
        // it then.
        if (!alive()) return;
        ::kill(_pid, SIGTERM);
        // Leaves the backend up to 10 seconds (200 times 50 ms) to end by itself before it is
        // killed. The waitpid at the end reaps a killed process, so no zombie stays behind.
        for (int i = 0; i < 200 && alive(); ++i) std::this_thread::sleep_for(milliseconds(50));
        if (alive()) ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
    }
    // One object owns the child process; a copy would stop it a second time.
    Backend(const Backend &) = delete;
    Backend &operator=(const Backend &) = delete;

    [[nodiscard]] int port() const { return _port; }
    [[nodiscard]] QString dataFile() const { return _folder.filePath(QStringLiteral("backend.sqlite")); }
    [[nodiscard]] bool alive() {
        if (_pid <= 0 || _ended) return false;
        int status = 0;
        // waitpid with WNOHANG reports an ended child once and reaps it. The result is kept in
        // _ended, because asking again would no longer return the pid and the process would look
        // alive.
        _ended = ::waitpid(_pid, &status, WNOHANG) == _pid;
        return !_ended;
    }
    // The resident memory now, and its peak since the last reset (MB).
    [[nodiscard]] double residentMB() const { return statusMB("VmRSS:"); }
    // VmHWM is the highest resident size the kernel has seen; resetPeak sets it back to the
    // present size.
    [[nodiscard]] double peakMB() const { return statusMB("VmHWM:"); }
    // The sockets the backend holds open: its listener and its connections.
    [[nodiscard]] int openSockets() const {
        const QString folder = QStringLiteral("/proc/%1/fd").arg(_pid);
        int sockets = 0;
        // Each entry in this folder is a link, and a socket's link points to a text such as
        // socket:[4711], not to a file. QDir::System is needed to have such links listed.
        for (const QString &fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            // readlink writes no closing zero, so the text is read by its returned length. An
            // entry that vanished since the listing gives -1 and is skipped.
            const ssize_t length = ::readlink((folder + u'/' + fd).toLocal8Bit().constData(), target, sizeof target - 1);
            if (length > 0 && std::string_view(target, std::size_t(length)).rfind("socket:", 0) == 0) ++sockets;
        }
        return sockets;
    }
    void resetPeak() const {
        // Writing 5 to clear_refs makes Linux reset the peak resident size to the current one.
        std::ofstream clear("/proc/" + std::to_string(_pid) + "/clear_refs");
        clear << "5";
    }

private:
    [[nodiscard]] double statusMB(const std::string &field) const {
        std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            // The kernel gives these values in kB, so 20480 becomes 20 MB. When the process has
            // ended there is no such file or line, and the answer is 0.
            if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
        }
        return 0;
    }

    // Removed with its data file, URL file and log after the destructor's body has run, so the
    // child is stopped before its files go.
    QTemporaryDir _folder;
    pid_t _pid = -1;
    bool _ended = false;
    int _port = 0;
};

// The well-behaved client: every 50 ms a new connection reads one small page, timed.
class SteadyReader {
public:
    SteadyReader(int port, std::string token) : _port(port), _token(std::move(token)), _thread([this] { run(); }) {}
    ~SteadyReader() { stop(); }
    SteadyReader(const SteadyReader &) = delete;
    SteadyReader &operator=(const SteadyReader &) = delete;

    void stop() {
        // May be called twice: runCase stops the reader before its report, and the destructor
        // calls it again. It waits for a read under way, which can last up to the 120 seconds ask
        // allows.
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }
    void report(benchmark::State &state) const {
        const std::lock_guard lock(_mutex);
        state.counters["good_median_ms"] = median(_times);
        state.counters["good_worst_ms"] = _times.empty() ? 0 : *std::max_element(_times.begin(), _times.end());
        state.counters["good_reads"] = double(_times.size());
        state.counters["good_unserved"] = _unserved;
        // The span runs from the start of the first read that was not served to the start of the
        // last one. A single such read therefore gives 0 seconds, while good_unserved shows 1.
        state.counters["unserved_s"] = _unserved == 0 ? 0 : std::chrono::duration<double>(_lastUnserved - _firstUnserved).count();
    }

private:
    void run() {
        const std::string read = httpRequest("GET", "/rest/v1/companies?select=id,name&limit=1", _token);
        // The time of the next read is planned from the last plan, not from the end of the answer,
        // so the pace stays at 50 ms as long as the answers are quicker than that.
        Clock::time_point next = Clock::now();
        while (!_stop) {
            const Clock::time_point start = Clock::now();
            const std::optional<Answer> answer = ask(_port, read);
            const double ms = msSince(start);
            {
                const std::lock_guard lock(_mutex);
                // An answer with another status than 200 counts twice, as a time and as unserved.
                // A read without any answer has no time and counts as unserved alone.
                if (answer) _times.push_back(ms);
                if (!answer || answer->status != 200) {
                    if (_unserved++ == 0) _firstUnserved = start;
                    _lastUnserved = start;
                }
            }
            // After a slow answer the plan is moved up to now, so missed reads are not made up in
            // a burst. With a read at 0 ms answered after 120 ms, the next starts at 120. The wait
            // below goes in steps of 5 ms so that stop is noticed soon.
            next = std::max(next + milliseconds(50), Clock::now());
            while (!_stop && Clock::now() < next) std::this_thread::sleep_for(milliseconds(5));
        }
    }

    int _port;
    std::string _token;
    mutable std::mutex _mutex;
    std::vector<double> _times;
    int _unserved = 0;
    Clock::time_point _firstUnserved;
    Clock::time_point _lastUnserved;
    std::atomic<bool> _stop{false};
    // Stays the last member: members are initialised in the order of declaration, and the thread
    // uses the ones above as soon as it starts.
    std::thread _thread;
};

// What a hostile client works with.
struct Attack {
    int port;
    std::string ownerToken;
    std::string bigOwnerToken;
    benchmark::State &state;

    // Sets a counter of the running benchmark. A name used twice keeps the last value, so in
    // WholeTable, where the cases share one state, a later case replaces an earlier one's counter
    // of the same name.
    void count(const char *name, double value) const { state.counters[name] = value; }
};

// Times `count` inserts of a customer by the owner; answers their median (ms).
double insertMs(const Attack &attack, int count, int from) {
    // The ids run from `from` on, so two calls in a case need ranges that do not overlap. Inserts
    // that were not answered with 201 are left out, and if none succeeded the median is 0.
    std::vector<double> times;
    Connection connection(attack.port);
    for (int i = from; i < from + count; ++i) {
        const Json row{{"id", uuid(9, i)}, {"company_id", kCompany}, {"name", "Insert " + std::to_string(i)}};
        const Clock::time_point start = Clock::now();
        const std::optional<Answer> answer = ask(connection, httpRequest("POST", "/rest/v1/customers", attack.ownerToken, row.dump()));
        if (answer && answer->status == 201) times.push_back(msSince(start));
    }
    return median(times);
}

// Connections that each send the same bytes and are then held open for `hold`, reading what
// arrives or not; answers how many the backend refused or closed meanwhile.
int holdMany(const Attack &attack, Backend &backend, int count, const std::string &bytes, bool reads, milliseconds hold) {
    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < count; ++i) {
        // A client that does not read gets a receive buffer of 4096 bytes, so little of the answer
        // fits on its side and the rest stays with the backend.
        held.push_back(std::make_unique<Connection>(attack.port, reads ? 0 : 4096));
        held.back()->send(bytes, seconds(5), reads);
    }
    const Clock::time_point until = Clock::now() + hold;
    int mostSockets = 0;
    while (Clock::now() < until) {
        if (reads) {
            // Takes what arrived without waiting, which also notices connections the backend has
            // closed.
            for (const auto &connection : held) connection->wait(milliseconds(0));
        }
        // The sockets are sampled about every 100 ms, so a shorter peak can be missed.
        mostSockets = std::max(mostSockets, backend.openSockets());
        std::this_thread::sleep_for(milliseconds(100));
    }
    attack.count("backend_sockets_most", mostSockets);
    attack.count("backend_sockets_end", backend.openSockets());
    // Counts connections that never came about as well, since they are not open either. It runs
    // while the list is still held, before the destructors close this end.
    return int(std::count_if(held.begin(), held.end(), [](const auto &connection) { return connection->closedUnread(); }));
}

void deepRealtimeMessage(Attack &attack) {
    Connection socket(attack.port);
    const std::string message = R"({"topic":"realtime:x","event":"phx_join","ref":"1","payload":)" + nested(100000) + "}";
    // The message is sent only on an upgraded socket; the wait of 3 seconds then gives the backend
    // time to read it and to answer or close.
    if (upgrade(socket)) socket.send(textFrame(message));
    socket.wait(seconds(3));
}

void deepSignUpData(Attack &attack) {
    const std::string body =
        R"({"email":"deep@example.com","password":"dritare-2026","data":{"full_name":"Ana","more":)" + nestedObjects(100000) + "}}";
    const std::optional<Answer> answer = ask(attack.port, httpRequest("POST", "/auth/v1/signup", kKey, body), seconds(30));
    // 0 stands for no answer at all: the connection was refused or closed, or 30 seconds went by.
    // The other cases report answer_status in the same way.
    attack.count("answer_status", answer ? answer->status : 0);
}

void deepOnboarding(Attack &attack) {
    const std::string body = R"({"onboarding":)" + nested(30000) + "}";
    const std::optional<Answer> answer =
        ask(attack.port, httpRequest("PATCH", std::string("/rest/v1/companies?id=eq.") + kCompany, attack.ownerToken, body), seconds(30));
    attack.count("answer_status", answer ? answer->status : 0);
}

void silentRealtimeSockets(Attack &attack) {
    // As many as the backend takes: the last ones are tried again while another client's
    // connection holds a place.
    std::vector<std::unique_ptr<Connection>> silent;
    // Ends at 512 upgraded sockets or after 20 refusals in total. A refused socket is removed
    // again, so the list holds nothing but upgraded ones and its size is the number opened.
    for (int refused = 0; silent.size() < 512 && refused < 20;) {
        silent.push_back(std::make_unique<Connection>(attack.port));
        if (upgrade(*silent.back())) continue;
        silent.pop_back();
        ++refused;
        std::this_thread::sleep_for(milliseconds(20));
    }
    attack.count("sockets_opened", double(silent.size()));
    const Clock::time_point start = Clock::now();
    double lastClosed = 0;
    while (Clock::now() - start < seconds(60)) {
        for (const auto &socket : silent) {
            // Looks at sockets that were still open on the last round, so a close is noted once,
            // at the time it is seen. lastClosed ends up as the second in which the last of them
            // went.
            if (socket->open() && !socket->wait(milliseconds(0))) lastClosed = msSince(start) / 1000.0;
        }
        std::this_thread::sleep_for(milliseconds(200));
    }
    attack.count("sockets_closed", double(std::count_if(silent.begin(), silent.end(), [](const auto &s) { return !s->open(); })));
    // If no socket was closed during the case, the full 60 seconds are reported.
    attack.count("held_s", lastClosed > 0 ? lastClosed : 60);
}

void manyChannelsOneSocket(Attack &attack) {
    constexpr int kJoins = 100000;
    // These inserts use the numbers 0 to 19 and the ones after the joins 100 to 119, so the ids
    // differ. Comparing the two medians shows what the open channels cost an insert.
    attack.count("insert_before_ms", insertMs(attack, 20, 0));
    Connection socket(attack.port);
    if (!upgrade(socket)) return;
    std::string joins;
    for (int i = 0; i < kJoins; ++i) {
        const std::string ref = std::to_string(i);
        // Each join has a topic and a filter of its own, so no two are alike: number 7 joins
        // realtime:hostile:7 and filters on name=eq.x7.
        const Json change{{"event", "INSERT"}, {"schema", "public"}, {"table", "customers"}, {"filter", "name=eq.x" + ref}};
        joins += textFrame(Json{{"topic", "realtime:hostile:" + ref},
                                {"event", "phx_join"},
                                {"ref", ref},
                                {"join_ref", ref},
                                {"payload", {{"config", {{"postgres_changes", Json::array({change})}}}, {"access_token", kKey}}}}
                                   .dump());
    }
    int replies = 0;
    int accepted = 0;
    const Clock::time_point start = Clock::now();
    socket.exchange(joins, [&](std::string &in) {
        // The messages are taken out of the buffer on every call, so each is counted once and the
        // counts grow over the calls. A join that was refused in a reply still counts as answered,
        // but not as accepted.
        for (const std::string &message : takeMessages(in)) {
            replies += message.find("phx_reply") != std::string::npos ? 1 : 0;
            accepted += message.find("\"status\":\"ok\"") != std::string::npos ? 1 : 0;
        }
        return replies == kJoins;
    }, seconds(180));
    attack.count("joins_s", msSince(start) / 1000.0);
    attack.count("joins_answered", replies);
    attack.count("joins_accepted", accepted);
    // Timed while the socket is still open, as it closes at the end of the function; the channels
    // the backend accepted are still in place unless it has closed the connection.
    attack.count("insert_after_ms", insertMs(attack, 20, 100));
}

void slowBodies(Attack &attack) {
    constexpr int kBodies = 8;
    std::vector<std::unique_ptr<Connection>> slow;
    // The head announces 33 554 432 bytes, but one brace follows, so the backend has to wait for
    // the rest of the body.
    const std::string start =
        std::string("POST /rest/v1/rpc/recalc_quote HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: ") + kKey +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(32 * kMiB) + "\r\n\r\n{";
    for (int i = 0; i < kBodies; ++i) {
        slow.push_back(std::make_unique<Connection>(attack.port));
        slow.back()->send(start);
    }
    const Clock::time_point begun = Clock::now();
    std::vector<double> heldFor(kBodies, 0);
    Clock::time_point drip = begun;
    while (Clock::now() - begun < seconds(75)) {
        // The first further byte goes out after 30 seconds and the next after 60, so a connection
        // is never quite silent, yet its body would not be finished in any useful time.
        const bool dripNow = Clock::now() - drip >= seconds(30);
        if (dripNow) drip = Clock::now();
        for (int i = 0; i < kBodies; ++i) {
            if (!slow[std::size_t(i)]->open()) continue;
            if (dripNow) slow[std::size_t(i)]->send(" ", milliseconds(100));
            // Noted once per connection, at the look that finds it closed; closed ones are skipped
            // above from then on.
            if (!slow[std::size_t(i)]->wait(milliseconds(0))) heldFor[std::size_t(i)] = msSince(begun) / 1000.0;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    int timedOut = 0;
    int refused = 0;
    double longest = 0;
    for (int i = 0; i < kBodies; ++i) {
        longest = std::max(longest, slow[std::size_t(i)]->open() ? 75.0 : heldFor[std::size_t(i)]);
        // The backend's parting answer was taken into the buffer before the close was seen, so it
        // can still be read here. 408 says that the request took too long, 503 that it was turned
        // away.
        const std::optional<Answer> answer = takeAnswer(slow[std::size_t(i)]->received());
        timedOut += answer && answer->status == 408 ? 1 : 0;
        refused += answer && answer->status == 503 ? 1 : 0;
    }
    attack.count("held_s", longest);
    attack.count("answered_408", timedOut);
    attack.count("answered_503", refused);
}

void bigBodies(Attack &attack, Backend &backend) {
    // Each body but its last byte: held whole, never handled.
    const std::string request = httpRequest("POST", "/rest/v1/rpc/recalc_quote", kKey, std::string(32 * kMiB, ' '));
    attack.count("refused_or_closed", holdMany(attack, backend, 20, request.substr(0, request.size() - 1), true, seconds(5)));
}

void unreadAnswers(Attack &attack, Backend &backend) {
    // The list is read without a limit, so every client is due the whole 10 MB, and 50 clients
    // together about 500 MB.
    const std::string read = httpRequest("GET", std::string("/rest/v1/customers?company_id=eq.") + kBigCompany, attack.bigOwnerToken);
    attack.count("refused_or_closed", holdMany(attack, backend, 50, read, false, seconds(10)));
}

void pipelinedRequests(Attack &attack) {
    constexpr int kRequests = 200000;
    const std::string one = httpRequest("GET", "/rest/v1/companies?select=id&limit=1", kKey);
    std::string all;
    // The text is made in one allocation and before the clock starts, so building it does not
    // count in flood_s.
    all.reserve(one.size() * kRequests);
    for (int i = 0; i < kRequests; ++i) all += one;
    Connection connection(attack.port);
    int answers = 0;
    const Clock::time_point start = Clock::now();
    // Sending and counting go on together: each call counts the whole answers so far and removes
    // them. It ends when every request is answered, when the connection closes, or after 180
    // seconds.
    connection.exchange(all, [&](std::string &in) {
        answers += takeAnswers(in);
        return answers == kRequests;
    }, seconds(180));
    attack.count("flood_s", msSince(start) / 1000.0);
    attack.count("answers", answers);
}

void largeJsonBodies(Attack &attack) {
    // A list of small customers, refused once read (the public key may write none).
    const std::string row = R"({"name":"Ana","notes":"shënim"},)";
    std::string body = "[";
    while (body.size() + row.size() < 32 * kMiB - 1) body += row;
    // Each row ends with a comma, so the last comma is turned into the closing bracket, which
    // makes the text valid JSON. The loop above keeps the body below 32 MiB.
    body.back() = ']';
    const std::string request = httpRequest("POST", "/rest/v1/customers", kKey, body);
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> senders;
    std::atomic<int> answered{0};
    for (int i = 0; i < 4; ++i) {
        // The four threads read the same request and share nothing else but the atomic count. Any
        // whole answer counts, whatever its status.
        senders.emplace_back([&] {
            if (ask(attack.port, request, seconds(120))) ++answered;
        });
    }
    for (std::thread &sender : senders) sender.join();
    attack.count("bodies_s", msSince(start) / 1000.0);
    attack.count("answered", answered);
}

void longLikePattern(Attack &attack) {
    std::string pattern;
    // %25 is the escaped percent sign, so the backend sees %a repeated 999 times and then %b, 2
    // 000 characters. The base notes consist of the letter a, so the b is never found and the
    // matcher has to run through its possibilities before it gives up.
    for (int i = 0; i < 999; ++i) pattern += "%25a";
    pattern += "%25b";
    const Clock::time_point start = Clock::now();
    const std::optional<Answer> answer = ask(
        attack.port, httpRequest("GET", std::string("/rest/v1/customers?select=id&company_id=eq.") + kCompany + "&notes=like." + pattern,
                                 attack.ownerToken));
    attack.count("like_ms", msSince(start));
    attack.count("answer_status", answer ? answer->status : 0);
}

void manySignIns(Attack &attack, Backend &backend) {
    constexpr int kSignIns = 3000;
    const std::string request = httpRequest("POST", "/auth/v1/token?grant_type=password", kKey,
                                            Json{{"email", kOwner}, {"password", kPassword}}.dump());
    std::vector<double> times;
    Connection connection(attack.port);
    for (int i = 0; i < kSignIns; ++i) {
        const Clock::time_point start = Clock::now();
        // Stops at the first closed connection instead of opening another, so sign_ins tells how
        // many were served before that.
        if (!connection.open()) break;
        const std::optional<Answer> answer = ask(connection, request);
        if (answer && answer->status == 200) times.push_back(msSince(start));
    }
    attack.count("sign_ins", double(times.size()));
    // The refresh tokens the backend keeps that were never used, from its data file.
    int unused = 0;
    // Opens the backend's data file a second time while the backend is still running and reads the
    // stored sign-in rows. A token without a used or revoked field counts as unused.
    for (const test::RestTables::Change &row : test::TableStore(backend.dataFile()).signInRows()) {
        unused += row.table == QLatin1String("refresh") && !row.row.value("used", false) && !row.row.value("revoked", false) ? 1 : 0;
    }
    attack.count("unused_refresh_tokens", unused);
    // With fewer than 200 times the first and the last hundred would overlap, so these two figures
    // are left out.
    if (times.size() < 200) return;
    attack.count("first_100_ms", median(std::vector<double>(times.begin(), times.begin() + 100)));
    attack.count("last_100_ms", median(std::vector<double>(times.end() - 100, times.end())));
}

void manyProcedureCalls(Attack &attack, Backend &backend) {
    constexpr int kCalls = 3000;
    Connection connection(attack.port);
    const auto save = [&](int i) {
        // The position's id is the same in every call and only the name changes, so the quote
        // keeps one position however often it is saved.
        const Json item{{"id", uuid(3, 0)}, {"quote_id", kQuote}, {"position", "P1"}, {"name", "Dritare " + std::to_string(i)},
                        {"design", {{"notes", std::string(3000, 'd')}}}};
        const Json params{{"p_quote", kQuote}, {"p_item", item}, {"p_cost", nullptr}};
        return ask(connection, httpRequest("POST", "/rest/v1/rpc/save_quote_item", attack.ownerToken, params.dump()));
    };
    // The first calls make the position and warm the backend up.
    for (int i = 0; i < 100; ++i) static_cast<void>(save(i));
    // Read after the first 100 calls, so memory taken once for warming up is not charged to the
    // calls that follow.
    const double before = backend.residentMB();
    int saved = 0;
    for (int i = 100; i < 100 + kCalls; ++i) {
        const std::optional<Answer> answer = save(i);
        // Dividing by 100 accepts any status from 200 to 299.
        if (answer && answer->status / 100 == 2) ++saved;
    }
    attack.count("calls", saved);
    // The growth is spread over the successful calls: 30 MB over 3 000 calls gives 10.24 kB each.
    // It can be negative when the backend gave memory back.
    attack.count("kB_per_call", saved == 0 ? 0 : (backend.residentMB() - before) * 1024.0 / saved);
}

// A select of `columns` entries, each the same short column, over the big company's customers.
std::string wideSelect(int columns, int rows) {
    std::string list;
    // Three columns give phone,phone,phone.
    for (int i = 0; i < columns; ++i) list += i == 0 ? "phone" : ",phone";
    return std::string("/rest/v1/customers?select=") + list + "&company_id=eq." + kBigCompany + "&limit=" + std::to_string(rows);
}

// `clients` clients, each on a connection of its own, send the request again as soon as its answer
// arrived, for that long; counts their answers, their median, and the last status.
void loopMany(Attack &attack, const std::string &request, int clients, milliseconds time) {
    std::mutex mutex;
    std::vector<double> times;
    int status = 0;
    // The end is checked between requests, so one that started just before it is still waited for,
    // up to the 60 seconds ask allows.
    const Clock::time_point until = Clock::now() + time;
    std::vector<std::thread> loops;
    for (int i = 0; i < clients; ++i) {
        loops.emplace_back([&] {
            auto connection = std::make_unique<Connection>(attack.port);
            while (Clock::now() < until) {
                // A client whose connection was closed comes back on a new one, so a refusal does
                // not take it out of the case.
                if (!connection->open()) connection = std::make_unique<Connection>(attack.port);
                const Clock::time_point start = Clock::now();
                const std::optional<Answer> answer = ask(*connection, request, seconds(60));
                // Locked after the answer has come, not around the request; otherwise the clients
                // would take turns instead of asking at once.
                const std::lock_guard lock(mutex);
                if (answer) {
                    times.push_back(msSince(start));
                    status = answer->status;
                }
            }
        });
    }
    // The threads use the variables above by reference, so all of them must have ended before the
    // counts are read and the function returns.
    for (std::thread &loop : loops) loop.join();
    attack.count("answers", double(times.size()));
    attack.count("answer_median_ms", median(times));
    attack.count("answer_status", status);
}

// Columns and clients are template arguments, so each pairing is a function of its own with the
// plain signature that the case table can hold.
template <int Columns, int Clients>
void wideSelects(Attack &attack) {
    loopMany(attack, httpRequest("GET", wideSelect(Columns, 950), attack.bigOwnerToken), Clients, seconds(10));
}

// Realtime sockets opened with the public key up to `count`: answers how many the backend upgraded.
int openSockets(Attack &attack, std::vector<std::unique_ptr<Connection>> &sockets, std::size_t count, int &refused) {
    int opened = 0;
    while (sockets.size() < count) {
        auto socket = std::make_unique<Connection>(attack.port);
        if (upgrade(*socket)) {
            ++opened;
            sockets.push_back(std::move(socket));
        } else {
            ++refused;
            // A refusal takes up a place as a null pointer, so the loop ends after `count` tries
            // even if none succeeds. Callers have to check for null before they use an entry.
            sockets.push_back(nullptr);
        }
    }
    return opened;
}

void heartbeatSockets(Attack &attack) {
    const std::string beat = textFrame(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"1"})");
    std::vector<std::unique_ptr<Connection>> sockets;
    int refused = 0;
    // The refusals are added up during this call, so they can be reported only after it.
    attack.count("sockets_opened", openSockets(attack, sockets, 511, refused));
    attack.count("sockets_refused", refused);
    const Clock::time_point start = Clock::now();
    Clock::time_point beaten = start;
    int mostOpen = 0;
    while (Clock::now() - start < seconds(60)) {
        // Decided once per round, so every socket beats in the same round, at about 20 and 40
        // seconds. The answers are taken in the same loop, which keeps them from filling the
        // buffers.
        const bool beatNow = Clock::now() - beaten >= seconds(20);
        if (beatNow) beaten = Clock::now();
        int open = 0;
        for (const auto &socket : sockets) {
            if (!socket || !socket->open()) continue;
            if (beatNow) socket->send(beat, milliseconds(100));
            open += socket->wait(milliseconds(0)) ? 1 : 0;
        }
        mostOpen = std::max(mostOpen, open);
        std::this_thread::sleep_for(milliseconds(200));
    }
    attack.count("sockets_open_most", mostOpen);
    attack.count("sockets_open_end", double(std::count_if(sockets.begin(), sockets.end(), [](const auto &s) { return s && s->open(); })));
}

void reopenedSilentSockets(Attack &attack) {
    std::vector<std::unique_ptr<Connection>> sockets;
    int refused = 0;
    int opened = openSockets(attack, sockets, 512, refused);
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < seconds(60)) {
        for (auto &socket : sockets) {
            // A socket that is still open is left alone; the look also takes what arrived. An
            // empty entry was refused earlier and is tried again here.
            if (socket && socket->wait(milliseconds(0))) continue;
            // Closed or refused: opened again at once.
            socket = std::make_unique<Connection>(attack.port);
            if (upgrade(*socket)) {
                // Adds to the sockets opened at the start, so the figure can rise well above 512
                // when the backend closes silent sockets.
                ++opened;
            } else {
                ++refused;
                // The entry stays in the list, empty, and gets its next try in the following
                // round, about 100 ms later.
                socket.reset();
            }
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    attack.count("sockets_opened", opened);
    attack.count("sockets_refused", refused);
}

void unfinishedRealtimeMessages(Attack &attack, Backend &backend) {
    // The payload is 64 bytes short of 1 MiB, so with the 14 bytes of frame head and mask the
    // whole frame still stays below 1 MiB.
    const std::string message = textFrame(std::string(kMiB - 64, 'x'));
    // The frame's head announces one byte more than is sent, so the backend has to keep what it
    // has and wait.
    const std::string unfinished = message.substr(0, message.size() - 1);
    const double before = backend.residentMB();
    std::vector<std::unique_ptr<Connection>> sockets;
    int refused = 0;
    attack.count("sockets_opened", openSockets(attack, sockets, 300, refused));
    for (const auto &socket : sockets) {
        if (socket) socket->send(unfinished, seconds(5));
    }
    // Read as soon as the last send is done, before the 8 seconds of waiting, in which the backend
    // may close sockets and let their memory go.
    attack.count("grown_MB", backend.residentMB() - before);
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < seconds(8)) {
        for (const auto &socket : sockets) {
            if (socket) socket->wait(milliseconds(0));
        }
        std::this_thread::sleep_for(milliseconds(200));
    }
    // Sockets refused at the start are null and not counted here, so the figure stays within
    // sockets_opened.
    attack.count("sockets_closed", double(std::count_if(sockets.begin(), sockets.end(), [](const auto &s) { return s && !s->open(); })));
}

void deepFilter(Attack &attack) {
    std::string tree = "name.eq.x";
    std::string open;
    for (int i = 0; i < 5000; ++i) open += "and(";
    // Each of the 5 000 opened groups gets its closing bracket, and one more closes the list of
    // the or, so the filter is well formed and differs from an ordinary one in its depth alone.
    const std::string target = std::string("/rest/v1/customers?select=id&or=(") + open + tree + std::string(5000, ')') + ")";
    const std::optional<Answer> answer = ask(attack.port, httpRequest("GET", target, attack.ownerToken), seconds(30));
    attack.count("answer_status", answer ? answer->status : 0);
}

void rangeOverflow(Attack &attack) {
    std::string request = httpRequest("GET", std::string("/rest/v1/customers?select=id&company_id=eq.") + kBigCompany, attack.bigOwnerToken);
    // A request without a body ends with an empty line, so inserting before its last two
    // characters puts the header behind the others. The range includes both ends: 0 to 2147483647
    // is 2147483648 rows, one more than a signed 32-bit number can hold.
    request.insert(request.size() - 2, "Range: 0-2147483647\r\n");
    const std::optional<Answer> answer = ask(attack.port, request, seconds(30));
    attack.count("answer_status", answer ? answer->status : 0);
    // Parsed without exceptions, so a body that is not JSON does not end the benchmark. No answer,
    // or anything but a list, is reported as -1 rows, which keeps it apart from an empty list.
    const Json rows = answer ? Json::parse(answer->body, nullptr, false) : Json();
    attack.count("rows", rows.is_array() ? double(rows.size()) : -1);
}

void textWithNul(Attack &attack) {
    // The length of 9 is given because a string made from the literal alone would end at the NUL,
    // after Ana. The JSON text carries it as an escape.
    const Json row{{"company_id", kCompany}, {"name", std::string("Ana\0Marku", 9)}};
    const std::optional<Answer> answer = ask(attack.port, httpRequest("POST", "/rest/v1/customers", attack.ownerToken, row.dump()));
    attack.count("answer_status", answer ? answer->status : 0);
    attack.count("stored", answer && answer->status == 201 ? 1 : 0);
}

struct HostileCase {
    // Becomes part of the benchmark's name, so it has to be unique in the table to be picked by a
    // filter.
    const char *name;
    // What the hostile client does, and for how long.
    const char *does;
    std::function<void(Attack &, Backend &)> run;
};

// Turns a case that does not need the backend into the table's signature. The function is a
// template argument, so the lambda captures nothing.
template <void (*Run)(Attack &)>
std::function<void(Attack &, Backend &)> plain() {
    return [](Attack &attack, Backend &) { Run(attack); };
}

// Declared ahead because wholeTable walks the table, and the table in turn holds wholeTable.
const std::vector<HostileCase> &cases();

// Every other case, one after the other, on one backend; then the backend's memory once idle.
void wholeTable(Attack &attack, Backend &backend) {
    const double start = backend.residentMB();
    for (const HostileCase &hostile : cases()) {
        // Leaves itself out by name, since it would otherwise call itself without end. The entry's
        // name in the table and this text must change together.
        if (std::string_view(hostile.name) != "WholeTable") hostile.run(attack, backend);
    }
    std::this_thread::sleep_for(seconds(10));
    attack.count("rss_start_MB", start);
    attack.count("rss_idle_MB", backend.residentMB());
}

const std::vector<HostileCase> &cases() {
    // Static, so it is built on first use and its entries stay in place for the whole run; the
    // registered benchmarks keep references to them.
    static const std::vector<HostileCase> table{
        {"DeepRealtimeMessage", "a realtime join whose payload is nested 100 000 arrays deep, with the public key; 3 s",
         plain<deepRealtimeMessage>()},
        {"DeepSignUpData", "a sign-up whose user data is nested 100 000 objects deep", plain<deepSignUpData>()},
        {"DeepOnboarding", "the owner's company onboarding nested 30 000 arrays deep", plain<deepOnboarding>()},
        {"SilentRealtimeSockets", "realtime sockets opened with the public key up to the backend's 512, then silent; 60 s",
         plain<silentRealtimeSockets>()},
        {"ManyChannelsOneSocket", "100 000 joins on one socket, then 20 inserts timed", plain<manyChannelsOneSocket>()},
        {"SlowBodies", "8 bodies of 32 MiB, one byte every 30 s; 75 s", plain<slowBodies>()},
        {"BigBodies", "20 connections each with a 32 MiB body all but sent; 5 s", &bigBodies},
        {"UnreadAnswers", "50 clients that never read their 10 MB answers; 10 s", &unreadAnswers},
        {"PipelinedRequests", "200 000 pipelined reads on one connection, answers taken", plain<pipelinedRequests>()},
        {"LargeJsonBodies", "four 32 MiB JSON lists sent at once with the public key", plain<largeJsonBodies>()},
        {"LongLikePattern", "a like pattern of 2 000 characters over 100 notes of 10 000 letters", plain<longLikePattern>()},
        {"ManySignIns", "3 000 password sign-ins, one after the other", &manySignIns},
        {"ManyProcedureCalls", "3 000 saves of one position (3 kB of design) after 100", &manyProcedureCalls},
        {"TextWithNul", "a customer's name holding a NUL character", plain<textWithNul>()},
        {"WideSelect", "a select of 5 000 columns over 950 rows, sent again as soon as answered; 10 s", plain<wideSelects<5000, 1>>()},
        {"WideSelectFourClients", "the same by four clients at once; 10 s", plain<wideSelects<5000, 4>>()},
        {"WideSelectEightClients", "the same by eight clients at once; 10 s", plain<wideSelects<5000, 8>>()},
        {"WidestSelectEightClients", "eight clients looping a select of 1 664 columns (the most taken) over 950 rows; 10 s",
         plain<wideSelects<1664, 8>>()},
        {"HeartbeatSockets", "511 realtime sockets opened with the public key, each beating its heart every 20 s; 60 s",
         plain<heartbeatSockets>()},
        {"ReopenedSilentSockets", "512 silent realtime sockets with the public key, each opened again once closed; 60 s",
         plain<reopenedSilentSockets>()},
        {"UnfinishedRealtimeMessages", "300 realtime sockets each holding 1 MiB of a message but its last byte; 8 s",
         &unfinishedRealtimeMessages},
        {"DeepFilter", "a filter or=(and(and(…))) nested 5 000 deep", plain<deepFilter>()},
        {"RangeOverflow", "a read with Range: 0-2147483647", plain<rangeOverflow>()},
        {"WholeTable", "every case above, one after the other, on one backend; then 10 s idle", &wholeTable},
    };
    return table;
}

void runCase(benchmark::State &state, const HostileCase &hostile) {
    // Hundreds of sockets at once: the soft limit of open files is raised to the hard one.
    rlimit files{};
    // Done before the backend is started, because a child process inherits the limits. If the
    // limit cannot be read, it stays as it is.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    state.SetLabel(hostile.does);
    for (auto _ : state) {
        // A new process on a fresh copy of the data for every run, so memory and rows left by one
        // case do not reach the next.
        Backend backend;
        Attack attack{backend.port(), signIn(backend.port(), kOwner), signIn(backend.port(), kBigOwner), state};
        if (attack.port == 0 || attack.ownerToken.empty()) {
            state.SkipWithError("the local backend did not start");
            return;
        }
        // Starting up and the two sign-ins are over by now, so the peak reported later belongs to
        // the case.
        backend.resetPeak();
        // Starts before the hostile client, so the effect is timed from its first moment. Declared
        // after the backend, it is also destroyed first, so its thread ends while the backend
        // still exists.
        SteadyReader steady(attack.port, attack.ownerToken);
        const Clock::time_point start = Clock::now();
        hostile.run(attack, backend);
        state.counters["case_s"] = msSince(start) / 1000.0;
        // The well-behaved client reads on for half a second, so its figures also cover the moment
        // right after the case. It is stopped before its report, which makes the counts final.
        std::this_thread::sleep_for(milliseconds(500));
        steady.stop();
        steady.report(state);
        state.counters["rss_peak_MB"] = backend.peakMB();
        std::this_thread::sleep_for(seconds(2));
        state.counters["rss_after_MB"] = backend.residentMB();
        state.counters["survived"] = backend.alive() ? 1 : 0;
        // Asked on a new connection, so it shows whether the backend still accepts clients, not
        // just whether its process exists.
        const std::optional<Answer> after =
            ask(attack.port, httpRequest("GET", "/rest/v1/companies?select=id&limit=1", attack.ownerToken), seconds(10));
        state.counters["serves_after"] = after && after->status == 200 ? 1 : 0;
    }
}

// Its initialiser runs while the program starts, before main, so the cases are registered by the
// time the benchmarks are run. The value itself has no use.
const int kRegistered = [] {
    for (const HostileCase &hostile : cases()) {
        // Captures a reference to the table's entry, which is valid because the table is never
        // destroyed before the run is over.
        benchmark::RegisterBenchmark((std::string("BM_HostileClients/") + hostile.name).c_str(),
                                     [&hostile](benchmark::State &state) { runCase(state, hostile); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    return 0;
}();

} // namespace
} // namespace tesmaro::hostile_bench
#endif
