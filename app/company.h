#pragma once

#include "app/role_rights.h"
#include "engine/format_error.h"

#include <QString>

namespace tesmaro {

// One active membership of the signed-in user: the company and the role held in it.
class Company {
public:
    Company(QString id, QString name, QString role, bool suspended);

    // A `memberships` row with its embedded company {"role", "companies": {"id", "name",
    // "status"}}; fails with RecordError when a value is missing or of the wrong type.
    [[nodiscard]] static Company fromMembership(const Json &row);
    // An entry of the offline copy: {"id", "name", "role", "suspended"}.
    [[nodiscard]] static Company fromCopy(const Json &entry);
    [[nodiscard]] Json toCopy() const;

    [[nodiscard]] const QString &id() const { return _id; }
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &role() const { return _role; }
    // The company's status is "suspended".
    [[nodiscard]] bool suspended() const { return _suspended; }
    // What the role sees and may do (RoleRights, which the shell and the team page read too).
    [[nodiscard]] RoleRights rights() const { return RoleRights::of(_role); }
    // Costs, margins and purchase prices are shown and loaded for owners, admins and accountants.
    [[nodiscard]] bool canSeeCosts() const { return rights().has(RoleRights::SeeCosts); }
    // Selling prices (quote totals, unit prices, catalogue prices, the money figures of the
    // dashboard) are shown to the roles that make quotes; production and the field worker, whose
    // roles are described as having no prices, see none.
    [[nodiscard]] bool seesPrices() const { return rights().has(RoleRights::MakeQuotes); }
    // What a role's screens offer, as the backend's procedures and row security allow it.
    [[nodiscard]] bool canMakeQuotes() const { return rights().has(RoleRights::MakeQuotes); }
    [[nodiscard]] bool canSendToProduction() const { return rights().has(RoleRights::SendToProduction); }
    [[nodiscard]] bool canInvoice() const { return rights().has(RoleRights::Invoice); }
    [[nodiscard]] bool canRunProduction() const { return rights().has(RoleRights::RunProduction); }
    [[nodiscard]] bool canMoveStock() const { return rights().has(RoleRights::MoveStock); }
    [[nodiscard]] bool canPlanVisits() const { return rights().has(RoleRights::PlanVisits); }
    [[nodiscard]] bool canManageCompany() const { return rights().has(RoleRights::ManageCompany); }
    // The role works from the field worker's home instead of the shell.
    [[nodiscard]] bool fieldHome() const { return rights().fieldHome(); }

    friend bool operator==(const Company &, const Company &) = default;

private:
    QString _id;
    QString _name;
    QString _role;
    bool _suspended;
};

} // namespace tesmaro
