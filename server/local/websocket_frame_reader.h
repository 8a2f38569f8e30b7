#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <variant>

namespace tesmaro::test {

// Reads what a client sends on a websocket (RFC 6455): its frames, as they arrive, put together
// into messages within a fixed limit, and refuses what a server must not take, with the close
// code to answer it with: a frame that is not masked, has reserved bits or a reserved opcode, a
// length that is not written in its shortest form, a control frame that is fragmented or longer
// than 125 bytes, a continuation without a message to continue or a new message in the middle of
// one, a close frame with a one-byte or unknown code (1002); a frame or message longer than
// kMaxMessageBytes (1009); text or a close reason that is not UTF-8 (1007); a frame longer than
// kSmallMessage that its admission refuses (1013, try again later: what its head announces counts
// in `held` before it is asked). After a refusal it reads nothing more. It never holds more than
// kMaxMessageBytes plus one frame's head of unread bytes; `room` says how much more it takes now.
class WebSocketFrameReader {
public:
    static constexpr qsizetype kMaxMessageBytes = 1024 * 1024;
    // A frame up to this long is read whatever its admission says (a client's joins, heartbeats
    // and tokens are far shorter).
    static constexpr qsizetype kSmallMessage = 64 * 1024;
    // The longest head of a frame: 2 bytes, 8 of length, 4 of mask.
    static constexpr qsizetype kMaxFrameHead = 14;

    enum class Kind { Text, Binary, Close, Ping, Pong };
    struct Message {
        Kind kind = Kind::Text;
        QByteArray payload;
    };
    struct Refusal {
        quint16 closeCode = 1002;
        QByteArray reason;
    };
    // Waiting for more bytes.
    struct More {};
    using Read = std::variant<More, Message, Refusal>;

    // Keeps bytes that arrived: no more than `room()` of them are taken.
    void feed(QByteArrayView bytes);
    // The next whole message (a control frame is one); More while its bytes have not all
    // arrived; the refusal once what arrived cannot be read (and from then on).
    [[nodiscard]] Read next();
    [[nodiscard]] qsizetype room() const;
    [[nodiscard]] bool refused() const { return _refusal.has_value(); }
    // Asked, once a frame's head announces more than kSmallMessage, whether it may be read.
    void setAdmission(std::function<bool()> admits) { _admits = std::move(admits); }
    // The memory it holds: the bytes of the frame being read as its head announced them (or
    // those that arrived, when more), and the message put together from earlier fragments.
    [[nodiscard]] qsizetype held() const;

private:
    Read refuse(quint16 code, const char *reason);

    QByteArray _buffer;
    // The length of the frame being read, head and all, as its head announced it; 0 when its head
    // has not arrived. Whether it was admitted.
    qsizetype _announced = 0;
    bool _admitted = false;
    std::function<bool()> _admits;
    // The data message being put together from its fragments.
    std::optional<Message> _fragmented;
    std::optional<Refusal> _refusal;
};

} // namespace tesmaro::test
