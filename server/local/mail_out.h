#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tesmaro::test {

// The e-mails the hosted backend would send (sign-up and reset codes, invitations, quotes). The
// local backend delivers none: each is printed, recipient and subject first, then its lines
// indented, to the printer (the program's terminal, never a log file), and kept for tests.
class MailOut {
public:
    struct Mail {
        QString to;
        QString subject;
        QStringList lines;
    };
    using Printer = std::function<void(const QString &line)>;

    void setPrinter(Printer printer) { _printer = std::move(printer); }
    void send(Mail mail);
    [[nodiscard]] const std::vector<Mail> &sent() const { return _sent; }

private:
    Printer _printer;
    std::vector<Mail> _sent;
};

} // namespace tesmaro::test
