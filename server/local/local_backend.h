#pragma once

#include "server/local/admin_procedures.h"
#include "server/local/company_procedures.h"
#include "server/local/invoice_procedures.h"
#include "server/local/mail_out.h"
#include "server/local/portal_procedures.h"
#include "server/local/purchase_procedures.h"
#include "server/local/quote_mail.h"
#include "server/local/quote_procedures.h"
#include "server/local/root_procedures.h"
#include "server/local/social_function.h"
#include "server/local/table_store.h"
#include "server/local/team_procedures.h"
#include "server/local/backend_server.h"
#include "server/local/realtime_service.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace tesmaro::test {

// The local backend as a program runs it for trying Tesmaro on one computer: the test backend's
// services on 127.0.0.1 (sign-in, tables with the hosted schema and row security, the
// procedures that the built screens call, the customer portal's, `send_quote_email` and the
// team's invitations among them, realtime), its tables and sign-in state kept in a SQLite file
// (TableStore), the codes and e-mails that the hosted backend would send printed through `print` with recipient and subject
// (MailOut), and the server functions that need outside services answering that they are not
// available locally: "read-sketch" in its own answer (ok false, error "not_configured"), the
// others with 501 not_available_locally.
class LocalBackend {
public:
    struct Options {
        QString dataFile;
        quint16 port = 0; // 0: any free port
        std::function<void(const QString &line)> print;
        bool verbose = false; // print every request line with its status
        // The e-mail addresses of the service's operators: once confirmed, they see the console.
        QStringList operatorEmails;
        // Keep what a test reads back (BackendServer::keepsRecords, the e-mails sent); a program
        // that runs for months keeps nothing per call.
        bool keepRecords = false;
    };

    // Opens the data file and loads what it holds; raises std::runtime_error when it cannot.
    explicit LocalBackend(Options options);
    ~LocalBackend();
    LocalBackend(const LocalBackend &) = delete;
    LocalBackend &operator=(const LocalBackend &) = delete;

    [[nodiscard]] bool start();
    [[nodiscard]] QUrl url() const { return _backend.url(); }
    [[nodiscard]] BackendServer &backend() { return _backend; }
    // Every e-mail printed so far.
    [[nodiscard]] const MailOut &mail() const { return _mail; }

    // The answer of a server function that the local backend cannot run.
    [[nodiscard]] static HttpResponse notAvailable(const QString &what);
    [[nodiscard]] static QString notAvailableText(const QString &what);

private:
    Options _options;
    std::unique_ptr<TableStore> _store;
    BackendServer _backend;
    RealtimeService _realtime{_backend};
    MailOut _mail;
    QuoteProcedures _quotes{_backend};
    QuoteMail _quoteMail{_backend, _mail};
    PortalProcedures _portal{_backend};
    InvoiceProcedures _invoices{_backend};
    CompanyProcedures _companies{_backend, _backend.auth()};
    RootProcedures _root{_backend, _backend.auth()};
    PurchaseProcedures _purchases{_backend};
    AdminProcedures _admin{_backend, _backend.auth(), &_mail};
    TeamProcedures _team{_backend, _backend.auth(), _mail};
    SocialFunction _social{_backend};
};

} // namespace tesmaro::test
