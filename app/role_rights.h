#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace tesmaro {

// The areas of a company's work as the team page's table of roles lists them, in its order.
enum class RoleArea { quotes, costs, production, measure, finance, catalog, team };

// What each role of a company sees and may do, in one place: the shell's modules, the screens'
// own checks (through Company) and the team page's table of roles and its hints all read it, so
// that what an owner is told of a role is what that role's program shows. The backend keeps the
// same rules in its row security and in the roles of its procedures; a test holds the two alike
// for every role.
class RoleRights {
public:
    enum Right : unsigned {
        MakeQuotes = 1U << 0U,       // quotes and customers are made and changed, with selling prices
        SeeCosts = 1U << 1U,         // costs, margins, purchase prices, suppliers, purchase orders, expenses
        SendToProduction = 1U << 2U, // an accepted or sent quote goes to production
        RunProduction = 1U << 3U,    // orders move through their stages and take their material from stock
        MoveStock = 1U << 4U,        // stock is moved by hand and offcuts are kept
        SeeField = 1U << 5U,         // the agenda of visits and the site measurements
        PlanVisits = 1U << 6U,       // visits are planned and measurements taken
        Invoice = 1U << 7U,          // invoices are issued and payments recorded
        ManageCompany = 1U << 8U,    // the catalogue, the company's profile and the team are kept
    };

    // The shell's modules by index.
    enum Module : int { dashboard, quotes, customers, production, stock, field, finance, catalog, team, moduleCount };

    // The rights of a role. A role the program does not know has none, and its shell leaves out
    // only the team.
    [[nodiscard]] static RoleRights of(const QString &role);
    // The roles the program knows, in the team's order: owner, admin, sales, production, field,
    // accountant, partner.
    [[nodiscard]] static const QStringList &roles();
    // The areas in the order the team's table shows them.
    [[nodiscard]] static const std::vector<RoleArea> &areas();

    // The right that gives an area.
    [[nodiscard]] static Right rightOf(RoleArea area);

    [[nodiscard]] bool has(Right right) const { return (_rights & right) != 0; }
    // Whether the role's program shows the area and lets the role work in it: the quotes and
    // customers with their prices, the costs (expenses and profit included), the production and
    // stock modules, the field's agenda and measurements, the invoices and payments, the keeping
    // of the catalogue, and of the team.
    [[nodiscard]] bool has(RoleArea area) const;
    // The role's program is the field worker's home, not the shell.
    [[nodiscard]] bool fieldHome() const { return _fieldHome; }
    [[nodiscard]] bool showsModule(int module) const;
    // The modules the shell leaves out for the role.
    [[nodiscard]] QSet<int> hiddenModules() const;

private:
    RoleRights(unsigned rights, bool known, bool fieldHome) : _rights(rights), _known(known), _fieldHome(fieldHome) {}

    unsigned _rights;
    bool _known;
    bool _fieldHome;
};

} // namespace tesmaro
