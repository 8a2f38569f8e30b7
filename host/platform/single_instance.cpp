#include "host/platform/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#endif
#include <unistd.h>

namespace tesmaro {
namespace {

// A start link is a short address; anything longer is no link.
constexpr qsizetype kLongestLink = 16 * 1024;
// Unix sockets take paths of about a hundred bytes.
constexpr qsizetype kLongestSocketPath = 100;
const QByteArray kAnswer = "ok\n";

// Whether the peer runs as this user. Elsewhere than on Linux the socket's file, readable and
// writable by its owner only, keeps other users out.
bool isSameUser(QLocalSocket *socket) {
#if defined(Q_OS_LINUX)
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

} // namespace

SingleInstance::SingleInstance(QString storePath, QObject *parent) : QObject(parent) {
    _base = storePath.isEmpty() ? QDir::temp().filePath(QStringLiteral("tesmaro-%1").arg(getuid())) : std::move(storePath);
}

SingleInstance::~SingleInstance() {
    if (_server) _server->close();
}

QString SingleInstance::lockPath() const {
    return _base + QStringLiteral(".lock");
}

QString SingleInstance::socketName() const {
    const QString beside = _base + QStringLiteral(".socket");
    if (QFile::encodeName(beside).size() <= kLongestSocketPath) return beside;
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(_base), QCryptographicHash::Sha256).toHex().left(24);
    return QDir::temp().filePath(QStringLiteral("tesmaro-%1-%2.socket").arg(getuid()).arg(QString::fromLatin1(digest)));
}

SingleInstance::Claim SingleInstance::claim(const QString &link, std::chrono::milliseconds patience) {
    QDir().mkpath(QFileInfo(lockPath()).absolutePath());
    _lock = std::make_unique<QLockFile>(lockPath());
    // Held for the whole run: only a lock of a process that has ended is stale.
    _lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(patience);
    for (;;) {
        if (_lock->tryLock(0)) {
            listen();
            return Claim::First;
        }
        if (_lock->error() != QLockFile::LockFailedError) {
            // The folder cannot hold a lock (it cannot be written): run unguarded, as the store
            // then keeps nothing another copy could overwrite.
            qWarning().noquote() << "Single instance: the lock file cannot be made; running without it";
            return Claim::First;
        }
        if (handOver(link, std::chrono::milliseconds(std::min<qint64>(2000, std::max<qint64>(1, deadline.remainingTime()))))) {
            return Claim::HandedOver;
        }
        if (deadline.hasExpired()) return Claim::Unanswered;
        // The running copy may be starting up, or ending.
        QThread::msleep(100);
    }
}

bool SingleInstance::takeOver() {
    if (_lock && _lock->isLocked()) return true;
    _lock.reset();
    QFile::remove(lockPath());
    _lock = std::make_unique<QLockFile>(lockPath());
    _lock->setStaleLockTime(0);
    if (!_lock->tryLock(0)) {
        qWarning().noquote() << "Single instance: the lock cannot be taken over; running without it";
        return false;
    }
    listen();
    return true;
}

bool SingleInstance::handOver(const QString &link, std::chrono::milliseconds wait) const {
    QLocalSocket socket;
    socket.connectToServer(socketName());
    if (!socket.waitForConnected(static_cast<int>(wait.count()))) return false;
    socket.write(link.toUtf8().left(kLongestLink) + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(wait.count()))) return false;
    QByteArray answer;
    const QDeadlineTimer deadline(wait);
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
        answer += socket.readAll();
    }
    return answer == kAnswer;
}

void SingleInstance::listen() {
    const QString name = socketName();
    // A socket file left by a copy that was killed; the lock says no copy uses it now.
    QLocalServer::removeServer(name);
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(name)) {
        qWarning().noquote() << "Single instance: cannot listen for later copies:" << _server->errorString();
        return;
    }
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

void SingleInstance::accept() {
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        if (!isSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestLink + 1) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kLongestLink + 2);
    if (!line.endsWith('\n')) {
        socket->abort();
        return;
    }
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT linkReceived(QString::fromUtf8(line.chopped(1)));
}

} // namespace tesmaro
