// Bytes that are no request the local backend can read, sent straight to its socket: each is
// answered with its refusal and its connection closed, within fixed limits on what a connection
// holds, and everyone else is served on. The same for the frames of the realtime socket, and for
// clients that are slow, idle, too many, read nothing, or end their side early.
#include "server/local/http_request_reader.h"
#include "server/local/json_depth.h"
#include "server/local/like_pattern.h"
#include "server/local/realtime_service.h"
#include "server/local/rest_filter.h"
#include "server/local/thread_time.h"
#include "server/local/websocket_connection.h"
#include "server/local/websocket_frame_reader.h"
#include "tests/support/backend_test.h"
#include "tests/support/wait_until.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <map>
#include <ostream>
#include <set>

#include <sys/socket.h>

namespace tesmaro::test {
namespace {

// A raw connection to the local backend; with a small read buffer it takes no more than that
// from the server until it reads.
class RawSocket {
public:
    explicit RawSocket(quint16 port, qint64 readBuffer = 0) {
        _socket.setReadBufferSize(readBuffer);
        _socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    [[nodiscard]] bool connected() { return _socket.waitForConnected(5000); }
    void send(const QByteArray &bytes) {
        _socket.write(bytes);
        _socket.flush();
    }
    // Everything the server sent until it closed the connection (or the time limit passed).
    [[nodiscard]] QByteArray untilClosed() {
        waitUntil([&] {
            _received += _socket.readAll();
            return _socket.state() == QAbstractSocket::UnconnectedState;
        }, 5000);
        _received += _socket.readAll();
        return _received;
    }
    // What arrived until `enough` says it is enough (or the time limit passed).
    [[nodiscard]] QByteArray until(const std::function<bool(const QByteArray &)> &enough) {
        waitUntil([&] {
            _received += _socket.readAll();
            return enough(_received);
        }, 5000);
        return _received;
    }
    [[nodiscard]] bool closed() const { return _socket.state() == QAbstractSocket::UnconnectedState; }
    // Sends nothing more (a half-close): the server still answers what was sent.
    void endSending() { ::shutdown(int(_socket.socketDescriptor()), SHUT_WR); }
    void forget(qsizetype bytes) { _received.remove(0, bytes); }
    // What arrived and was not yet taken.
    [[nodiscard]] QByteArray take() {
        QByteArray taken = _received + _socket.readAll();
        _received.clear();
        return taken;
    }

private:
    QTcpSocket _socket;
    QByteArray _received;
};

int statusOf(const QByteArray &answer) {
    const QList<QByteArray> line = answer.left(answer.indexOf("\r\n")).split(' ');
    return line.size() >= 2 && line[0].startsWith("HTTP/1.") ? line[1].toInt() : 0;
}

QByteArray repeated(char c, qsizetype count) { return QByteArray(count, c); }

struct MalformedCase {
    const char *name;
    QByteArray bytes;
    int status;
};

void PrintTo(const MalformedCase &c, std::ostream *out) { *out << c.name; }

class MalformedRequests : public BackendTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedRequests, AreRefusedAndTheirConnectionClosedWhileOthersAreServed) {
    const MalformedCase &c = GetParam();
    signInAs(QStringLiteral("owner@example.com"));
    // Another client in the middle of its work on a connection of its own.
    RawSocket other(backend.url().port());
    ASSERT_TRUE(other.connected());
    RawSocket bad(backend.url().port());
    ASSERT_TRUE(bad.connected());
    bad.send(c.bytes);
    const QByteArray answer = bad.untilClosed();
    EXPECT_EQ(statusOf(answer), c.status) << answer.left(200).toStdString();
    EXPECT_TRUE(bad.closed());
    EXPECT_TRUE(answer.contains("Connection: close"));
    // Nothing of it reached a route.
    EXPECT_TRUE(backend.requests().empty());
    // The other connection and new ones are served on.
    other.send("GET /rest/v1/customers HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + QByteArray(BackendServer::kKey) + "\r\nAuthorization: Bearer " +
               accessToken.toUtf8() + "\r\n\r\n");
    EXPECT_EQ(statusOf(other.until([](const QByteArray &got) { return got.contains("\r\n\r\n"); })), 200);
    EXPECT_EQ(awaitTask(client().from(QStringLiteral("customers")).list()).size(), 0U);
}

const QByteArray kPost = "POST /rest/v1/rpc/recalc_quote HTTP/1.1\r\nHost: 127.0.0.1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Http, MalformedRequests,
    ::testing::Values(
        // Once sent the server into a loop that grew its memory until the machine ran out.
        MalformedCase{"NegativeLength", kPost + "Content-Length: -50\r\n\r\nabc", 400},
        MalformedCase{"LengthNotANumber", kPost + "Content-Length: 12abc\r\n\r\nabc", 400},
        MalformedCase{"LengthWithASign", kPost + "Content-Length: +3\r\n\r\nabc", 400},
        MalformedCase{"TwoLengths", kPost + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        MalformedCase{"LengthBeyondAnyNumber", kPost + "Content-Length: 99999999999999999999999\r\n\r\n", 400},
        MalformedCase{"NoLength", kPost + "\r\n{}", 411},
        MalformedCase{"BodyTooLarge", kPost + "Content-Length: 33554433\r\n\r\n{", 413},
        MalformedCase{"BodyInChunks", kPost + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 501},
        MalformedCase{"EndlessHead", "GET /rest/v1/customers?" + repeated('a', 40 * 1024), 431},
        MalformedCase{"EndlessHeader", "GET /rest/v1/customers HTTP/1.1\r\nX-Long: " + repeated('a', 40 * 1024) + "\r\n\r\n", 431},
        MalformedCase{"TooManyHeaders",
                      [] {
                          QByteArray head = "GET /rest/v1/customers HTTP/1.1\r\n";
                          for (int i = 0; i < 101; ++i) head += "X-" + QByteArray::number(i) + ": 1\r\n";
                          return head + "\r\n";
                      }(),
                      431},
        MalformedCase{"NoVersion", "GET /rest/v1/customers\r\n\r\n", 400},
        MalformedCase{"AnotherProtocol", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400},
        MalformedCase{"TlsInsteadOfHttp", QByteArray::fromHex("160301020001000200030302") + "\r\n\r\n", 400},
        MalformedCase{"BinaryBytes", QByteArray("\x00\x01\x02\xff\xfe\r\n\r\n", 9), 400},
        MalformedCase{"AbsoluteTarget", "GET http://127.0.0.1/rest/v1/customers HTTP/1.1\r\n\r\n", 400},
        MalformedCase{"BlankInTheTarget", "GET /rest/v1/cus tomers HTTP/1.1\r\n\r\n", 400},
        MalformedCase{"HeaderWithoutColon", "GET /rest/v1/customers HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400},
        MalformedCase{"FoldedHeader", "GET /rest/v1/customers HTTP/1.1\r\nX-A: 1\r\n 2\r\n\r\n", 400},
        MalformedCase{"ControlInAHeader", "GET /rest/v1/customers HTTP/1.1\r\nX-A: 1" + QByteArray(1, '\0') + "2\r\n\r\n", 400},
        MalformedCase{"BareLineFeeds", "GET /rest/v1/customers HTTP/1.1\nHost: 127.0.0.1\r\n\r\n", 400}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) { return std::string(info.param.name); });

// A connection that sends more than a request may hold while its answer is on the way is read
// no further until it is answered: what it holds stays within the reader's limits.
TEST(HttpRequestReaderTest, HoldsNoMoreThanItsLimits) {
    HttpRequestReader reader;
    const QByteArray head = "POST /rest/v1/rpc/x HTTP/1.1\r\nContent-Length: " + QByteArray::number(HttpRequestReader::kMaxBodyBytes) + "\r\n\r\n";
    reader.feed(head);
    const QByteArray chunk(1024 * 1024, 'x');
    for (int i = 0; i < 40; ++i) reader.feed(chunk);
    EXPECT_EQ(reader.buffered().size(), HttpRequestReader::kMaxHeadBytes + HttpRequestReader::kMaxBodyBytes);
    EXPECT_EQ(reader.room(), 0);
    const HttpRequestReader::Read read = reader.next();
    ASSERT_TRUE(std::holds_alternative<HttpRequest>(read));
    EXPECT_EQ(std::get<HttpRequest>(read).body.size(), HttpRequestReader::kMaxBodyBytes);
    // What came after it is the start of the next request, which has room again.
    EXPECT_EQ(reader.buffered().size(), HttpRequestReader::kMaxHeadBytes - head.size());
    EXPECT_EQ(reader.room(), HttpRequestReader::kMaxBodyBytes + head.size());
}

// A connection is read for what its request can still use: the rest of a head's limit, then the
// rest of the body its head announced, which is handed over whole once it arrived.
TEST(HttpRequestReaderTest, WantsWhatTheRequestBeingReadCanUse) {
    HttpRequestReader reader;
    EXPECT_EQ(reader.wanted(), HttpRequestReader::kMaxHeadBytes);
    reader.feed("POST /rest/v1/rpc/a HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    ASSERT_TRUE(std::holds_alternative<HttpRequestReader::More>(reader.next()));
    EXPECT_TRUE(reader.readingBody());
    EXPECT_EQ(reader.bodyLength(), 10);
    EXPECT_EQ(reader.bodyMissing(), 7);
    EXPECT_EQ(reader.wanted(), 7);
    reader.feed("defghij");
    const HttpRequestReader::Read read = reader.next();
    ASSERT_TRUE(std::holds_alternative<HttpRequest>(read));
    EXPECT_EQ(std::get<HttpRequest>(read).body, "abcdefghij");
    EXPECT_FALSE(reader.readingBody());
    EXPECT_EQ(reader.bodyMissing(), 0);
    EXPECT_EQ(reader.wanted(), HttpRequestReader::kMaxHeadBytes);
}

// Requests sent one after the other on one connection, whole or a byte at a time, read the same.
TEST(HttpRequestReaderTest, ReadsRequestsWhateverPiecesTheyArriveIn) {
    const QByteArray two = "POST /rest/v1/rpc/a HTTP/1.1\r\nContent-Length: 2\r\nX-A: x\r\n\r\n{}GET /rest/v1/b?c=1 HTTP/1.1\r\n\r\n";
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), two.size()}) {
        HttpRequestReader reader;
        std::vector<HttpRequest> read;
        for (qsizetype at = 0; at < two.size(); at += piece) {
            reader.feed(QByteArrayView(two).sliced(at, std::min(piece, two.size() - at)));
            for (HttpRequestReader::Read next = reader.next(); std::holds_alternative<HttpRequest>(next); next = reader.next()) {
                read.push_back(std::get<HttpRequest>(next));
            }
        }
        ASSERT_EQ(read.size(), 2U) << piece;
        EXPECT_EQ(read[0].line(), "POST /rest/v1/rpc/a");
        EXPECT_EQ(read[0].body, "{}");
        EXPECT_EQ(read[0].header("x-a"), "x");
        EXPECT_EQ(read[1].line(), "GET /rest/v1/b?c=1");
        EXPECT_TRUE(read[1].body.isEmpty());
    }
}

// A head of exactly `length` bytes through its blank line: `start` and a padding header.
QByteArray headOfLength(qsizetype length, const QByteArray &start) {
    const QByteArray pad = "\r\nX-Pad: ";
    return start + pad + QByteArray(length - start.size() - pad.size() - 4, 'p') + "\r\n\r\n";
}

// What the reader makes of the bytes fed in pieces that end at the cuts: 200 for a request, the
// refusal's status, 0 while it waits for more.
int readingOf(const QByteArray &bytes, std::vector<qsizetype> cuts) {
    HttpRequestReader reader;
    cuts.push_back(bytes.size());
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        reader.feed(QByteArrayView(bytes).sliced(at, cut - at));
        at = cut;
        const HttpRequestReader::Read read = reader.next();
        if (std::holds_alternative<HttpRequest>(read)) return 200;
        if (const auto *refusal = std::get_if<HttpRequestReader::Refusal>(&read)) return refusal->status;
    }
    return 0;
}

