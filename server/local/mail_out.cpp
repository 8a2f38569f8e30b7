/*
 * Prints each e-mail through the printer, if one is set, and answers whether it counts as sent.
 */
#include "server/local/mail_out.h"

namespace tesmaro::test {

bool MailOut::send(Mail mail) {
    if (_down) {
        if (_printer) _printer(QStringLiteral("E-mail to %1 not sent: the mail service is down").arg(mail.to));
        return false;
    }
    if (_printer) {
        _printer(QStringLiteral("E-mail to %1: %2").arg(mail.to, mail.subject));
        for (const QString &line : mail.lines) _printer(QStringLiteral("    ") + line);
    }
    // Moved away last, because the lines above still read it.
    if (_keepSent) _sent.push_back(std::move(mail));
    return true;
}

} // namespace tesmaro::test
