#include "server/local/mail_out.h"

namespace tesmaro::test {

void MailOut::send(Mail mail) {
    if (_printer) {
        _printer(QStringLiteral("E-mail to %1: %2").arg(mail.to, mail.subject));
        for (const QString &line : mail.lines) _printer(QStringLiteral("    ") + line);
    }
    _sent.push_back(std::move(mail));
}

} // namespace tesmaro::test
