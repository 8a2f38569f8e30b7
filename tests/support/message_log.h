#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tesmaro::test {

// Collects the messages that the code under test writes through Qt's logging (qDebug and the
// like) while it exists, and puts the previous handler back when it goes.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    [[nodiscard]] const QStringList &messages() const { return _messages; }
    // The messages that begin with the prefix.
    [[nodiscard]] QStringList startingWith(const QString &prefix) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QStringList _messages;
    QtMessageHandler _previous;
    MessageLog *_outer;
};

} // namespace tesmaro::test
