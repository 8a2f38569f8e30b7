#pragma once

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
    // Costs, margins and purchase prices are shown and loaded for owners, admins and accountants.
    [[nodiscard]] bool canSeeCosts() const;
    // Selling prices (quote totals, unit prices, catalogue prices, the money figures of the
    // dashboard) are shown to the roles that make quotes; production and the field worker, whose
    // roles are described as having no prices, see none.
    [[nodiscard]] bool seesPrices() const;
    // What a role's screens offer, as the backend's procedures and row security allow it:
    // quotes and customers are made and changed by the quotes module's roles (owner, admin,
    // sales, accountant, partner; production reads them for its orders);
    [[nodiscard]] bool canMakeQuotes() const;
    // a quote goes to production, and invoices are issued, by those but the partner, a reseller;
    [[nodiscard]] bool canSendToProduction() const;
    [[nodiscard]] bool canInvoice() const;
    // an order's stages move, and its material is taken from stock, by every role with orders but
    // the partner; the company's profile (its standard texts among them), catalogue and team are
    // kept by its owners and admins.
    [[nodiscard]] bool canRunProduction() const;
    [[nodiscard]] bool canManageCompany() const;

    friend bool operator==(const Company &, const Company &) = default;

private:
    QString _id;
    QString _name;
    QString _role;
    bool _suspended;
};

} // namespace tesmaro
