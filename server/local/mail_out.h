#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tesmaro::test {

// The e-mails the hosted backend would send (sign-up and reset codes, invitations, quotes). The
// local backend delivers none: each is printed, recipient and subject first, then its lines
// indented, to the printer (the program's terminal, never a log file), and kept for tests
// unless set not to keep them.
class MailOut {
public:
    struct Mail {
        QString to;
        QString subject;
        QStringList lines;
    };
    using Printer = std::function<void(const QString &line)>;

    void setPrinter(Printer printer) { _printer = std::move(printer); }
    // Answers whether the e-mail went out: not while the mail service is down.
    bool send(Mail mail);
    [[nodiscard]] const std::vector<Mail> &sent() const { return _sent; }
    // A program that runs for months keeps none of them once printed.
    void setKeepSent(bool keep) { _keepSent = keep; }
    // A mail service that is down sends nothing until it is up again (for tests of that case).
    void setDown(bool down) { _down = down; }

private:
    Printer _printer;
    std::vector<Mail> _sent;
    bool _down = false;
    bool _keepSent = true;
};

} // namespace tesmaro::test
