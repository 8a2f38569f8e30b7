/*
 * Answers a websocket upgrade on a socket handed to it, then carries messages both ways. The
 * constructor checks the handshake; after that, arriving bytes go through read() into the frame
 * reader, whose results become signals, pongs or a close. Outgoing frames pass through send(),
 * which enforces the limit on unsent bytes. The _open flag is the shared gate: once it is false no
 * more text is sent and whatever arrives is thrown away, though the socket may still be writing
 * its last bytes.
 */
#include "server/local/websocket_connection.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>

namespace tesmaro::test {
namespace {

// Whether a header's comma-separated list holds the token, without regard to case.
bool listHolds(const QByteArray &list, const QByteArray &token) {
    // "keep-alive, Upgrade" splits into two items, and the second matches "upgrade" once trimmed;
    // only whole items count.
    for (const QByteArray &item : list.split(',')) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool isUpgrade(const HttpRequest &request) {
    // With the abort flag a key holding characters outside base64 decodes to nothing, so its size
    // is 0 and it fails the test for 16.
    return request.method == "GET" && listHolds(request.header("Upgrade"), "websocket") &&
           listHolds(request.header("Connection"), "upgrade") && request.header("Sec-WebSocket-Version") == "13" &&
           QByteArray::fromBase64(request.header("Sec-WebSocket-Key"), QByteArray::AbortOnBase64DecodingErrors).size() == 16;
}

} // namespace

QByteArray WebSocketConnection::acceptKey(const QByteArray &key) {
    // The key is hashed as the text the client sent, not as its 16 decoded bytes; the 20-byte
    // digest becomes 28 base64 characters.
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

QByteArray WebSocketConnection::frame(quint8 opcode, const QByteArray &payload) {
    QByteArray out;
    out.append(char(0x80 | opcode));
    const qsizetype size = payload.size();
    // The length takes the shortest of three forms: 5 is the single byte 0x05, 300 is 126 then
    // 0x01 0x2c, and 70000 is 127 then eight bytes ending in 0x01 0x11 0x70.
    if (size < 126) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(126));
        out.append(char(size >> 8));
        out.append(char(size & 0xff));
    } else {
        out.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8) out.append(char((quint64(size) >> shift) & 0xff));
    }
    return out + payload;
}

WebSocketConnection::WebSocketConnection(QTcpSocket *socket, const HttpRequest &upgrade, const QByteArray &rest,
                                         std::function<bool()> admits, QObject *parent)
    : QObject(parent), _socket(socket), _url(QUrl::fromEncoded(upgrade.target)) {
    _reader.setAdmission(std::move(admits));
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        _open = false;
        Q_EMIT disconnected();
    });
    // A refused upgrade leaves _open false and _silence null, which is why close(), abort() and
    // setSilenceTime() test the timer.
    if (!isUpgrade(upgrade)) {
        socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                  acceptKey(upgrade.header("Sec-WebSocket-Key")) + "\r\n\r\n");
    _open = true;
    _silence = new QTimer(this);
    _silence->setSingleShot(true);
    connect(_silence, &QTimer::timeout, this, [this] { close(1000, "No message within the heartbeat interval"); });
    _silence->start(kSilenceTime);
    // These bytes precede anything still in the socket, so they are fed first; the read() below
    // handles them even if no readyRead follows.
    _reader.feed(rest);
    connect(socket, &QTcpSocket::readyRead, this, &WebSocketConnection::read);
    read();
}

WebSocketConnection::~WebSocketConnection() {
    if (_socket) {
        // Must come before abort(), which makes the socket emit disconnected and would run the
        // handler on an object being destroyed.
        _socket->disconnect(this);
        _socket->abort();
    }
}

void WebSocketConnection::setSilenceTime(std::chrono::milliseconds time) {
    if (_silence == nullptr) return;
    _silence->setInterval(time);
    // A running wait starts over with the new length; one stopped by close() or abort() stays
    // stopped.
    if (_silence->isActive()) _silence->start();
}

void WebSocketConnection::sendText(const QString &text) {
    if (_open) send(frame(0x1, text.toUtf8()));
}

qsizetype WebSocketConnection::unsentBytes() const {
    return _socket ? qsizetype(_socket->bytesToWrite()) : 0;
}

qsizetype WebSocketConnection::heldBytes() const {
    return unsentBytes() + _reader.held() + (_socket ? qsizetype(_socket->bytesAvailable()) : 0);
}

void WebSocketConnection::send(const QByteArray &frame) {
    if (!_socket) return;
    const qint64 waiting = _socket->bytesToWrite();
    // With nothing waiting, a frame of any size is written. At the default limit of 4194304,
    // 4000000 bytes waiting and a frame of 200000 drop the connection.
    if (waiting > 0 && waiting + frame.size() > _maxUnsentBytes) {
        // Dropped from the event loop: the sender may be going through its sockets.
        _open = false;
        QMetaObject::invokeMethod(this, &WebSocketConnection::abort, Qt::QueuedConnection);
        return;
    }
    _socket->write(frame);
    // What the system takes at once does not count as waiting.
    _socket->flush();
}

void WebSocketConnection::close(quint16 code, const QByteArray &reason) {
    if (!_socket) return;
    if (_open) {
        QByteArray payload;
        // The code goes high byte first, 1000 as 0x03 0xe8. Its two bytes leave 123 of a control
        // frame's 125 for the reason.
        payload.append(char(code >> 8));
        payload.append(char(code & 0xff));
        send(frame(0x8, payload + reason.left(123)));
    }
    _open = false;
    if (_silence != nullptr) _silence->stop();
    // What still arrives is dropped: bytes left unread would reset the connection too early.
    _socket->readAll();
    // Unlike abort(), this lets the socket write out what is pending, the close frame included,
    // before it disconnects.
    _socket->disconnectFromHost();
}

void WebSocketConnection::abort() {
    _open = false;
    if (_silence != nullptr) _silence->stop();
    if (_socket) _socket->abort();
}

void WebSocketConnection::read() {
    if (!_socket) return;
    QPointer<WebSocketConnection> self(this);
    for (;;) {
        if (!_open) {
            _socket->readAll();
            return;
        }
        // What the reader has no room for stays in the socket until next() has taken a frame out
        // of the buffer.
        const qsizetype room = _reader.room();
        if (room > 0 && _socket->bytesAvailable() > 0) _reader.feed(_socket->read(std::min(room, _socket->bytesAvailable())));
        const WebSocketFrameReader::Read next = _reader.next();
        if (std::holds_alternative<WebSocketFrameReader::More>(next)) {
            if (_socket->bytesAvailable() > 0 && _reader.room() > 0) continue;
            return;
        }
        if (const auto *refusal = std::get_if<WebSocketFrameReader::Refusal>(&next)) {
            close(refusal->closeCode, refusal->reason);
            return;
        }
        const auto &message = std::get<WebSocketFrameReader::Message>(next);
        // A whole message of any kind restarts the wait, pings and pongs too; a fragment alone
        // does not.
        _silence->start();
        switch (message.kind) {
        case WebSocketFrameReader::Kind::Text:
            Q_EMIT textReceived(QString::fromUtf8(message.payload));
            // A receiver may have deleted this object or its socket, so neither may be touched
            // before this test.
            if (!self || !_socket) return;
            break;
        case WebSocketFrameReader::Kind::Ping: send(frame(0xa, message.payload)); break;
        case WebSocketFrameReader::Kind::Close: close(1000); return;
        case WebSocketFrameReader::Kind::Binary:
        case WebSocketFrameReader::Kind::Pong: break;
        }
    }
}

} // namespace tesmaro::test
