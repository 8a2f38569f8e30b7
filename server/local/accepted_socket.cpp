/*
 * Runs one accepted connection on a non-blocking descriptor, driven by two socket notifiers on the
 * event loop. Incoming bytes are announced by `readyRead` and fetched by the owner with `read`;
 * outgoing ones are queued by `write`, tried at once, and the rest goes out when the write
 * notifier fires. An orderly close passes through `closeWhenDone` in two halves: this side shuts
 * down when nothing is unsent, and the descriptor closes when the client's end was seen as well. A
 * `_descriptor` of -1 marks the closed state.
 */
#include "server/local/accepted_socket.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tesmaro::test {
namespace {

constexpr qsizetype kReadPiece = 64 * 1024;
// What a closing connection drops in one go, so that a client sending without end does not
// hold the event loop.
constexpr int kDropPieces = 16;

bool wouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

} // namespace

AcceptedSocket::AcceptedSocket(qintptr descriptor, QObject *parent) : QObject(parent), _descriptor(descriptor) {
    const int fd = int(descriptor);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        _peer = QHostAddress(reinterpret_cast<const sockaddr *>(&address));
    }
    _readNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    _writeNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
    // The write notifier fires as long as the socket has room, so it stays off until `sendSome`
    // leaves bytes in the queue; left on, it would wake the event loop without pause.
    _writeNotifier->setEnabled(false);
    connect(_readNotifier, &QSocketNotifier::activated, this, &AcceptedSocket::readable);
    connect(_writeNotifier, &QSocketNotifier::activated, this, &AcceptedSocket::writable);
}

AcceptedSocket::~AcceptedSocket() {
    closeDescriptor();
}

QByteArray AcceptedSocket::read(qsizetype max) {
    QByteArray out;
    if (isClosed() || _ended || _closing) return out;
    while (out.size() < max) {
        const qsizetype at = out.size();
        const qsizetype want = std::min(kReadPiece, max - at);
        out.resize(at + want);
        const ssize_t got = ::recv(int(_descriptor), out.data() + at, size_t(want), 0);
        // Cuts the buffer back to what arrived; a failed `recv` returns -1, which counts as 0
        // bytes here.
        out.resize(at + std::max<qsizetype>(0, got));
        if (got > 0) continue;
        if (got == 0) {
            _ended = true;
            // After the client's end the descriptor stays readable, so a notifier left on would
            // fire again and again.
            _readNotifier->setEnabled(false);
            break;
        }
        if (errno == EINTR) continue;
        if (wouldBlock()) break;
        fail();
        break;
    }
    return out;
}

void AcceptedSocket::setReading(bool reading) {
    if (isClosed() || _ended || _closing) return;
    _readNotifier->setEnabled(reading);
}

void AcceptedSocket::readable() {
    if (_closing) {
        drop();
        return;
    }
    Q_EMIT readyRead();
}

void AcceptedSocket::drop() {
    char scratch[16 * 1024];
    // At most 16 pieces of 16 KiB, 256 KiB in all, go per call; the notifier fires again for what
    // still waits.
    for (int piece = 0; piece < kDropPieces && !isClosed(); ++piece) {
        const ssize_t got = ::recv(int(_descriptor), scratch, sizeof(scratch), 0);
        if (got > 0) continue;
        if (got == 0) {
            _ended = true;
            _readNotifier->setEnabled(false);
            closeWhenDone();
            return;
        }
        if (errno == EINTR) continue;
        if (!wouldBlock()) fail();
        return;
    }
}

void AcceptedSocket::write(const QByteArray &bytes) {
    if (isClosed() || _closing || bytes.isEmpty()) return;
    _queue.push_back(bytes);
    _unsent += bytes.size();
    sendSome();
}

void AcceptedSocket::sendSome() {
    while (!_queue.empty() && !isClosed()) {
        const QByteArray &front = _queue.front();
        const ssize_t sent = ::send(int(_descriptor), front.constData() + _sentOfFront, size_t(front.size() - _sentOfFront),
                                    MSG_NOSIGNAL);
        if (sent > 0) {
            _sentOfFront += sent;
            _unsent -= sent;
            // The front piece leaves the queue only when it is sent whole: after 300 of 1000
            // bytes, `_sentOfFront` is 300 and the next `send` starts there.
            if (_sentOfFront == front.size()) {
                _queue.pop_front();
                _sentOfFront = 0;
            }
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && wouldBlock()) break;
        fail();
        return;
    }
    if (!isClosed()) _writeNotifier->setEnabled(!_queue.empty());
}

void AcceptedSocket::writable() {
    const qsizetype before = _unsent;
    sendSome();
    if (isClosed()) return;
    if (_closing) closeWhenDone();
    // Tells of progress only if bytes went out and the socket is still open, since `closeWhenDone`
    // may just have closed it.
    if (!isClosed() && _unsent < before) Q_EMIT bytesSent();
}

void AcceptedSocket::closeAfterSending() {
    if (isClosed() || _closing) return;
    _closing = true;
    // Reading may have been paused by `setReading`; it must be on again here, or the client's end
    // would go unnoticed. Once that end was seen, it stays off.
    _readNotifier->setEnabled(!_ended);
    closeWhenDone();
}

void AcceptedSocket::closeWhenDone() {
    if (isClosed() || _unsent > 0) return;
    if (_ended) {
        closeDescriptor();
        QMetaObject::invokeMethod(this, &AcceptedSocket::finished, Qt::QueuedConnection);
        return;
    }
    if (!_shutDown) {
        ::shutdown(int(_descriptor), SHUT_WR);
        _shutDown = true;
    }
}

void AcceptedSocket::fail() {
    closeDescriptor();
    QMetaObject::invokeMethod(this, &AcceptedSocket::finished, Qt::QueuedConnection);
}

void AcceptedSocket::abort() {
    closeDescriptor();
}

void AcceptedSocket::closeDescriptor() {
    if (_descriptor < 0) return;
    _readNotifier->setEnabled(false);
    _writeNotifier->setEnabled(false);
    ::close(int(_descriptor));
    _descriptor = -1;
    _queue.clear();
    _sentOfFront = 0;
    _unsent = 0;
}

qintptr AcceptedSocket::release() {
    const qintptr descriptor = _descriptor;
    if (descriptor < 0) return descriptor;
    // A notifier left registered on the descriptor would clash with its next owner's.
    _readNotifier->setEnabled(false);
    _writeNotifier->setEnabled(false);
    _descriptor = -1;
    _queue.clear();
    _unsent = 0;
    return descriptor;
}

} // namespace tesmaro::test
