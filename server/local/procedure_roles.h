#pragma once

#include "server/local/http_server.h"
#include "server/local/rest_refusal.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tesmaro::test {

class BackendServer;

// What a procedure checks of its caller before it does anything.
struct ProcedureRule {
    enum class Check {
        Roles,    // an active membership, with one of `roles`, of the company its row or p_company names
        Member,   // an active membership of that company, whatever the role
        SignedIn, // a signed-in user; the procedure is about the caller's own account or companies
        Operator, // one of the service's operators
        Anyone,   // nobody in particular: the customer portal, reached by the quote's token
    };
    QString procedure;
    Check check = Check::Roles;
    QStringList roles;
};

// Who may call each procedure: one line for every procedure of the backend. The local backend's
// handlers check their callers against it; the database's procedures check theirs against its
// copy, private.procedure_roles, and the db tests hold the two equal.
class ProcedureRoles {
public:
    [[nodiscard]] static const std::vector<ProcedureRule> &all();
    // The line of a procedure; raises std::logic_error for one the table does not name.
    [[nodiscard]] static const ProcedureRule &of(const QString &procedure);
    // The word the database's table uses for a check ("roles", "member", "signed_in", "operator",
    // "anyone").
    [[nodiscard]] static QString checkName(ProcedureRule::Check check);

    // The signed-in caller of a procedure whose call names a row of `company` (empty when no such
    // row exists). A company of which the caller is no active member answers `unknown`, as a row
    // that does not exist does, so that nobody learns of another company's rows; a member whose
    // role the table does not allow answers 42501.
    static QString require(BackendServer &backend, const HttpRequest &request, const QString &procedure,
                           const QString &company, const RestRefusal &unknown);
    // The same for the row a call names, found or not (null): its company is the row's company_id.
    static QString require(BackendServer &backend, const HttpRequest &request, const QString &procedure,
                           const Json *row, const RestRefusal &unknown);
    // The same for a procedure given its company (p_company): anyone but an active member of it is
    // refused alike, whether the company exists or not.
    static QString require(BackendServer &backend, const HttpRequest &request, const QString &procedure,
                           const QString &company);
    // What a company the caller is no member of answers, when the call names it itself.
    [[nodiscard]] static RestRefusal notAMember();
};

} // namespace tesmaro::test
