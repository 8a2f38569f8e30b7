/*
 * Keeps one table of what each procedure checks of its caller, and carries out the checks that
 * depend on a company. The require overloads all end in the one that takes a company id and a
 * refusal: it identifies the caller, finds the caller's role in that company, and only then reads
 * the procedure's line. A row, or a company given without a refusal, is first turned into those
 * arguments. The table is built once and never changes, so no state passes from call to call.
 */
#include "server/local/procedure_roles.h"

#include "server/local/backend_server.h"
#include "server/local/company_roles.h"

#include <stdexcept>

namespace tesmaro::test {
namespace {

using Check = ProcedureRule::Check;

// Without roles the list stays empty, which fits the checks other than Roles; a Roles line left
// without them would refuse every member.
ProcedureRule rule(const char *procedure, Check check, QStringList roles = {}) {
    return {QString::fromLatin1(procedure), check, std::move(roles)};
}

} // namespace

const std::vector<ProcedureRule> &ProcedureRoles::all() {
    // Built on the first call and kept until the program ends, so the references handed out by
    // all() and of() stay valid.
    static const std::vector<ProcedureRule> rules{
        rule("create_quote_with_id", Check::Roles, roles::kQuoteRoles),
        rule("create_quote_for_measurement", Check::Roles, roles::kQuoteRoles),
        rule("link_measurement_quote", Check::Roles, roles::kQuoteRoles),
        rule("recalc_quote", Check::Roles, roles::kQuoteRoles),
        rule("save_quote_item", Check::Roles, roles::kQuoteRoles),
        rule("delete_quote_item", Check::Roles, roles::kQuoteRoles),
        rule("set_quote_total", Check::Roles, roles::kQuoteRoles),
        rule("send_quote_email", Check::Roles, roles::kQuoteRoles),
        rule("quote_to_order", Check::Roles, roles::kOrderMakers),
        rule("scan_unit", Check::Roles, roles::kProductionRoles),
        rule("fill_item_costs", Check::Roles, roles::kCostRoles),
        rule("create_purchase_order", Check::Roles, roles::kCostRoles),
        rule("receive_purchase_order", Check::Roles, roles::kCostRoles),
        rule("create_invoice", Check::Roles, roles::kFinanceRoles),
        rule("invoice_from_quote", Check::Roles, roles::kFinanceRoles),
        rule("invite_member", Check::Roles, roles::kManagers),
        rule("resend_invite", Check::Roles, roles::kManagers),
        // Any member but the owner leaves; the procedure tells the owner so itself.
        rule("leave_company", Check::Member),
        rule("create_company", Check::SignedIn),
        rule("track_open", Check::SignedIn),
        rule("is_platform_admin", Check::SignedIn),
        rule("mark_notifications_read", Check::SignedIn),
        rule("delete_my_account", Check::SignedIn),
        rule("admin_overview", Check::Operator),
        rule("admin_insights", Check::Operator),
        rule("admin_send_email", Check::Operator),
        rule("admin_send_push", Check::Operator),
        rule("admin_company_detail", Check::Operator),
        rule("admin_update_company", Check::Operator),
        rule("portal_quote", Check::Anyone),
        rule("portal_decline", Check::Anyone),
        rule("portal_accept", Check::Anyone),
    };
    return rules;
}

const ProcedureRule &ProcedureRoles::of(const QString &procedure) {
    // Names compare exactly, case included, and the first match wins, so a second line for the
    // same procedure would have no effect.
    for (const ProcedureRule &line : all()) {
        if (line.procedure == procedure) return line;
    }
    // A name absent from the table is a programming mistake, not a refusal for the caller. Through
    // require it surfaces only once the caller proves to be a member, because the membership is
    // looked up first.
    throw std::logic_error("no roles for the procedure " + procedure.toStdString());
}

QString ProcedureRoles::checkName(Check check) {
    switch (check) {
    case Check::Roles: return QStringLiteral("roles");
    case Check::Member: return QStringLiteral("member");
    case Check::SignedIn: return QStringLiteral("signed_in");
    case Check::Operator: return QStringLiteral("operator");
    case Check::Anyone: return QStringLiteral("anyone");
    }
    return {};
}

RestRefusal ProcedureRoles::notAMember() {
    return RestRefusal(QStringLiteral("42501"), QStringLiteral("not a member of this company"));
}

QString ProcedureRoles::require(BackendServer &backend, const HttpRequest &request, const QString &procedure,
                                const QString &company, const RestRefusal &unknown) {
    const std::optional<QString> user = backend.userOf(request);
    if (!user) throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not signed in"));
    const std::map<QString, QString> roles = backend.tables().rolesOf(*user);
    // An empty id is not looked up at all: it counts as no membership, which is how a missing row
    // gets the same answer as another company's.
    const auto role = company.isEmpty() ? roles.end() : roles.find(company);
    if (role == roles.end()) throw unknown;
    const ProcedureRule &line = of(procedure);
    // Only a Roles line looks at the role itself. For leave_company, a Member line, any role found
    // above passes.
    if (line.check == Check::Roles && !line.roles.contains(role->second)) {
        throw RestRefusal(QStringLiteral("42501"), QStringLiteral("not allowed in this company"));
    }
    return *user;
}

QString ProcedureRoles::require(BackendServer &backend, const HttpRequest &request, const QString &procedure,
                                const Json *row, const RestRefusal &unknown) {
    // No row, or a company_id that is not a string, gives an empty id, and the overload above
    // answers that with unknown.
    const Json company = row ? row->value("company_id", Json()) : Json();
    return require(backend, request, procedure, company.is_string() ? QString::fromStdString(company.get<std::string>()) : QString(),
                   unknown);
}

QString ProcedureRoles::require(BackendServer &backend, const HttpRequest &request, const QString &procedure,
                                const QString &company) {
    return require(backend, request, procedure, company, notAMember());
}

} // namespace tesmaro::test
