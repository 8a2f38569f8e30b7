/*
 * Decides which rows a caller may read or write. contextOf gathers what is known of the caller
 * once (roles by company, suspended companies, fellow members, operator or not), and mayRead and
 * mayWrite then judge single rows by the table's scope against it. A service caller passes both,
 * an anonymous one neither. Suspension works through the roles: a suspended company is missing
 * from them, so the rules that ask for a role there fail without checking for it. readGate
 * prepares the company rule ahead for reading many rows.
 */
#include "server/local/rest_tables.h"

#include "server/local/rest_refusal.h"
#include "server/local/rest_transaction.h"
#include "server/local/rest_values.h"

#include <algorithm>

namespace tesmaro::test {

using namespace rest;

// Should a user have two active rows for one company, the later row's role stands. A membership
// whose is_active is anything but true, null included, gives no role.
std::map<QString, QString> RestTables::rolesOf(const QString &userId) const {
    std::map<QString, QString> roles;
    for (const Json &row : rowsWhere(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(userId.toStdString()))) {
        if (valueOf(row, QStringLiteral("is_active")) != Json(true)) continue;
        const QString company = textOf(valueOf(row, QStringLiteral("company_id")));
        if (isSuspended(company)) continue;
        roles[company] = textOf(valueOf(row, QStringLiteral("role")));
    }
    return roles;
}

// The other half of rolesOf: the same walk over the active memberships, keeping the companies that
// rolesOf skips. An active membership's company lands in one of the two results, not in both.
std::set<QString> RestTables::suspendedOf(const QString &userId) const {
    std::set<QString> companies;
    for (const Json &row : rowsWhere(QStringLiteral("memberships"), QStringLiteral("user_id"), Json(userId.toStdString()))) {
        if (valueOf(row, QStringLiteral("is_active")) != Json(true)) continue;
        const QString company = textOf(valueOf(row, QStringLiteral("company_id")));
        if (isSuspended(company)) companies.insert(company);
    }
    return companies;
}

// An id without a company row counts as not suspended.
bool RestTables::isSuspended(const QString &companyId) const {
    for (const Json &company : rowsWhere(QStringLiteral("companies"), QStringLiteral("id"), Json(companyId.toStdString()))) {
        if (valueOf(company, QStringLiteral("status")) == Json("suspended")) return true;
    }
    return false;
}

// Either source is enough: a row in platform_admins, or the check installed from outside, which is
// asked only when it is set and no row was found.
bool RestTables::isOperator(const QString &userId) const {
    return !rowsWhere(QStringLiteral("platform_admins"), QStringLiteral("user_id"), Json(userId.toStdString())).empty() ||
           (_operatorCheck && _operatorCheck(userId));
}

bool RestTables::canRead(const Caller &caller, const QString &table, const Json &row) const {
    const TableDef &def = tableSpec(table);
    // The scope is tested here because mayRead lets a service caller through before it looks at
    // the scope. The context is built anew for each call, which is costly for row after row.
    return def.scope != RowScope::Internal && mayRead(contextOf(caller), def, row);
}

RestTables::Context RestTables::contextOf(const Caller &caller) const {
    Context context{caller, {}, {}, {}, false, {}};
    // Roles and co-members stay empty for the other kinds: mayRead and mayWrite settle those
    // before looking at them.
    if (caller.kind != Caller::Kind::User) return context;
    context.roles = rolesOf(caller.userId);
    context.suspended = suspendedOf(caller.userId);
    for (const auto &[company, role] : context.roles) context.roleOf.emplace(company.toStdString(), role);
    for (const auto &[company, role] : context.roles) {
        for (const Json &row : rowsWhere(QStringLiteral("memberships"), QStringLiteral("company_id"), Json(company.toStdString()))) {
            // Inactive members are taken in as well, and so is the caller: this set only opens
            // profiles for reading.
            context.coMembers.insert(textOf(valueOf(row, QStringLiteral("user_id"))));
        }
    }
    context.isOperator = isOperator(caller.userId);
    return context;
}

bool RestTables::ownsIfMust(const TableDef &table, const QString &role, const QString &user, const Json &row) {
    // A role the rule does not name reaches the company's rows without owning them; a role it
    // names must be the row's owner or among its assignees.
    if (table.ownRowsOnly.nobody() || !table.ownRowsOnly.allows(role)) return true;
    if (textOf(valueOf(row, table.ownerColumn)) == user) return true;
    const Json assignees = valueOf(row, table.assigneesColumn);
    if (!assignees.is_array()) return false;
    return std::any_of(assignees.begin(), assignees.end(),
                       [&](const Json &id) { return id.is_string() && QString::fromStdString(id.get<std::string>()) == user; });
}

bool RestTables::mayRead(const Context &context, const TableDef &table, const Json &row) const {
    if (context.caller.kind == Caller::Kind::Service) return true;
    if (context.caller.kind == Caller::Kind::Anonymous) return false;
    const QString &user = context.caller.userId;
    const auto roleIn = [&](const QString &company) -> std::optional<QString> {
        const auto found = context.roles.find(company);
        if (found == context.roles.end()) return std::nullopt;
        return found->second;
    };
    switch (table.scope) {
    case RowScope::Company: {
        const QString *role = context.roleIn(row, "company_id");
        return role != nullptr && table.read.allows(*role) && ownsIfMust(table, *role, user, row);
    }
    case RowScope::CompanyRow: {
        const QString company = textOf(valueOf(row, QStringLiteral("id")));
        // A suspended company's members still read its row: its status is what they are shown.
        if (context.suspended.count(company) != 0) return true;
        const auto role = roleIn(company);
        return role && table.read.allows(*role);
    }
    case RowScope::Membership: {
        // One's own membership is readable without a role, so also when it is inactive or its
        // company is suspended.
        if (textOf(valueOf(row, QStringLiteral("user_id"))) == user) return true;
        const auto role = roleIn(textOf(valueOf(row, QStringLiteral("company_id"))));
        return role && table.read.allows(*role);
    }
    case RowScope::Profile: {
        const QString id = textOf(valueOf(row, QStringLiteral("id")));
        return id == user || context.coMembers.count(id) != 0;
    }
    case RowScope::OwnUser: return !table.read.nobody() && textOf(valueOf(row, QStringLiteral("user_id"))) == user;
    case RowScope::Operator: return !table.read.nobody() && context.isOperator;
    case RowScope::Internal: return false;
    }
    return false;
}

// The gate keeps pointers to the context and the table, so both must outlive it. When byCompany is
// false the company list stays empty and says nothing about access.
RestTables::ReadGate RestTables::readGate(const Context &context, const TableDef &table) const {
    ReadGate gate;
    gate.tables = this;
    gate.context = &context;
    gate.table = &table;
    gate.byCompany = context.caller.kind == Caller::Kind::User && table.scope == RowScope::Company;
    if (!gate.byCompany) return gate;
    // As mayRead's company rule: a role the table's read rule allows, and where the role reaches
    // only its own rows, the caller's own.
    for (const auto &[company, role] : context.roleOf) {
        if (!table.read.allows(role)) continue;
        const bool ownRowsOnly = !table.ownRowsOnly.nobody() && table.ownRowsOnly.allows(role);
        gate.companies.push_back({company, role, ownRowsOnly});
    }
    gate.companyAt = positionOf(table, QStringLiteral("company_id"));
    return gate;
}

bool RestTables::mayWrite(const Context &context, const TableDef &table, const Json &row, const RoleRule &rule) const {
    if (context.caller.kind == Caller::Kind::Service) return true;
    // A rule that allows nobody is settled here, because the profile, own-user and operator cases
    // below do not ask the rule again.
    if (context.caller.kind == Caller::Kind::Anonymous || rule.nobody()) return false;
    const QString &user = context.caller.userId;
    const auto allowedIn = [&](const QString &company) {
        const auto found = context.roles.find(company);
        return found != context.roles.end() && rule.allows(found->second, row);
    };
    switch (table.scope) {
    case RowScope::Company: {
        const QString *role = context.roleIn(row, "company_id");
        return role != nullptr && rule.allows(*role, row) && ownsIfMust(table, *role, user, row);
    }
    case RowScope::Membership: {
        // Nobody changes or removes an owner's membership or their own, nor makes anyone owner:
        // checked on the row before and after a change.
        const QString *role = context.roleIn(row, "company_id");
        return role != nullptr && rule.allows(*role, row) && textOf(valueOf(row, QStringLiteral("role"))) != QLatin1String("owner") &&
               textOf(valueOf(row, QStringLiteral("user_id"))) != user;
    }
    // No exception for suspension as in mayRead: members can read a suspended company's row but
    // not change it.
    case RowScope::CompanyRow: return allowedIn(textOf(valueOf(row, QStringLiteral("id"))));
    case RowScope::Profile: return textOf(valueOf(row, QStringLiteral("id"))) == user;
    case RowScope::OwnUser: return textOf(valueOf(row, QStringLiteral("user_id"))) == user;
    case RowScope::Operator: return context.isOperator;
    case RowScope::Internal: return false;
    }
    return false;
}

} // namespace tesmaro::test
