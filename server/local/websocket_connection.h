#pragma once

#include "server/local/http_request.h"
#include "server/local/websocket_frame_reader.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QTcpSocket;
class QTimer;

namespace tesmaro::test {

// The server's side of one websocket (RFC 6455) on a connection that the HTTP server handed over
// with its upgrade request. An upgrade that is not one (no GET, no websocket upgrade, a version
// other than 13, no key of 16 bytes) is answered 400 and closed. Frames are read by
// WebSocketFrameReader: what it refuses is answered with a close frame of its code and the
// connection closed; pings are answered, a close is answered and ends the connection. Text
// messages arrive through `textReceived`. A client that falls behind, with more than
// `maxUnsentBytes` of frames it has not taken, is dropped instead of held in memory; one that
// sends no message for `silenceTime`, from its opening or its last message, is closed (1000); a
// large message is read only while its admission allows (else closed with 1013).
class WebSocketConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxUnsentBytes = 4 * 1024 * 1024;
    // The official realtime client joins at once and sends a heartbeat every 25 to 30 seconds;
    // a socket silent for longer, with a margin, holds a connection for nothing.
    static constexpr std::chrono::milliseconds kSilenceTime{45'000};

    // Takes the socket (it becomes this object's); `rest` holds what arrived after the request.
    // `admits` is asked, once a frame longer than WebSocketFrameReader::kSmallMessage is announced
    // (and counted in heldBytes), whether it may be read; none admits every frame.
    WebSocketConnection(QTcpSocket *socket, const HttpRequest &upgrade, const QByteArray &rest, std::function<bool()> admits = {},
                        QObject *parent = nullptr);
    ~WebSocketConnection() override;

    // The address of the upgrade, for its path and query.
    [[nodiscard]] const QUrl &requestUrl() const { return _url; }
    [[nodiscard]] bool isOpen() const { return _open; }

    void sendText(const QString &text);
    // Frames waiting for the client to take them.
    [[nodiscard]] qsizetype unsentBytes() const;
    // What the connection holds in memory: those, and what it read of the messages still
    // arriving (counted whole once a frame's head announces it) or has not read yet.
    [[nodiscard]] qsizetype heldBytes() const;
    void setMaxUnsentBytes(qsizetype bytes) { _maxUnsentBytes = bytes; }
    void setSilenceTime(std::chrono::milliseconds time);
    // Sends a close frame and ends the connection.
    void close(quint16 code, const QByteArray &reason = {});
    // Ends the connection at once, as a dropped connection.
    void abort();

    // The frame a server sends (never masked), for tests that speak the protocol by hand.
    [[nodiscard]] static QByteArray frame(quint8 opcode, const QByteArray &payload);
    // The answer to a handshake key.
    [[nodiscard]] static QByteArray acceptKey(const QByteArray &key);

Q_SIGNALS:
    void textReceived(const QString &text);
    void disconnected();

private:
    void read();
    // Sends one frame, unless the frames before it still wait beyond the limit: then the
    // connection is dropped.
    void send(const QByteArray &frame);

    QPointer<QTcpSocket> _socket;
    QTimer *_silence = nullptr;
    WebSocketFrameReader _reader;
    QUrl _url;
    bool _open = false;
    qsizetype _maxUnsentBytes = kMaxUnsentBytes;
};

} // namespace tesmaro::test
