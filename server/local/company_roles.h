#pragma once

#include <QString>
#include <QList>
#include <QStringList>

#include <utility>

// The sets of a company's roles that the backend's rules name, in one place: who reads and writes
// each table (BackendSchema) and who calls each procedure (ProcedureRoles) draw on them.
namespace tesmaro::test::roles {

// The team, the company's profile and its catalogue.
inline const QStringList kManagers{QStringLiteral("owner"), QStringLiteral("admin")};
// The roles a membership may hold, and an invitation name; nobody is made owner but by setting up
// a company.
inline const QStringList kAssignableRoles{QStringLiteral("admin"), QStringLiteral("sales"),      QStringLiteral("production"),
                                          QStringLiteral("field"), QStringLiteral("accountant"), QStringLiteral("partner")};
// Who reads quotes, their positions, sketch readings and customers: every role but "field", whose
// work is the site measurements only (no quotes, no prices, no customers).
inline const QStringList kOfficeRoles{QStringLiteral("owner"),      QStringLiteral("admin"),      QStringLiteral("sales"),
                                      QStringLiteral("production"), QStringLiteral("accountant"), QStringLiteral("partner")};
// The quotes module's roles, who make and change quotes and customers (production reads them for
// its orders and sees no prices, the field worker not at all).
inline const QStringList kQuoteRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("sales"),
                                     QStringLiteral("accountant"), QStringLiteral("partner")};
// Who sends a quote to production: the quote makers with the production module (not the partner,
// a reseller).
inline const QStringList kOrderMakers{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("sales"),
                                      QStringLiteral("accountant")};
// Costs, margins, purchase prices, suppliers, purchase orders and expenses.
inline const QStringList kCostRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("accountant")};
// Who sees invoices and payments, records payments and issues invoices: the finance module's.
inline const QStringList kFinanceRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("sales"),
                                       QStringLiteral("accountant")};
// Who plans and records field visits and site measurements.
inline const QStringList kVisitRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("sales"),
                                     QStringLiteral("field")};
// The office roles that turn a sent measurement into a quote: those told when one is sent.
inline const QStringList kMeasurementReaders{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("sales")};
// Who moves stock by hand (the stock screen's movements) and keeps offcuts.
inline const QStringList kStockHandRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("production"),
                                         QStringLiteral("sales")};
// Who has the production module: moves an order's units through the stages, takes its material
// from stock, and reads the stock moves (the finance roles count an order's consume moves).
inline const QStringList kProductionRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("production"),
                                          QStringLiteral("sales"), QStringLiteral("accountant")};

// A role's name as the backend's e-mails (in English) give it; a key it does not know as it is.
inline QString roleName(const QString &role) {
    static const QList<std::pair<QString, QString>> names{
        {QStringLiteral("owner"), QStringLiteral("Owner")},
        {QStringLiteral("admin"), QStringLiteral("Admin")},
        {QStringLiteral("sales"), QStringLiteral("Sales")},
        {QStringLiteral("production"), QStringLiteral("Production")},
        {QStringLiteral("field"), QStringLiteral("Field")},
        {QStringLiteral("accountant"), QStringLiteral("Accountant")},
        {QStringLiteral("partner"), QStringLiteral("Partner (reseller)")}};
    for (const auto &[key, name] : names) {
        if (key == role) return name;
    }
    return role;
}

} // namespace tesmaro::test::roles
