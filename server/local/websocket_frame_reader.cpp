/*
 * Turns a byte stream into whole websocket messages. feed() appends to _buffer, and next() parses
 * the frame at its front, starting again from the head on each call until all of the frame is
 * there. Data frames gather in _fragmented until one has the final bit, while control frames are
 * returned at once. A refusal is kept and empties everything else, so later calls to next() repeat
 * it and room() stays 0. Callers feed and then call next() until it returns More.
 */
#include "server/local/websocket_frame_reader.h"

#include <QStringDecoder>

#include <algorithm>

namespace tesmaro::test {
namespace {

bool isUtf8(const QByteArray &bytes) {
    // Stateless: a sequence cut off at the end is an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is converted to a QString, so hasError() means
    // nothing without this otherwise unread variable.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The close codes a peer may send.
bool isCloseCode(quint16 code) {
    // 1005 and 1006 fall in the gap because they only report a missing code or a lost connection
    // and are not sent in a frame.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

} // namespace

qsizetype WebSocketFrameReader::room() const {
    if (_refusal) return 0;
    return std::max<qsizetype>(0, kMaxMessageBytes + kMaxFrameHead - _buffer.size());
}

qsizetype WebSocketFrameReader::held() const {
    // A head announcing 1000000 bytes makes this at least 1000014 at once, however few have
    // arrived. Capacity is used for the fragments because appending can reserve more than their
    // size.
    return std::max(_buffer.size(), _announced) + (_fragmented ? _fragmented->payload.capacity() : 0);
}

void WebSocketFrameReader::feed(QByteArrayView bytes) {
    // Bytes beyond room() are cut off, not kept for later, so a caller with more must hold on to
    // the rest itself.
    _buffer.append(bytes.first(std::min(bytes.size(), room())));
}

WebSocketFrameReader::Read WebSocketFrameReader::refuse(quint16 code, const char *reason) {
    _refusal = Refusal{code, QByteArray(reason)};
    // Assigning a new array frees the memory at once, so held() falls to 0.
    _buffer = QByteArray();
    _announced = 0;
    _fragmented.reset();
    return *_refusal;
}

WebSocketFrameReader::Read WebSocketFrameReader::next() {
    for (;;) {
        if (_refusal) return *_refusal;
        if (_buffer.size() < 2) return More{};
        // For 0x81 0x85 this reads a final text frame, masked, with 5 bytes of payload.
        const auto first = static_cast<quint8>(_buffer[0]);
        const auto second = static_cast<quint8>(_buffer[1]);
        const bool fin = (first & 0x80) != 0;
        const quint8 opcode = first & 0x0f;
        if ((first & 0x70) != 0) return refuse(1002, "reserved bits set");
        if (opcode > 0x2 && opcode < 0x8) return refuse(1002, "reserved opcode");
        if (opcode > 0xa) return refuse(1002, "reserved opcode");
        if ((second & 0x80) == 0) return refuse(1002, "a client's frame must be masked");
        const bool control = opcode >= 0x8;
        quint64 length = second & 0x7f;
        qsizetype at = 2;
        if (length == 126) {
            if (_buffer.size() < 4) return More{};
            length = (quint64(quint8(_buffer[2])) << 8) | quint8(_buffer[3]);
            // 126 followed by 0x00 0x7d would mean 125, which fits the single byte and is refused.
            if (length < 126) return refuse(1002, "length not in its shortest form");
            at = 4;
        } else if (length == 127) {
            if (_buffer.size() < 10) return More{};
            length = 0;
            for (int index = 2; index < 10; ++index) length = (length << 8) | quint8(_buffer[index]);
            if ((length >> 63) != 0) return refuse(1002, "length out of range");
            if (length <= 0xffff) return refuse(1002, "length not in its shortest form");
            at = 10;
        }
        if (control && (!fin || length > 125)) return refuse(1002, "a control frame is short and whole");
        const qsizetype held = _fragmented ? _fragmented->payload.size() : 0;
        // Earlier fragments count too: with 1000000 bytes held, the next may bring 48576 at most.
        // The test must come before length is cast to qsizetype and used to reserve memory.
        if (!control && length > quint64(kMaxMessageBytes - held)) return refuse(1009, "message too big");
        // Head, mask and payload: a length of 300 gives 4 + 4 + 300 = 308.
        const qsizetype frameBytes = at + 4 + qsizetype(length);
        if (_buffer.size() < frameBytes) {
            // True once per frame, when its length is first known; later calls for the same frame
            // keep the answer in _admitted.
            if (_announced != frameBytes) {
                // Counted as announced from now on, and asked for before any more of it is read.
                _announced = frameBytes;
                _admitted = qsizetype(length) <= kSmallMessage;
                // Room for the whole frame at once: a large one is not copied each time it grows.
                _buffer.reserve(frameBytes);
            }
            if (!_admitted) {
                if (_admits && !_admits()) return refuse(1013, "try again later");
                _admitted = true;
            }
            return More{};
        }
        // Cleared so that a following frame of the same length is treated as new and asked for
        // again.
        _announced = 0;

        // The mask is a view into _buffer, so the payload has to be unmasked before the frame is
        // removed below.
        const QByteArrayView mask(_buffer.constData() + at, 4);
        QByteArray payload = _buffer.mid(at + 4, qsizetype(length));
        for (qsizetype index = 0; index < payload.size(); ++index) payload[index] = char(payload[index] ^ mask[index % 4]);
        _buffer.remove(0, frameBytes);
        // A large frame's room is not kept for the small ones after it.
        if (_buffer.capacity() > kSmallMessage && _buffer.size() <= kSmallMessage) _buffer = QByteArray(_buffer.constData(), _buffer.size());

        // Control frames leave _fragmented alone, so a ping between two fragments does not disturb
        // the message.
        if (control) {
            if (opcode == 0x9) return Message{Kind::Ping, payload};
            if (opcode == 0xa) return Message{Kind::Pong, payload};
            // An empty close is accepted; with a payload, the first two bytes are the code and the
            // rest the reason.
            if (payload.size() == 1) return refuse(1002, "a close code has two bytes");
            if (payload.size() >= 2) {
                const quint16 code = quint16((quint8(payload[0]) << 8) | quint8(payload[1]));
                if (!isCloseCode(code)) return refuse(1002, "not a close code");
                if (!isUtf8(payload.mid(2))) return refuse(1007, "a close reason is text");
            }
            return Message{Kind::Close, payload};
        }
        if (opcode == 0x0) {
            if (!_fragmented) return refuse(1002, "a continuation of no message");
            _fragmented->payload += payload;
        } else {
            if (_fragmented) return refuse(1002, "a new message in the middle of one");
            _fragmented = Message{opcode == 0x1 ? Kind::Text : Kind::Binary, payload};
        }
        if (!fin) continue;
        Message whole = std::move(*_fragmented);
        _fragmented.reset();
        // Checked only on the whole message, since a fragment may end in the middle of a
        // character.
        if (whole.kind == Kind::Text && !isUtf8(whole.payload)) return refuse(1007, "text is UTF-8");
        return whole;
    }
}

} // namespace tesmaro::test
