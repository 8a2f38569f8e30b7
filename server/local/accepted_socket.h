#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

#include <deque>

class QSocketNotifier;

namespace tesmaro::test {

// The server's end of one accepted TCP connection, read and written on its descriptor, so that
// the server reads only when it wants more, learns when the client has sent its last byte (a
// half-close, after which what it asked is still answered), and knows how many bytes of its
// answers still wait unsent. Nothing is read or written once the connection broke; a break is
// reported by `finished`, never from inside a call.
class AcceptedSocket : public QObject {
    Q_OBJECT
public:
    // Takes the descriptor of an accepted connection (it becomes this object's).
    explicit AcceptedSocket(qintptr descriptor, QObject *parent = nullptr);
    ~AcceptedSocket() override;
    AcceptedSocket(const AcceptedSocket &) = delete;
    AcceptedSocket &operator=(const AcceptedSocket &) = delete;

    [[nodiscard]] const QHostAddress &peer() const { return _peer; }
    // The bytes that arrived, at most `max` of them (none when nothing waits).
    [[nodiscard]] QByteArray read(qsizetype max);
    // The client has sent its last byte, and every byte before it was read.
    [[nodiscard]] bool ended() const { return _ended; }
    // Closed, by a break or by this end: nothing more is read or written.
    [[nodiscard]] bool isClosed() const { return _descriptor < 0; }
    // Whether `readyRead` is emitted when bytes arrive (when not, they wait in the system).
    void setReading(bool reading);
    // Sends the bytes as the client takes them; what it does not take yet waits here.
    void write(const QByteArray &bytes);
    [[nodiscard]] qsizetype unsent() const { return _unsent; }
    // What those bytes hold in memory: the answer being sent is held whole until its last byte
    // went.
    [[nodiscard]] qsizetype held() const { return _unsent + _sentOfFront; }
    // Sends what is unsent, ends this side and closes once the client has ended too (what it
    // still sends meanwhile is dropped); `finished` then.
    void closeAfterSending();
    [[nodiscard]] bool closing() const { return _closing; }
    // Closes at once, dropping what is unsent; no `finished`.
    void abort();
    // Gives the descriptor away, with no notifier left on it: this object holds nothing then.
    [[nodiscard]] qintptr release();

Q_SIGNALS:
    // Bytes, or the client's end, arrived. The notice is level-triggered: it comes again while
    // bytes wait, so the receiver reads until none are left or stops reading (`setReading`).
    void readyRead();
    // Some unsent bytes went out.
    void bytesSent();
    // The connection closed by itself: it broke, or its closing is done.
    void finished();

private:
    void readable();
    void writable();
    // Sends as much as the client takes now.
    void sendSome();
    // Ends this side once nothing is unsent; closes when the client has ended as well.
    void closeWhenDone();
    // Reads and drops what arrives while closing.
    void drop();
    void closeDescriptor();
    // Closes and reports `finished` from the event loop.
    void fail();

    qintptr _descriptor = -1;
    QHostAddress _peer;
    QSocketNotifier *_readNotifier = nullptr;
    QSocketNotifier *_writeNotifier = nullptr;
    std::deque<QByteArray> _queue;
    qsizetype _sentOfFront = 0;
    qsizetype _unsent = 0;
    bool _ended = false;
    bool _closing = false;
    bool _shutDown = false;
};

} // namespace tesmaro::test