// A head at the limit is taken or refused by its length alone: once the bytes that decided it
// depended on how they arrived (the fuzz target found it).
TEST(HttpRequestReaderTest, AHeadAtTheLimitIsDecidedByItsBytesHoweverTheyArrive) {
    constexpr qsizetype kMax = HttpRequestReader::kMaxHeadBytes;
    for (const qsizetype length : {kMax - 2, kMax - 1, kMax, kMax + 1, kMax + 2}) {
        const QByteArray head = headOfLength(length, "GET /a HTTP/1.1");
        ASSERT_EQ(head.size(), length);
        const int expected = length <= kMax ? 200 : 431;
        // Whole, a byte at a time, and in two pieces cut anywhere in its last bytes or every
        // 509 bytes before them.
        std::vector<std::vector<qsizetype>> ways(1);
        std::vector<qsizetype> bytewise;
        for (qsizetype cut = 1; cut < head.size(); ++cut) bytewise.push_back(cut);
        ways.push_back(bytewise);
        for (qsizetype cut = 1; cut < head.size(); cut += cut < head.size() - 16 ? 509 : 1) ways.push_back({cut});
        for (const std::vector<qsizetype> &cuts : ways) {
            EXPECT_EQ(readingOf(head, cuts), expected) << "length " << length << ", " << cuts.size() << " cuts from " << (cuts.empty() ? 0 : cuts.front());
        }
    }
}

// The realtime socket: a client's frame that is no frame a server may take closes that socket
// with the code of its fault; other sockets go on.
QByteArray clientFrame(quint8 first, const QByteArray &payload, bool masked = true, QByteArray length = {}) {
    QByteArray out(1, char(first));
    const QByteArray mask = QByteArray::fromHex("37fa213d");
    if (length.isEmpty()) {
        if (payload.size() < 126) {
            length = QByteArray(1, char(payload.size()));
        } else if (payload.size() <= 0xffff) {
            length = QByteArray(1, char(126));
            length.append(char(payload.size() >> 8));
            length.append(char(payload.size() & 0xff));
        } else {
            length = QByteArray(1, char(127));
            for (int shift = 56; shift >= 0; shift -= 8) length.append(char((quint64(payload.size()) >> shift) & 0xff));
        }
    }
    if (masked) length[0] = char(quint8(length[0]) | 0x80);
    out += length;
    if (!masked) return out + payload;
    out += mask;
    for (qsizetype i = 0; i < payload.size(); ++i) out.append(char(payload[i] ^ mask[i % 4]));
    return out;
}

QByteArray joinMessage(const char *ref) {
    return QByteArray::fromStdString(Json{{"topic", "realtime:x"}, {"event", "phx_join"}, {"ref", ref}, {"join_ref", ref},
                                          {"payload", {{"config", Json::object()}, {"access_token", BackendServer::kKey}}}}
                                         .dump());
}

// A socket that went through the realtime handshake.
std::unique_ptr<RawSocket> upgradedSocket(quint16 port, qint64 readBuffer = 0) {
    auto socket = std::make_unique<RawSocket>(port, readBuffer);
    EXPECT_TRUE(socket->connected());
    const QByteArray key = "dGhlIHNhbXBsZSBub25jZQ==";
    socket->send("GET /realtime/v1/websocket?apikey=" + QByteArray(BackendServer::kKey) +
                 "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                 "\r\nSec-WebSocket-Version: 13\r\n\r\n");
    const QByteArray answer = socket->until([](const QByteArray &got) { return got.contains("\r\n\r\n"); });
    EXPECT_EQ(statusOf(answer), 101);
    EXPECT_TRUE(answer.contains("Sec-WebSocket-Accept: " + WebSocketConnection::acceptKey(key)));
    socket->forget(answer.indexOf("\r\n\r\n") + 4);
    return socket;
}

struct FrameCase {
    const char *name;
    QByteArray bytes;
    int closeCode; // 0: accepted, answered with a reply
};

void PrintTo(const FrameCase &c, std::ostream *out) { *out << c.name; }

class RealtimeFrames : public BackendTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    std::unique_ptr<RawSocket> upgraded() { return upgradedSocket(backend.url().port()); }

    RealtimeService realtime{backend};
};

TEST_P(RealtimeFrames, AreReadOrRefusedWithTheirCloseCode) {
    const FrameCase &c = GetParam();
    std::unique_ptr<RawSocket> other = upgraded();
    std::unique_ptr<RawSocket> socket = upgraded();
    socket->send(c.bytes);
    if (c.closeCode == 0) {
        const QByteArray answer = socket->until([](const QByteArray &got) { return got.contains("phx_reply"); });
        EXPECT_TRUE(answer.contains("\"status\":\"ok\"")) << answer.toStdString();
        EXPECT_FALSE(socket->closed());
    } else {
        const QByteArray answer = socket->untilClosed();
        ASSERT_GE(answer.size(), 4) << c.name;
        EXPECT_EQ(quint8(answer[0]), 0x88) << "a close frame";
        EXPECT_EQ((quint8(answer[2]) << 8) | quint8(answer[3]), c.closeCode);
        EXPECT_TRUE(socket->closed());
        EXPECT_EQ(realtime.joins(), 0);
    }
    // The other socket is served on.
    other->send(clientFrame(0x81, joinMessage("9")));
    EXPECT_TRUE(other->until([](const QByteArray &got) { return got.contains("phx_reply"); }).contains("\"ref\":\"9\""));
}

const QByteArray kJoin = joinMessage("1");

// JSON text nested `levels` deep: arrays ("[[1]]") or objects ("{"a":{"a":1}}").
QByteArray nestedJson(int levels, char open = '[') {
    const QByteArray in = open == '[' ? QByteArray("[") : QByteArray("{\"a\":");
    return in.repeated(levels) + '1' + QByteArray(levels, open == '[' ? ']' : '}');
}

INSTANTIATE_TEST_SUITE_P(
    Realtime, RealtimeFrames,
    ::testing::Values(
        FrameCase{"AJoin", clientFrame(0x81, kJoin), 0},
        // A message in two fragments, a ping between them.
        FrameCase{"AJoinInFragments",
                  clientFrame(0x01, kJoin.left(20)) + clientFrame(0x89, "ping") + clientFrame(0x80, kJoin.mid(20)), 0},
        FrameCase{"Unmasked", clientFrame(0x81, kJoin, false), 1002},
        FrameCase{"ReservedOpcode", clientFrame(0x83, kJoin), 1002},
        FrameCase{"ReservedBits", clientFrame(0xc1, kJoin), 1002},
        FrameCase{"TooLong", clientFrame(0x82, {}, true, QByteArray::fromHex("7f0000000000200000")), 1009},
        FrameCase{"TooLongInFragments",
                  clientFrame(0x02, QByteArray(60000, 'x')) +
                      clientFrame(0x00, {}, true, QByteArray::fromHex("7f00000000000f4240")),
                  1009},
        FrameCase{"AFragmentedPing", clientFrame(0x09, "ping"), 1002},
        FrameCase{"ALongPing", clientFrame(0x89, QByteArray(126, 'p')), 1002},
        FrameCase{"AContinuationOfNothing", clientFrame(0x80, kJoin), 1002},
        FrameCase{"ANewMessageInTheMiddle", clientFrame(0x01, kJoin.left(10)) + clientFrame(0x81, kJoin), 1002},
        FrameCase{"ALengthNotInItsShortestForm", clientFrame(0x81, "{}", true, QByteArray::fromHex("7e0002")), 1002},
        FrameCase{"TextThatIsNoText", clientFrame(0x81, QByteArray::fromHex("c328")), 1007},
        FrameCase{"ACloseWithOneByte", clientFrame(0x88, "x"), 1002},
        FrameCase{"ACloseWithNoCode", clientFrame(0x88, QByteArray::fromHex("03e7")), 1002},
        // Once overflowed the stack: too big to take in, though not in bytes.
        FrameCase{"AMessageNestedTooDeep", clientFrame(0x81, nestedJson(100000)), 1009}),
    [](const ::testing::TestParamInfo<FrameCase> &info) { return std::string(info.param.name); });

