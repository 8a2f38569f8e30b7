// Bytes that are no request the local backend can read, sent straight to its socket: each is
// answered with its refusal and its connection closed, within fixed limits on what a connection
// holds, and everyone else is served on. The same for the frames of the realtime socket.
#include "server/local/http_request_reader.h"
#include "server/local/realtime_service.h"
#include "server/local/websocket_connection.h"
#include "server/local/websocket_frame_reader.h"
#include "tests/support/backend_test.h"
#include "tests/support/wait_until.h"

#include <QTcpSocket>

#include <ostream>

namespace tesmaro::test {
namespace {

// A raw connection to the local backend.
class RawSocket {
public:
    explicit RawSocket(quint16 port) { _socket.connectToHost(QStringLiteral("127.0.0.1"), port); }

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
    void forget(qsizetype bytes) { _received.remove(0, bytes); }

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

// The realtime socket: a client's frame that is no frame a server may take closes that socket
// with the code of its fault; other sockets go on.
QByteArray clientFrame(quint8 first, const QByteArray &payload, bool masked = true, QByteArray length = {}) {
    QByteArray out(1, char(first));
    const QByteArray mask = QByteArray::fromHex("37fa213d");
    if (length.isEmpty()) {
        if (payload.size() < 126) {
            length = QByteArray(1, char(payload.size()));
        } else {
            length = QByteArray(1, char(126));
            length.append(char(payload.size() >> 8));
            length.append(char(payload.size() & 0xff));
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

struct FrameCase {
    const char *name;
    QByteArray bytes;
    int closeCode; // 0: accepted, answered with a reply
};

void PrintTo(const FrameCase &c, std::ostream *out) { *out << c.name; }

class RealtimeFrames : public BackendTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    // A socket that went through the handshake.
    std::unique_ptr<RawSocket> upgraded() {
        auto socket = std::make_unique<RawSocket>(backend.url().port());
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
        FrameCase{"ACloseWithNoCode", clientFrame(0x88, QByteArray::fromHex("03e7")), 1002}),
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

} // namespace
} // namespace tesmaro::test
