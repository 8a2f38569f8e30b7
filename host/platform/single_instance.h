#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tesmaro {

// One program per user account: two copies would each keep their own outbox in memory and save
// it over the other's. The first copy holds a lock file beside the local store and listens on a
// local socket beside it; a later copy hands its start link to that copy and ends. Only a peer
// of the same user is heard.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,       // this copy runs; later copies hand their links to it
        HandedOver,  // another copy runs and took the link; this one ends
        Unanswered,  // the lock cannot be checked and nobody answers: the user decides (takeOver)
    };

    // `storePath` is the local store's file; empty when the platform names no data folder.
    explicit SingleInstance(QString storePath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands the link (empty for none) to the copy that holds it,
    // trying for at most `patience` while that copy starts up.
    [[nodiscard]] Claim claim(const QString &link, std::chrono::milliseconds patience = std::chrono::seconds(5));

    // After Unanswered, when the user starts anyway: the lock that could not be checked (left
    // empty, written on another computer, or held by a copy that does not answer) is replaced
    // by this copy's, which listens for later launches. False when the lock cannot be taken
    // even so; this copy then runs without it.
    [[nodiscard]] bool takeOver();

    [[nodiscard]] QString lockPath() const;
    [[nodiscard]] QString socketName() const;

Q_SIGNALS:
    // A later copy was started with this link (empty when it had none).
    void linkReceived(const QString &link);

private:
    void listen();
    void accept();
    void read(QLocalSocket *socket);
    [[nodiscard]] bool handOver(const QString &link, std::chrono::milliseconds wait) const;

    QString _base;
    std::unique_ptr<QLockFile> _lock;
    QLocalServer *_server = nullptr;
};

} // namespace tesmaro