TEST_F(RealtimeFrames, AnUpgradeThatIsNoneIsRefused) {
    RawSocket socket(backend.url().port());
    ASSERT_TRUE(socket.connected());
    socket.send("GET /realtime/v1/websocket?vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Version: 13\r\n\r\n");
    EXPECT_EQ(statusOf(socket.untilClosed()), 400);
    EXPECT_TRUE(socket.closed());
}

TEST_F(RealtimeFrames, APingIsAnswered) {
    std::unique_ptr<RawSocket> socket = upgraded();
    socket->send(clientFrame(0x89, "hello"));
    const QByteArray pong = WebSocketConnection::frame(0xa, "hello");
    EXPECT_EQ(socket->until([&](const QByteArray &got) { return got.size() >= pong.size(); }), pong);
}

// Values no backend takes in, sent by clients with an account or without: JSON nested deeper
// than the backend reads (once each overflowed the stack and ended it), text holding U+0000,
// a like pattern longer than the backend matches. Each is refused as the hosted backend refuses
// it, nothing of it is kept, and the next client is served.
struct HostileValue {
    const char *name;
    QByteArray method;
    QByteArray target; // "{company}" stands for the owner's company
    QByteArray body;
    bool asOwner; // with the owner's token; else with the publishable key alone
    int status;
    const char *code; // the answer's code ("" for none)
};

void PrintTo(const HostileValue &c, std::ostream *out) { *out << c.name; }

class HostileValues : public BackendTest, public ::testing::WithParamInterface<HostileValue> {};

const QByteArray kOnboarding = R"({"welcome":true,"steps":[{"done":["company"]}]})";

