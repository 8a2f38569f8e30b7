/*
 * Chains Qt message handlers: each log saves the handler and the log that were active before it,
 * so nested logs must be destroyed in reverse order.
 */
#include "tests/support/message_log.h"

namespace tesmaro::test {
namespace {

MessageLog *current = nullptr;

} // namespace

MessageLog::MessageLog() : _previous(qInstallMessageHandler(&MessageLog::handle)), _outer(current) {
    current = this;
}

MessageLog::~MessageLog() {
    current = _outer;
    qInstallMessageHandler(_previous);
}

QStringList MessageLog::startingWith(const QString &prefix) const {
    QStringList found;
    for (const QString &message : _messages) {
        if (message.startsWith(prefix)) found << message;
    }
    return found;
}

void MessageLog::handle(QtMsgType, const QMessageLogContext &, const QString &message) {
    // Only the innermost log gets the message; it is not passed on to `_previous`.
    if (current != nullptr) current->_messages << message;
}

} // namespace tesmaro::test