TEST_P(HostileValues, AreRefusedAsTheHostedBackendRefusesThemAndOthersAreServed) {
    const HostileValue &c = GetParam();
    const QString owner = signInAs(QStringLiteral("owner@example.com"));
    const QString company = QString::fromStdString(idFor("hostile-company"));
    addCompany(company, {{"onboarding", Json::parse(kOnboarding.toStdString())}});
    addMember(company, owner);
    const auto filled = [&](QByteArray text) { return text.replace("{company}", company.toUtf8()); };
    RawSocket bad(backend.url().port());
    ASSERT_TRUE(bad.connected());
    const QByteArray bearer = c.asOwner ? accessToken.toUtf8() : QByteArray(BackendServer::kKey);
    bad.send(c.method + ' ' + filled(c.target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + BackendServer::kKey +
             "\r\nAuthorization: Bearer " + bearer + "\r\nX-Supabase-Api-Version: 2024-01-01\r\nContent-Type: application/json" +
             "\r\nContent-Length: " + QByteArray::number(c.body.size()) + "\r\n\r\n" + filled(c.body));
    const QByteArray answer = bad.until([](const QByteArray &got) {
        const qsizetype head = got.indexOf("\r\n\r\n");
        const qsizetype length = got.indexOf("Content-Length: ");
        return head > 0 && length > 0 && got.size() >= head + 4 + got.mid(length + 16, got.indexOf("\r\n", length) - length - 16).toLongLong();
    });
    EXPECT_EQ(statusOf(answer), c.status) << answer.left(400).toStdString();
    const Json body = Json::parse(answer.mid(answer.indexOf("\r\n\r\n") + 4).toStdString(), nullptr, false);
    EXPECT_EQ(body.is_object() ? body.value("code", std::string()) : std::string(), c.code) << answer.left(400).toStdString();
    // Nothing of a refused one is kept: no user, no change of the company.
    if (c.status >= 400) {
        EXPECT_FALSE(auth.userIdOf(QStringLiteral("neli@example.com")));
        EXPECT_EQ(backend.tables().rows("companies").at(0)["onboarding"], Json::parse(kOnboarding.toStdString()));
        EXPECT_EQ(backend.tables().rows("customers").size(), 0U);
        EXPECT_EQ(auth.metadataOf(QStringLiteral("owner@example.com")), Json::object());
    }
    // The same connection and a new client are served on.
    bad.forget(answer.size());
    bad.send("GET /rest/v1/companies?select=name HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + QByteArray(BackendServer::kKey) +
             "\r\nAuthorization: Bearer " + accessToken.toUtf8() + "\r\n\r\n");
    EXPECT_EQ(statusOf(bad.until([](const QByteArray &got) { return got.contains("Dritare"); })), 200);
    EXPECT_EQ(awaitTask(client().from(QStringLiteral("companies")).list()).size(), 1U);
}

QByteArray signUpWith(const QByteArray &email, const QByteArray &data) {
    return R"({"email":")" + email + R"(","password":"neli-pass-1","data":)" + data + "}";
}

const QByteArray kOnboardingOfTheCompany = "/rest/v1/companies?id=eq.{company}";

// A read of customers filtered by or=(and(and(…))) with that many groups in all.
QByteArray nestedFilter(int groups) {
    return "/rest/v1/customers?select=id&or=(" + QByteArray("and(").repeated(groups - 1) + "name.eq.x" +
           QByteArray(")").repeated(groups - 1) + ")";
}

// A read of customers whose select names the short column that many times, then `more`.
QByteArray selectOf(int entries, const QByteArray &more = {}) {
    QByteArray list = "phone";
    for (int i = 1; i < entries; ++i) list += ",phone";
    return "/rest/v1/customers?select=" + list + more;
}

INSTANTIATE_TEST_SUITE_P(
    Values, HostileValues,
    ::testing::Values(
        // Nested too deep: refused as the database refuses JSON that would exhaust its stack
        // (54001), and by the sign-in service as JSON past its reader's depth.
        HostileValue{"SignUpDataNestedTooDeep", "POST", "/auth/v1/signup", signUpWith("neli@example.com", nestedJson(100000)), false,
                     400, "bad_json"},
        HostileValue{"OnboardingNestedTooDeep", "PATCH", kOnboardingOfTheCompany,
                     R"({"onboarding":)" + nestedJson(30000, '{') + "}", true, 500, "54001"},
        HostileValue{"RowsNestedTooDeep", "POST", "/rest/v1/customers", nestedJson(100000), true, 500, "54001"},
        HostileValue{"PortalParameterNestedTooDeep", "POST", "/rest/v1/rpc/portal_quote",
                     R"({"p_token":)" + nestedJson(100000) + "}", false, 500, "54001"},
        HostileValue{"OnboardingAtTheDepthLimit", "PATCH", kOnboardingOfTheCompany,
                     R"({"onboarding":)" + nestedJson(JsonDepth::kMax - 1, '{') + "}", true, 204, ""},
        HostileValue{"OnboardingOneLevelPastTheLimit", "PATCH", kOnboardingOfTheCompany,
                     R"({"onboarding":)" + nestedJson(JsonDepth::kMax, '{') + "}", true, 500, "54001"},
        // U+0000, which the database's texts cannot hold (the tables' and procedures' cases are
        // compared with the database in the db tests).
        HostileValue{"SignUpNameWithNul", "POST", "/auth/v1/signup", signUpWith("neli@example.com", R"({"full_name":"Neli\u0000"})"),
                     false, 500, "unexpected_failure"},
        HostileValue{"SignUpAddressWithNul", "POST", "/auth/v1/signup", signUpWith("neli@example.com\\u0000", "{}"), false, 400,
                     "validation_failed"},
        HostileValue{"UserDataWithNul", "PUT", "/auth/v1/user", R"({"data":{"full_name":"Owner\u0000"}})", true, 500,
                     "unexpected_failure"},
        // A like pattern past the bound; at the bound it is matched (in time linear in the text).
        HostileValue{"LikePatternTooLong", "GET",
                     "/rest/v1/customers?notes=like." + QByteArray(LikePattern::kMaxCharacters + 1, 'a'), {}, true, 500, "54000"},
        HostileValue{"LikePatternAtItsBound", "GET",
                     "/rest/v1/customers?notes=ilike.*" + QByteArray("a_*").repeated(LikePattern::kMaxCharacters / 3 - 1) + "*", {},
                     true, 200, ""},
        // A logic tree nested deeper than it is read (once each group took a stack frame or
        // more, until the checking build's stack ran out): refused as the database's parser
        // refuses an expression it cannot hold.
        HostileValue{"FilterNestedFiveThousandDeep", "GET", nestedFilter(5000), {}, true, 400, "42601"},
        HostileValue{"FilterOneGroupPastItsDepth", "GET", nestedFilter(RestFilter::kMaxDepth + 1), {}, true, 400, "42601"},
        HostileValue{"FilterAtItsDepth", "GET", nestedFilter(RestFilter::kMaxDepth), {}, true, 200, ""},
        // The database's target list holds 1 664 entries, the columns sorted by among them.
        HostileValue{"SelectOfTheMostEntries", "GET", selectOf(1664), {}, true, 200, ""},
        HostileValue{"SelectOfAnEntryTooMany", "GET", selectOf(1665), {}, true, 500, "54011"},
        HostileValue{"SelectOfFiveThousandEntries", "GET", selectOf(5000), {}, true, 500, "54011"},
        HostileValue{"SelectFullWithAnOrderItDoesNotName", "GET", selectOf(1663, "&order=name"), {}, true, 200, ""},
        HostileValue{"SelectPastTheEntriesWithItsOrder", "GET", selectOf(1663, "&order=name,notes"), {}, true, 500, "54011"},
        HostileValue{"SelectFullOrderedByWhatItNames", "GET", selectOf(1664, "&order=phone"), {}, true, 200, ""},
        HostileValue{"EmbeddedSelectPastTheEntries", "GET",
                     "/rest/v1/customers?select=id,quotes(" + QByteArray("id,").repeated(1664) + "id)", {}, true, 500, "54011"}),
    [](const ::testing::TestParamInfo<HostileValue> &info) { return std::string(info.param.name); });

// Hostile clients, or clients that stop reading: each holds the server's memory and time only
// within its limits (set small here), and another client is served meanwhile.
constexpr qsizetype kAnswerBytes = 1024 * 1024;
constexpr qsizetype kRealtimeUnsent = 256 * 1024;

HttpServer::Limits smallLimits() {
    HttpServer::Limits limits;
    limits.headTime = std::chrono::milliseconds(300);
    limits.bodyTime = std::chrono::milliseconds(300);
    limits.bodyRate = 256 * 1024;
    limits.idleTime = std::chrono::milliseconds(600);
    limits.connections = 24;
    limits.unsentBytes = 64 * 1024;
    return limits;
}

// Takes the whole frames a server sent off the front of `bytes`; answers how many hold `word`.
int takeFrames(QByteArray &bytes, QByteArrayView word) {
    int count = 0;
    for (;;) {
        if (bytes.size() < 2) return count;
        qsizetype length = quint8(bytes[1]) & 0x7f;
        qsizetype head = 2;
        if (length == 126) {
            if (bytes.size() < 4) return count;
            length = (quint8(bytes[2]) << 8) | quint8(bytes[3]);
            head = 4;
        } else if (length == 127) {
            if (bytes.size() < 10) return count;
            length = 0;
            for (int i = 2; i < 10; ++i) length = (length << 8) | quint8(bytes[i]);
            head = 10;
        }
        if (bytes.size() < head + length) return count;
        if (QByteArrayView(bytes).sliced(head, length).contains(word)) ++count;
        bytes.remove(0, head + length);
    }
}

// Takes the whole text frames a server sent off the front of `bytes`, as JSON messages.
std::vector<Json> takeMessages(QByteArray &bytes) {
    std::vector<Json> messages;
    for (;;) {
        if (bytes.size() < 2) return messages;
        qsizetype length = quint8(bytes[1]) & 0x7f;
        qsizetype head = 2;
        if (length == 126) {
            if (bytes.size() < 4) return messages;
            length = (quint8(bytes[2]) << 8) | quint8(bytes[3]);
            head = 4;
        } else if (length == 127) {
            if (bytes.size() < 10) return messages;
            length = 0;
            for (int i = 2; i < 10; ++i) length = (length << 8) | quint8(bytes[i]);
            head = 10;
        }
        if (bytes.size() < head + length) return messages;
        if ((quint8(bytes[0]) & 0x0f) == 0x1) messages.push_back(Json::parse(bytes.mid(head, length).toStdString(), nullptr, false));
        bytes.remove(0, head + length);
    }
}

// A message a client sends on a channel.
QByteArray channelMessage(const std::string &topic, const char *event, const std::string &ref, const Json &payload = Json::object()) {
    return clientFrame(0x81, QByteArray::fromStdString(
                                 Json{{"topic", topic}, {"event", event}, {"ref", ref}, {"join_ref", ref}, {"payload", payload}}.dump()));
}

// A join of the topic, bound to inserts into the table (filtered when a filter is given).
QByteArray joinOf(const std::string &topic, const std::string &ref, const QString &token, const char *table = "notifications",
                  const std::string &filter = {}) {
    Json change{{"event", "INSERT"}, {"schema", "public"}, {"table", table}};
    if (!filter.empty()) change["filter"] = filter;
    return channelMessage(topic, "phx_join", ref,
                          {{"config", {{"postgres_changes", Json::array({change})}}}, {"access_token", token.toStdString()}});
}

// The replies among the messages, by their ref: "ok", or the reason of an error.
std::map<std::string, std::string> repliesByRef(const std::vector<Json> &messages) {
    std::map<std::string, std::string> replies;
    for (const Json &message : messages) {
        if (message.value("event", "") != "phx_reply") continue;
        const Json &payload = message["payload"];
        replies[message.value("ref", "")] =
            payload.value("status", "") == "ok" ? "ok" : payload["response"].value("reason", "error");
    }
    return replies;
}

class HostileClients;

struct HostileCase {
    const char *name;
    std::function<void(HostileClients &)> run;
};

void PrintTo(const HostileCase &c, std::ostream *out) { *out << c.name; }

class HostileClients : public BackendTest, public ::testing::WithParamInterface<HostileCase> {
public:
    void SetUp() override {
        BackendTest::SetUp();
        backend.server().setLimits(smallLimits());
        realtime.setMaxUnsentBytes(kRealtimeUnsent);
        userId = signInAs(QStringLiteral("owner@example.com"));
        // An answer of as many bytes as asked.
        backend.mount("/big/", [](const HttpRequest &request) {
            const qsizetype bytes = QByteArray(request.rawQuery()).mid(6).toLongLong();
            return HttpResponse{200, {}, QByteArray(bytes, 'b')};
        });
    }

    [[nodiscard]] quint16 port() const { return backend.url().port(); }
    [[nodiscard]] HttpServer &server() { return backend.server(); }
    void mount(const QByteArray &prefix, HttpServer::Handler handler) { backend.mount(prefix, std::move(handler)); }
    [[nodiscard]] static QByteArray big(qsizetype bytes) {
        return "GET /big/?bytes=" + QByteArray::number(bytes) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }
    [[nodiscard]] int answered(const QByteArray &pathPrefix) const {
        const std::vector<LoggedRequest> log = backend.requests();
        return int(std::count_if(log.begin(), log.end(), [&](const LoggedRequest &logged) {
            return logged.state == LoggedRequest::State::Answered && logged.request.path().startsWith(pathPrefix);
        }));
    }
    // Another client, on a connection of its own, gets its answer.
    void expectOthersServed() {
        RawSocket other(port());
        ASSERT_TRUE(other.connected());
        other.send("GET /rest/v1/customers HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + QByteArray(BackendServer::kKey) +
                   "\r\nAuthorization: Bearer " + accessToken.toUtf8() + "\r\n\r\n");
        EXPECT_EQ(statusOf(other.until([](const QByteArray &got) { return got.contains("\r\n\r\n"); })), 200);
    }
    // A realtime socket joined to the user's notifications.
    std::unique_ptr<RawSocket> subscriber(qint64 readBuffer = 0) {
        std::unique_ptr<RawSocket> socket = upgradedSocket(port(), readBuffer);
        const std::string user = userId.toStdString();
        const Json join{{"topic", "realtime:notifications:" + user},
                        {"event", "phx_join"},
                        {"ref", "1"},
                        {"join_ref", "1"},
                        {"payload",
                         {{"config", {{"postgres_changes", Json::array({{{"event", "INSERT"}, {"schema", "public"},
                                                                         {"table", "notifications"},
                                                                         {"filter", "user_id=eq." + user}}})}}},
                          {"access_token", accessToken.toStdString()}}}};
        socket->send(clientFrame(0x81, QByteArray::fromStdString(join.dump())));
        EXPECT_TRUE(socket->until([](const QByteArray &got) { return got.contains("phx_reply"); }).contains("\"ok\""));
        static_cast<void>(socket->take());
        return socket;
    }

    RealtimeService realtime{backend};
    QString userId;
};

TEST_P(HostileClients, AreHeldWithinTheirLimitsWhileOthersAreServed) {
    GetParam().run(*this);
    if (HasFatalFailure()) return;
    // What is left of them holds little, and the server serves on.
    EXPECT_LE(server().heldBytes(), smallLimits().unsentBytes + kAnswerBytes + HttpRequestReader::kMaxHeadBytes);
    EXPECT_LE(realtime.unsentBytes(), kRealtimeUnsent + 2 * 65536);
    expectOthersServed();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, HostileClients,
    ::testing::Values(
        // A byte now and then of a head that never ends: answered 408 at the head time, though
        // bytes keep arriving.
        HostileCase{"SlowHead",
                    [](HostileClients &t) {
                        std::vector<std::unique_ptr<RawSocket>> slow;
                        for (int i = 0; i < 3; ++i) {
                            slow.push_back(std::make_unique<RawSocket>(t.port()));
                            ASSERT_TRUE(slow.back()->connected());
                            slow.back()->send("GET /big/?bytes=1 HTTP/1.1\r\nX-Slow: ");
                        }
                        QTimer drip;
                        QObject::connect(&drip, &QTimer::timeout, [&] {
                            for (const auto &socket : slow) {
                                if (!socket->closed()) socket->send("s");
                            }
                        });
                        drip.start(40);
                        t.expectOthersServed();
                        for (const auto &socket : slow) EXPECT_EQ(statusOf(socket->untilClosed()), 408);
                    }},
        // Connections on which nothing comes, before a request or after one, are closed.
        HostileCase{"Idle",
                    [](HostileClients &t) {
                        RawSocket silent(t.port());
                        RawSocket keptAlive(t.port());
                        ASSERT_TRUE(silent.connected() && keptAlive.connected());
                        keptAlive.send(HostileClients::big(10));
                        QElapsedTimer clock;
                        clock.start();
                        EXPECT_EQ(silent.untilClosed(), QByteArray());
                        const QByteArray answer = keptAlive.untilClosed();
                        EXPECT_TRUE(silent.closed() && keptAlive.closed());
                        EXPECT_EQ(statusOf(answer), 200);
                        EXPECT_TRUE(answer.endsWith("\r\n\r\n" + QByteArray(10, 'b')));
                        EXPECT_GE(clock.elapsed(), smallLimits().idleTime.count() - 100);
                    }},
        // Beyond the cap a connection is answered 503 and closed at once; the listener goes on.
        HostileCase{"TooManyConnections",
                    [](HostileClients &t) {
                        std::vector<std::unique_ptr<RawSocket>> held;
                        for (int i = 0; i < smallLimits().connections; ++i) {
                            held.push_back(std::make_unique<RawSocket>(t.port()));
                            ASSERT_TRUE(held.back()->connected());
                        }
                        ASSERT_TRUE(waitUntil([&] { return t.server().openConnections() == smallLimits().connections; }));
                        for (int i = 0; i < 4; ++i) {
                            RawSocket extra(t.port());
                            ASSERT_TRUE(extra.connected());
                            extra.send(HostileClients::big(1));
                            EXPECT_EQ(statusOf(extra.untilClosed()), 503);
                        }
                        EXPECT_EQ(t.server().openConnections(), smallLimits().connections);
                        // Idle, they are let go.
                        EXPECT_TRUE(waitUntil([&] { return t.server().openConnections() == 0; }));
                    }},
        // Pipelined requests for large answers from a client that reads none: after the answers
        // the system takes, the rest are not even read, and the client is let go.
        HostileCase{"NeverReadsItsAnswers",
                    [](HostileClients &t) {
                        RawSocket hog(t.port(), 4096);
                        ASSERT_TRUE(hog.connected());
                        QByteArray pipelined;
                        for (int i = 0; i < 40; ++i) pipelined += HostileClients::big(kAnswerBytes);
                        hog.send(pipelined);
                        ASSERT_TRUE(waitUntil([&] { return t.answered("/big/") > 0; }));
                        waitUntil([] { return false; }, 200);
                        EXPECT_LT(t.answered("/big/"), 10);
                        EXPECT_LE(t.server().heldBytes(), smallLimits().unsentBytes + kAnswerBytes + pipelined.size());
                        t.expectOthersServed();
                        EXPECT_TRUE(waitUntil([&] { return t.server().openConnections() == 0; }));
                    }},
        // The same from a client that left at once: nothing more is answered once that shows.
        HostileCase{"LeavesWithItsAnswersPending",
                    [](HostileClients &t) {
                        {
                            RawSocket gone(t.port());
                            ASSERT_TRUE(gone.connected());
                            QByteArray pipelined;
                            for (int i = 0; i < 40; ++i) pipelined += HostileClients::big(kAnswerBytes);
                            gone.send(pipelined);
                        }
                        ASSERT_TRUE(waitUntil([&] { return t.answered("/big/") > 0 && t.server().openConnections() == 0; }));
                        EXPECT_LT(t.answered("/big/"), 10);
                    }},
        // A realtime subscriber that reads nothing while large rows arrive is dropped; one that
        // reads gets them all.
        HostileCase{"RealtimeSubscriberNeverReads",
                    [](HostileClients &t) {
                        std::unique_ptr<RawSocket> hog = t.subscriber(4096);
                        std::unique_ptr<RawSocket> reader = t.subscriber();
                        ASSERT_EQ(t.realtime.openSockets(), 2);
                        Json record{{"user_id", t.userId.toStdString()}, {"kind", "note"}, {"title", "Matje"},
                                    {"body", std::string(64 * 1024, 'b')}};
                        QByteArray arrived;
                        int delivered = 0;
                        for (int i = 0; i < 150; ++i) {
                            record["id"] = idFor("n-" + std::to_string(i));
                            t.realtime.push(QStringLiteral("notifications"), record);
                            ASSERT_TRUE(waitUntil([&] {
                                arrived += reader->take();
                                delivered += takeFrames(arrived, "postgres_changes");
                                return delivered == i + 1;
                            }));
                        }
                        EXPECT_TRUE(waitUntil([&] { return t.realtime.openSockets() == 1; }));
                        EXPECT_FALSE(reader->closed());
                    }},
        // Every message a realtime client sends is handled and forgotten, unless a test keeps the last few.
        HostileCase{"ManyRealtimeMessages",
                    [](HostileClients &t) {
                        std::unique_ptr<RawSocket> socket = upgradedSocket(t.port());
                        const auto beats = [](int from, int count) {
                            QByteArray frames;
                            for (int i = from; i < from + count; ++i) {
                                frames += clientFrame(0x81, QByteArray::fromStdString(Json{{"topic", "phoenix"}, {"event", "heartbeat"},
                                                                                           {"payload", Json::object()},
                                                                                           {"ref", std::to_string(i)}}
                                                                                          .dump()));
                            }
                            return frames;
                        };
                        QByteArray arrived;
                        int replies = 0;
                        const auto repliedTo = [&](int count) {
                            return waitUntil([&] {
                                arrived += socket->take();
                                replies += takeFrames(arrived, "phx_reply");
                                return replies == count;
                            });
                        };
                        socket->send(beats(0, 2000));
                        ASSERT_TRUE(repliedTo(2000));
                        EXPECT_TRUE(t.realtime.received().empty());
                        t.realtime.keepReceived(5);
                        socket->send(beats(2000, 20));
                        ASSERT_TRUE(repliedTo(2020));
                        const std::vector<Json> kept = t.realtime.received();
                        ASSERT_EQ(kept.size(), 5U);
                        EXPECT_EQ(kept.back()["ref"], "2019");
                    }},
        // A request followed by the end of the client's side is answered in full, then closed.
        HostileCase{"HalfClosed",
                    [](HostileClients &t) {
                        std::vector<std::pair<std::unique_ptr<RawSocket>, qsizetype>> clients;
                        for (int i = 0; i < 20; ++i) clients.emplace_back(std::make_unique<RawSocket>(t.port()), 100);
                        // More than the system takes at once.
                        clients.emplace_back(std::make_unique<RawSocket>(t.port()), 6 * kAnswerBytes);
                        for (const auto &[socket, bytes] : clients) {
                            ASSERT_TRUE(socket->connected());
                            socket->send(HostileClients::big(bytes));
                            socket->endSending();
                        }
                        for (const auto &[socket, bytes] : clients) {
                            const QByteArray answer = socket->untilClosed();
                            EXPECT_EQ(statusOf(answer), 200);
                            EXPECT_EQ(answer.size() - answer.indexOf("\r\n\r\n") - 4, bytes);
                            EXPECT_TRUE(socket->closed());
                        }
                    }},
        // A head at the limit is taken, one byte over it refused, whether it arrives whole or its
        // last bytes one by one.
        HostileCase{"HeadAtTheLimit",
                    [](HostileClients &t) {
                        constexpr qsizetype kMax = HttpRequestReader::kMaxHeadBytes;
                        // Decided by the head's bytes: its time must not run out first on a machine
                        // busy with other tests (the checking build took longer than 300 ms).
                        HttpServer::Limits limits = smallLimits();
                        limits.headTime = std::chrono::milliseconds(10000);
                        t.server().setLimits(limits);
                        for (const qsizetype length : {kMax, kMax + 1}) {
                            const QByteArray head = headOfLength(length, "GET /big/?bytes=1 HTTP/1.1\r\nHost: 127.0.0.1");
                            for (const bool inPieces : {false, true}) {
                                RawSocket socket(t.port());
                                ASSERT_TRUE(socket.connected());
                                socket.send(inPieces ? head.left(length - 3) : head);
                                for (qsizetype at = length - 3; inPieces && at < length; ++at) {
                                    waitUntil([] { return false; }, 20);
                                    socket.send(head.mid(at, 1));
                                }
                                const QByteArray answer = socket.until([](const QByteArray &got) { return got.contains("\r\n\r\n"); });
                                EXPECT_EQ(statusOf(answer), length <= kMax ? 200 : 431) << length << (inPieces ? " in pieces" : " whole");
                            }
                        }
                    }},
        // A body that does not keep arriving at the body rate after the body time is answered
        // 408, though its bytes keep coming; one that keeps up is answered, however much longer
        // than the body time it took.
        HostileCase{"SlowBody",
                    [](HostileClients &t) {
                        constexpr qsizetype kLength = 256 * 1024;  // a second at the rate, sent in 800 ms
                        const QByteArray head = "POST /big/?bytes=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                                QByteArray::number(kLength) + "\r\n\r\n";
                        RawSocket slow(t.port());
                        RawSocket steady(t.port());
                        ASSERT_TRUE(slow.connected() && steady.connected());
                        slow.send(head + "{");
                        steady.send(head);
                        QElapsedTimer clock;
                        clock.start();
                        QTimer drip;
                        int pieces = 0;
                        QObject::connect(&drip, &QTimer::timeout, [&] {
                            if (!slow.closed()) slow.send(" ");
                            if (pieces++ < 8) steady.send(QByteArray(kLength / 8, ' '));
                        });
                        drip.start(100);
                        EXPECT_EQ(statusOf(slow.untilClosed()), 408);
                        EXPECT_GE(clock.elapsed(), smallLimits().bodyTime.count() - 50);
                        EXPECT_LT(clock.elapsed(), 700);
                        const QByteArray answered = steady.until([](const QByteArray &got) { return got.contains("\r\n\r\nb"); });
                        EXPECT_EQ(statusOf(answered), 200);
                        EXPECT_GE(clock.elapsed(), 700);
                    }},
        // Large bodies are read while the connections' shared budget has room for them; past it,
        // one is answered 503 before a byte of it is read. A small body is read all the same, and
        // an answered body's room serves the next.
        HostileCase{"BodiesPastTheBudget",
                    [](HostileClients &t) {
                        HttpServer::Limits limits = smallLimits();
                        limits.byteBudget = 2 * 1024 * 1024;
                        // The bodies held wait for their turn longer than a body may take, and
                        // neither they nor their connections run out of time on a machine busy
                        // with other tests.
                        limits.bodyTime = std::chrono::milliseconds(60000);
                        limits.idleTime = std::chrono::milliseconds(60000);
                        t.server().setLimits(limits);
                        constexpr qsizetype kLength = 900 * 1024;
                        const auto head = [](qsizetype length) {
                            return "POST /big/?bytes=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(length) +
                                   "\r\n\r\n";
                        };
                        const auto answered = [](RawSocket &socket) {
                            return statusOf(socket.until([](const QByteArray &got) { return got.contains("\r\n\r\nb"); }));
                        };
                        std::vector<std::unique_ptr<RawSocket>> held;
                        for (int i = 0; i < 2; ++i) {
                            held.push_back(std::make_unique<RawSocket>(t.port()));
                            ASSERT_TRUE(held.back()->connected());
                            held.back()->send(head(kLength) + QByteArray(100, ' '));
                        }
                        ASSERT_TRUE(waitUntil([&] { return t.server().budgetedBytes() >= 2 * kLength; }));
                        RawSocket refused(t.port());
                        ASSERT_TRUE(refused.connected());
                        refused.send(head(kLength) + QByteArray(100, ' '));
                        EXPECT_EQ(statusOf(refused.untilClosed()), 503);
                        RawSocket small(t.port());
                        ASSERT_TRUE(small.connected());
                        small.send(head(HttpServer::kSmallBody) + QByteArray(HttpServer::kSmallBody, ' '));
                        EXPECT_EQ(answered(small), 200);
                        held[0]->send(QByteArray(kLength - 100, ' '));
                        EXPECT_EQ(answered(*held[0]), 200);
                        RawSocket next(t.port());
                        ASSERT_TRUE(next.connected());
                        next.send(head(kLength) + QByteArray(kLength, ' '));
                        EXPECT_EQ(answered(next), 200);
                        held[1]->send(QByteArray(kLength - 100, ' '));
                        EXPECT_EQ(answered(*held[1]), 200);
                    }},
        // Answers their clients do not take count against the same budget: past it, the
        // connections holding the most of them are dropped at once, and a client that reads
        // gets its own.
        HostileCase{"AnswersPastTheBudget",
                    [](HostileClients &t) {
                        // Answers larger than the system's buffers take, of which each hog keeps
                        // more than half of the budget unsent.
                        constexpr qsizetype kHuge = 16 * kAnswerBytes;
                        HttpServer::Limits limits = smallLimits();
                        limits.byteBudget = 20 * kAnswerBytes;
                        // Far longer than dropping them takes even on a busy machine, so that a
                        // hog closed in that time was dropped by the budget, not for idleness.
                        limits.idleTime = std::chrono::milliseconds(6000);
                        t.server().setLimits(limits);
                        std::vector<std::unique_ptr<RawSocket>> hogs;
                        for (int i = 0; i < 8; ++i) {
                            hogs.push_back(std::make_unique<RawSocket>(t.port(), 4096));
                            ASSERT_TRUE(hogs.back()->connected());
                            hogs.back()->send(HostileClients::big(kHuge));
                        }
                        QElapsedTimer clock;
                        clock.start();
                        ASSERT_TRUE(waitUntil([&] { return t.answered("/big/") == 8 && t.server().openConnections() <= 2; }));
                        EXPECT_LT(clock.elapsed(), limits.idleTime.count());
                        EXPECT_LE(t.server().budgetedBytes(), limits.byteBudget);
                        RawSocket reader(t.port());
                        ASSERT_TRUE(reader.connected());
                        reader.send(HostileClients::big(kAnswerBytes));
                        const QByteArray answer = reader.until([](const QByteArray &got) {
                            const qsizetype body = got.indexOf("\r\n\r\n");
                            return body >= 0 && got.size() - body - 4 >= kAnswerBytes;
                        });
                        EXPECT_EQ(statusOf(answer), 200);
                        EXPECT_TRUE(answer.endsWith("\r\n\r\n" + QByteArray(kAnswerBytes, 'b')));
                        // Idle, the rest are let go.
                        EXPECT_TRUE(waitUntil([&] { return t.server().heldBytes() == 0; }, limits.idleTime + std::chrono::seconds(5)));
                    }},
        // A realtime subscriber's unsent messages count against the same budget: past it, the
        // socket holding the most is dropped long before its own limit, and one that reads gets
        // every row.
        HostileCase{"RealtimeSubscriberPastTheBudget",
                    [](HostileClients &t) {
                        HttpServer::Limits limits = smallLimits();
                        limits.byteBudget = 512 * 1024;
                        t.server().setLimits(limits);
                        t.realtime.setMaxUnsentBytes(64 * 1024 * 1024);
                        std::unique_ptr<RawSocket> hog = t.subscriber(4096);
                        std::unique_ptr<RawSocket> reader = t.subscriber();
                        Json record{{"user_id", t.userId.toStdString()}, {"kind", "note"}, {"title", "Matje"},
                                    {"body", std::string(64 * 1024, 'b')}};
                        QByteArray arrived;
                        int delivered = 0;
                        for (int i = 0; i < 150; ++i) {
                            record["id"] = idFor("n-" + std::to_string(i));
                            t.realtime.push(QStringLiteral("notifications"), record);
                            EXPECT_LE(t.server().budgetedBytes(), limits.byteBudget + 2 * 65536);
                            ASSERT_TRUE(waitUntil([&] {
                                arrived += reader->take();
                                delivered += takeFrames(arrived, "postgres_changes");
                                return delivered == i + 1;
                            }));
                        }
                        EXPECT_EQ(t.realtime.openSockets(), 1);
                        EXPECT_FALSE(reader->closed());
                    }},
        // A client's pipelined requests take turns with everyone else's: another client is
        // answered long before the last of them.
        HostileCase{"PipelinedRequestsTakeTurns",
                    [](HostileClients &t) {
                        constexpr int kRequests = 300;
                        t.mount("/slow/", [](const HttpRequest &) {
                            QThread::msleep(2);
                            return HttpResponse{200, {}, "s"};
                        });
                        RawSocket flood(t.port());
                        ASSERT_TRUE(flood.connected());
                        QByteArray pipelined;
                        for (int i = 0; i < kRequests; ++i) pipelined += "GET /slow/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                        flood.send(pipelined);
                        ASSERT_TRUE(waitUntil([&] { return t.answered("/slow/") > 0; }));
                        RawSocket other(t.port());
                        ASSERT_TRUE(other.connected());
                        other.send(HostileClients::big(10));
                        EXPECT_EQ(statusOf(other.until([](const QByteArray &got) { return got.endsWith("bbbbbbbbbb"); })), 200);
                        EXPECT_LT(t.answered("/slow/"), kRequests / 3);
                        EXPECT_TRUE(waitUntil([&] { return t.answered("/slow/") == kRequests; }));
                        EXPECT_EQ(flood.until([](const QByteArray &got) { return got.count("200 OK") == kRequests; }).count("200 OK"), kRequests);
                    }},
        // A realtime socket that sends nothing within the silence time is closed, whether it
        // never joined or went silent after its join; one that beats its heart stays, and the
        // closed ones' connections serve new clients.
        HostileCase{"SilentRealtimeSockets",
                    [](HostileClients &t) {
                        constexpr auto kSilence = std::chrono::milliseconds(400);
                        t.realtime.setSilenceTime(kSilence);
                        std::vector<std::unique_ptr<RawSocket>> silent;
                        for (int i = 0; i < 3; ++i) silent.push_back(upgradedSocket(t.port()));
                        silent.push_back(t.subscriber());
                        std::unique_ptr<RawSocket> beating = t.subscriber();
                        QElapsedTimer clock;
                        clock.start();
                        QTimer beat;
                        QObject::connect(&beat, &QTimer::timeout, [&] {
                            beating->send(channelMessage("phoenix", "heartbeat", std::to_string(clock.elapsed())));
                        });
                        beat.start(100);
                        for (const auto &socket : silent) {
                            const QByteArray answer = socket->untilClosed();
                            EXPECT_TRUE(socket->closed());
                            ASSERT_GE(answer.size(), 4);
                            EXPECT_EQ(quint8(answer[0]), 0x88) << "a close frame";
                            EXPECT_EQ((quint8(answer[2]) << 8) | quint8(answer[3]), 1000);
                        }
                        EXPECT_GE(clock.elapsed(), kSilence.count() - 150);
                        waitUntil([] { return false; }, 2 * int(kSilence.count()));
                        EXPECT_FALSE(beating->closed());
                        EXPECT_EQ(t.realtime.openSockets(), 1);
                        EXPECT_TRUE(waitUntil([&] { return t.server().openConnections() == 1; }));
                    }},
        // A socket joins at most kMaxChannels channels, and its joins keep at most
        // kMaxChannelChars characters: a join past either is refused as the hosted service
        // refuses it, while a topic joined again, or joined after its leave, takes no more room.
        // Other sockets' channels go on.
        HostileCase{"TooManyChannels",
                    [](HostileClients &t) {
                        std::unique_ptr<RawSocket> other = t.subscriber();
                        std::unique_ptr<RawSocket> socket = upgradedSocket(t.port());
                        const QString key = QString::fromLatin1(BackendServer::kKey);
                        constexpr int kMax = int(RealtimeService::kMaxChannels);
                        QByteArray frames;
                        for (int i = 0; i < kMax; ++i) frames += joinOf("realtime:c" + std::to_string(i), std::to_string(i), key);
                        frames += joinOf("realtime:extra", "extra", key);
                        frames += joinOf("realtime:c0", "again", key);
                        frames += channelMessage("realtime:c1", "phx_leave", "leave");
                        frames += joinOf("realtime:extra", "after-leave", key);
                        socket->send(frames);
                        std::vector<Json> messages;
                        QByteArray arrived;
                        ASSERT_TRUE(waitUntil([&] {
                            arrived += socket->take();
                            for (Json &message : takeMessages(arrived)) messages.push_back(std::move(message));
                            return messages.size() == std::size_t(kMax) + 4;
                        }));
                        const std::map<std::string, std::string> replies = repliesByRef(messages);
                        for (int i = 0; i < kMax; ++i) EXPECT_EQ(replies.at(std::to_string(i)), "ok") << i;
                        EXPECT_EQ(replies.at("extra"), "too_many_channels");
                        EXPECT_EQ(replies.at("again"), "ok");
                        EXPECT_EQ(replies.at("leave"), "ok");
                        EXPECT_EQ(replies.at("after-leave"), "ok");
                        EXPECT_EQ(t.realtime.joinedTopics().size(), kMax + 1);

                        // Long topics: a few fill a socket's share of characters.
                        arrived.clear();
                        std::unique_ptr<RawSocket> longer = upgradedSocket(t.port());
                        const std::string topic(RealtimeService::kMaxChannelChars / 4 - 400, 't');
                        QByteArray joins;
                        for (int i = 0; i < 5; ++i) joins += joinOf(topic + std::to_string(i), std::to_string(i), key);
                        longer->send(joins);
                        messages.clear();
                        ASSERT_TRUE(waitUntil([&] {
                            arrived += longer->take();
                            for (Json &message : takeMessages(arrived)) messages.push_back(std::move(message));
                            return messages.size() == 5;
                        }));
                        const std::map<std::string, std::string> longReplies = repliesByRef(messages);
                        for (int i = 0; i < 4; ++i) EXPECT_EQ(longReplies.at(std::to_string(i)), "ok") << i;
                        EXPECT_EQ(longReplies.at("4"), "too_many_channels");

                        // The other socket's channel still gets its rows.
                        t.realtime.insertNotification({{"id", idFor("n-1")}, {"user_id", t.userId.toStdString()}, {"kind", "note"},
                                                       {"title", "Matje"}, {"body", "1"}});
                        EXPECT_TRUE(other->until([](const QByteArray &got) { return got.contains("postgres_changes"); })
                                        .contains("postgres_changes"));
                    }},
        // Realtime sockets have places of their own: one past them is refused 503 and closed,
        // while every place of the plain requests stays free for them.
        HostileCase{"RealtimeSocketsHaveTheirOwnPlaces",
                    [](HostileClients &t) {
                        HttpServer::Limits limits = smallLimits();
                        limits.sockets = 3;
                        t.server().setLimits(limits);
                        std::vector<std::unique_ptr<RawSocket>> sockets;
                        for (int i = 0; i < limits.sockets; ++i) sockets.push_back(t.subscriber());
                        RawSocket extra(t.port());
                        ASSERT_TRUE(extra.connected());
                        extra.send("GET /realtime/v1/websocket?apikey=" + QByteArray(BackendServer::kKey) +
                                   "&vsn=1.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
                        EXPECT_EQ(statusOf(extra.untilClosed()), 503);
                        std::vector<std::unique_ptr<RawSocket>> plain;
                        for (int i = 0; i < limits.connections - 1; ++i) {
                            plain.push_back(std::make_unique<RawSocket>(t.port()));
                            ASSERT_TRUE(plain.back()->connected());
                        }
                        ASSERT_TRUE(waitUntil([&] { return t.server().openConnections() == limits.sockets + limits.connections - 1; }));
                        // The last plain place.
                        t.expectOthersServed();
                        EXPECT_EQ(t.realtime.openSockets(), limits.sockets);
                        for (const auto &socket : sockets) EXPECT_FALSE(socket->closed());
                        plain.clear();
                        EXPECT_TRUE(waitUntil([&] { return t.server().openConnections() == limits.sockets; }));
                    }},
        // A socket that joins no channel as a signed-in user holds a place for nothing: it is
        // closed once its join time has passed, whether it joined with the key alone or joined
        // nothing and beats its heart. A signed-in user's socket stays.
        HostileCase{"SocketsWithoutAUserChannelAreClosed",
                    [](HostileClients &t) {
                        constexpr auto kJoinTime = std::chrono::milliseconds(300);
                        t.realtime.setJoinTime(kJoinTime);
                        std::unique_ptr<RawSocket> keyOnly = upgradedSocket(t.port());
                        std::unique_ptr<RawSocket> beating = upgradedSocket(t.port());
                        std::unique_ptr<RawSocket> user = t.subscriber();
                        keyOnly->send(joinOf("realtime:key-only", "1", QString::fromLatin1(BackendServer::kKey)));
                        QElapsedTimer clock;
                        clock.start();
                        QTimer beat;
                        QObject::connect(&beat, &QTimer::timeout, [&] {
                            for (RawSocket *socket : {beating.get(), user.get()}) {
                                if (!socket->closed()) socket->send(channelMessage("phoenix", "heartbeat", std::to_string(clock.elapsed())));
                            }
                        });
                        beat.start(50);
                        for (RawSocket *socket : {keyOnly.get(), beating.get()}) {
                            QByteArray answer = socket->untilClosed();
                            EXPECT_TRUE(socket->closed());
                            // Past the join's reply and the heartbeats' replies, the close frame.
                            const qsizetype close = answer.lastIndexOf(QByteArray("\x88", 1));
                            ASSERT_GE(close, 0) << answer.toStdString();
                            answer.remove(0, close);
                            ASSERT_GE(answer.size(), 4);
                            EXPECT_EQ((quint8(answer[2]) << 8) | quint8(answer[3]), 1008);
                        }
                        EXPECT_GE(clock.elapsed(), kJoinTime.count() - 100);
                        waitUntil([] { return false; }, 2 * int(kJoinTime.count()));
                        EXPECT_FALSE(user->closed());
                        EXPECT_EQ(t.realtime.openSockets(), 1);
                    }},
        // What a realtime socket reads of a message still arriving counts against the budget,
        // whole once its frame's head announced it: past the budget a socket announcing a large
        // message is closed (1013, try again later) before any more of it is read, while the
        // others finish theirs; a finished message gives its room back.
        HostileCase{"UnfinishedRealtimeMessagesCountInTheBudget",
                    [](HostileClients &t) {
                        HttpServer::Limits limits = smallLimits();
                        limits.byteBudget = 2 * 1024 * 1024;
                        limits.idleTime = std::chrono::milliseconds(60000);
                        t.server().setLimits(limits);
                        t.realtime.setJoinTime(std::chrono::milliseconds(60000));
                        constexpr qsizetype kMessage = 900 * 1024;
                        const QByteArray message = clientFrame(0x81, QByteArray(kMessage, ' '));
                        std::vector<std::unique_ptr<RawSocket>> sockets;
                        for (int i = 0; i < 2; ++i) {
                            sockets.push_back(upgradedSocket(t.port()));
                            sockets.back()->send(message.chopped(1));
                            ASSERT_TRUE(waitUntil([&] { return t.server().budgetedBytes() >= (i + 1) * kMessage; }));
                        }
                        EXPECT_LE(t.server().budgetedBytes(), limits.byteBudget);
                        std::unique_ptr<RawSocket> refused = upgradedSocket(t.port());
                        refused->send(message.chopped(1));
                        const QByteArray answer = refused->untilClosed();
                        ASSERT_GE(answer.size(), 4);
                        EXPECT_EQ(quint8(answer[0]), 0x88) << "a close frame";
                        EXPECT_EQ((quint8(answer[2]) << 8) | quint8(answer[3]), 1013);
                        EXPECT_LE(t.server().budgetedBytes(), limits.byteBudget);
                        // The others finish theirs and are answered on.
                        for (const auto &socket : sockets) {
                            EXPECT_FALSE(socket->closed());
                            socket->send(message.right(1) + channelMessage("phoenix", "heartbeat", "after"));
                            EXPECT_TRUE(socket->until([](const QByteArray &got) { return got.contains("phx_reply"); }).contains("phx_reply"));
                        }
                        EXPECT_LT(t.server().budgetedBytes(), kMessage);
                        std::unique_ptr<RawSocket> next = upgradedSocket(t.port());
                        next->send(message + channelMessage("phoenix", "heartbeat", "next"));
                        EXPECT_TRUE(next->until([](const QByteArray &got) { return got.contains("phx_reply"); }).contains("phx_reply"));
                    }},
        // A large body's JSON counts against the budget as it is built: one that would not fit
        // even alone is answered 413, one that does not fit beside what others hold 503, and
        // nothing of either reaches its route; with the room back, the same body is handled.
        HostileCase{"JsonPastTheBudget",
                    [](HostileClients &t) {
                        HttpServer::Limits limits = smallLimits();
                        limits.byteBudget = 8 * 1024 * 1024;
                        limits.bodyTime = std::chrono::milliseconds(60000);
                        limits.idleTime = std::chrono::milliseconds(60000);
                        t.server().setLimits(limits);
                        auto reached = std::make_shared<int>(0);
                        t.mount("/json/", [reached](const HttpRequest &request) {
                            ++*reached;
                            return HttpResponse::json(200, {{"size", request.json().size()}});
                        });
                        // Lists of empty lists: a value many times its text.
                        const auto lists = [](qsizetype bytes) { return "[" + QByteArray("[],").repeated(bytes / 3) + "[]]"; };
                        const auto post = [&](RawSocket &socket, const QByteArray &body) {
                            socket.send("POST /json/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size()) +
                                        "\r\n\r\n" + body);
                            const QByteArray answer = socket.until([](const QByteArray &got) { return got.endsWith("}"); });
                            socket.forget(answer.size());
                            return std::pair(statusOf(answer), answer.mid(answer.indexOf("\r\n\r\n") + 4));
                        };
                        const QByteArray fits = lists(300 * 1024);
                        RawSocket client(t.port());
                        ASSERT_TRUE(client.connected());
                        EXPECT_EQ(post(client, lists(1024 * 1024)).first, 413);
                        // Another client holds half of the budget with a body still arriving.
                        RawSocket holder(t.port());
                        ASSERT_TRUE(holder.connected());
                        holder.send("POST /json/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(4 * 1024 * 1024) +
                                    "\r\n\r\n[");
                        ASSERT_TRUE(waitUntil([&] { return t.server().budgetedBytes() >= 4 * 1024 * 1024; }));
                        EXPECT_EQ(post(client, fits).first, 503);
                        EXPECT_EQ(*reached, 0);
                        holder.endSending();
                        ASSERT_TRUE(waitUntil([&] { return t.server().budgetedBytes() < 1024 * 1024; }));
                        const auto [status, body] = post(client, fits);
                        EXPECT_EQ(status, 200);
                        EXPECT_EQ(Json::parse(body.toStdString(), nullptr, false), (Json{{"size", 300 * 1024 / 3 + 1}}));
                    }},
        // Requests take turns by what requests alike took lately, in the order they came among
        // those alike: a light request waits for the heavy one being answered, not for one of
        // every client that pipelines heavy ones, nor for a burst of clients that each send one.
        HostileCase{"LightRequestsGoBeforeHeavyOnes",
                    [](HostileClients &t) {
                        // Heavy in the thread's own time, however busy the computer is.
                        t.mount("/heavy/", [](const HttpRequest &) {
                            const qint64 heavy = std::chrono::nanoseconds(HttpServer::kHeavyRequest).count() * kSlowerBuild;
                            const qint64 until = threadTimeNs() + 3 * heavy;
                            while (threadTimeNs() < until) {
                            }
                            return HttpResponse{200, {}, "h"};
                        });
                        std::vector<std::unique_ptr<RawSocket>> heavy;
                        for (int i = 0; i < 4; ++i) {
                            heavy.push_back(std::make_unique<RawSocket>(t.port()));
                            ASSERT_TRUE(heavy.back()->connected());
                            heavy.back()->send(QByteArray("GET /heavy/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").repeated(8));
                        }
                        ASSERT_TRUE(waitUntil([&] { return t.answered("/heavy/") >= 4; }));
                        for (int round = 0; round < 3; ++round) {
                            const int before = t.answered("/heavy/");
                            RawSocket light(t.port());
                            ASSERT_TRUE(light.connected());
                            light.send(HostileClients::big(10));
                            EXPECT_EQ(statusOf(light.until([](const QByteArray &got) { return got.endsWith("bbbbbbbbbb"); })), 200);
                            EXPECT_LE(t.answered("/heavy/") - before, 2) << round;
                        }
                        EXPECT_TRUE(waitUntil([&] { return t.answered("/heavy/") == 32; }));
                        // A burst of a request not seen before: the answer to its first tells
                        // what the others that came with it take.
                        heavy.clear();
                        for (int i = 0; i < 10; ++i) {
                            heavy.push_back(std::make_unique<RawSocket>(t.port()));
                            ASSERT_TRUE(heavy.back()->connected());
                            heavy.back()->send("GET /heavy/?burst HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                        }
                        ASSERT_TRUE(waitUntil([&] { return t.answered("/heavy/") > 32; }));
                        const int before = t.answered("/heavy/");
                        RawSocket light(t.port());
                        ASSERT_TRUE(light.connected());
                        light.send(HostileClients::big(10));
                        EXPECT_EQ(statusOf(light.until([](const QByteArray &got) { return got.endsWith("bbbbbbbbbb"); })), 200);
                        EXPECT_LE(t.answered("/heavy/") - before, 2);
                        EXPECT_TRUE(waitUntil([&] { return t.answered("/heavy/") == 42; }));
                    }}),
    [](const ::testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

// Realtime channels are found by their bindings: a row reaches each channel bound to its table
// with no filter or with a filter its row meets, on any socket, and no other; a channel left, or
// on a socket that closed, gets nothing more.
class RealtimeChannels : public HostileClients {};

TEST_F(RealtimeChannels, ARowReachesEveryChannelItsBindingsMatchAndNoOther) {
    const std::string user = userId.toStdString();
    const std::string stranger = idFor("stranger");
    std::unique_ptr<RawSocket> first = upgradedSocket(port());
    std::unique_ptr<RawSocket> second = upgradedSocket(port());
    std::unique_ptr<RawSocket> closing = upgradedSocket(port());
    const auto joinAll = [&](RawSocket &socket, const std::vector<QByteArray> &joins) {
        QByteArray frames;
        for (const QByteArray &join : joins) frames += join;
        socket.send(frames);
        QByteArray arrived;
        std::size_t replies = 0;
        ASSERT_TRUE(waitUntil([&] {
            arrived += socket.take();
            replies += repliesByRef(takeMessages(arrived)).size();
            return replies == joins.size();
        }));
    };
    joinAll(*first, {joinOf("mine", "1", accessToken, "notifications", "user_id=eq." + user),
                     joinOf("strangers", "2", accessToken, "notifications", "user_id=eq." + stranger),
                     joinOf("all", "3", accessToken), joinOf("customers", "4", accessToken, "customers"),
                     joinOf("kinds", "5", accessToken, "notifications", "kind=eq.note")});
    joinAll(*second, {joinOf("mine", "1", accessToken, "notifications", "user_id=eq." + user), joinOf("left", "2", accessToken)});
    joinAll(*closing, {joinOf("mine", "1", accessToken)});
    second->send(channelMessage("left", "phx_leave", "3"));
    ASSERT_TRUE(second->until([](const QByteArray &got) { return got.contains("phx_reply"); }).contains("\"ok\""));
    static_cast<void>(second->take());
    closing.reset();
    ASSERT_TRUE(waitUntil([&] { return realtime.openSockets() == 2; }));

    realtime.insertNotification({{"id", idFor("n-1")}, {"user_id", user}, {"kind", "note"}, {"title", "Matje"}, {"body", "1"}});
    const auto topicsReached = [](RawSocket &socket, std::size_t expected) {
        std::multiset<std::string> topics;
        QByteArray arrived;
        waitUntil([&] {
            arrived += socket.take();
            for (const Json &message : takeMessages(arrived)) {
                if (message.value("event", "") == "postgres_changes") topics.insert(message.value("topic", ""));
            }
            return topics.size() >= expected;
        });
        waitUntil([] { return false; }, 100);
        arrived += socket.take();
        for (const Json &message : takeMessages(arrived)) topics.insert(message.value("topic", ""));
        return topics;
    };
    EXPECT_EQ(topicsReached(*first, 3), (std::multiset<std::string>{"all", "kinds", "mine"}));
    EXPECT_EQ(topicsReached(*second, 1), (std::multiset<std::string>{"mine"}));
}

// A large body is parsed off the event loop's thread before its route reads it: the route reads
// the same JSON as from a small body, again on a second reading, and a body that is no JSON is
// none either.
class LargeBodies : public HostileClients {};

TEST_F(LargeBodies, ReachTheirRouteParsed) {
    backend.mount("/json/", [](const HttpRequest &request) {
        const Json first = request.json();
        const Json second = request.json();
        if (first.is_discarded() || second.is_discarded()) return HttpResponse::json(400, {{"discarded", first.is_discarded() && second.is_discarded()}});
        return HttpResponse::json(200, {{"same", first == second}, {"size", first.size()}, {"last", first.back()}});
    });
    Json rows = Json::array();
    // Rows of about 25 bytes: four times what is parsed aside.
    for (qsizetype i = 0; i < HttpServer::kParsedAside * 4 / 20; ++i) rows.push_back({{"name", "Ana"}, {"n", i}});
    for (const QByteArray &body : {QByteArray::fromStdString(rows.dump()), QByteArray("[1,2,3]"), QByteArray(HttpServer::kParsedAside * 2, 'x')}) {
        RawSocket socket(port());
        ASSERT_TRUE(socket.connected());
        socket.send("POST /json/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        const QByteArray answer = socket.until([](const QByteArray &got) { return got.endsWith("}"); });
        const Json answered = Json::parse(answer.mid(answer.indexOf("\r\n\r\n") + 4).toStdString(), nullptr, false);
        const Json sent = Json::parse(body.toStdString(), nullptr, false);
        if (sent.is_discarded()) {
            EXPECT_EQ(statusOf(answer), 400);
            EXPECT_EQ(answered, (Json{{"discarded", true}}));
            continue;
        }
        EXPECT_EQ(statusOf(answer), 200);
        EXPECT_EQ(answered, (Json{{"same", true}, {"size", sent.size()}, {"last", sent.back()}})) << body.size();
    }
}

} // namespace
} // namespace tesmaro::test
