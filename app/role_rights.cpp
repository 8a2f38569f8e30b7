#include "app/role_rights.h"

namespace tesmaro {
namespace {

constexpr unsigned kEverything = RoleRights::MakeQuotes | RoleRights::SeeCosts | RoleRights::SendToProduction |
                                 RoleRights::RunProduction | RoleRights::MoveStock | RoleRights::SeeField |
                                 RoleRights::PlanVisits | RoleRights::Invoice | RoleRights::ManageCompany;

struct RoleLine {
    const char *role;
    unsigned rights;
};

// One line per role. Sales sells and follows what it sold through production and to its invoice
// and payments, without costs; production builds (no prices); the field worker measures; the
// accountant has the money, costs included, and the quotes and orders it comes from; the partner,
// a reseller, quotes with the company's prices, also from site measurements.
const RoleLine kLines[] = {
    {"owner", kEverything},
    {"admin", kEverything},
    {"sales", RoleRights::MakeQuotes | RoleRights::SendToProduction | RoleRights::RunProduction | RoleRights::MoveStock |
                  RoleRights::SeeField | RoleRights::PlanVisits | RoleRights::Invoice},
    {"production", RoleRights::RunProduction | RoleRights::MoveStock | RoleRights::SeeField},
    {"field", RoleRights::SeeField | RoleRights::PlanVisits},
    {"accountant", RoleRights::MakeQuotes | RoleRights::SeeCosts | RoleRights::SendToProduction | RoleRights::RunProduction |
                       RoleRights::SeeField | RoleRights::Invoice},
    {"partner", RoleRights::MakeQuotes | RoleRights::SeeField},
};

// The right a module needs; none for the dashboard and the catalogue, which every role of the
// shell has (the catalogue read only, but by the keepers).
unsigned rightOfModule(int module) {
    switch (module) {
    case RoleRights::quotes:
    case RoleRights::customers: return RoleRights::MakeQuotes;
    case RoleRights::production:
    case RoleRights::stock: return RoleRights::RunProduction;
    case RoleRights::field: return RoleRights::SeeField;
    case RoleRights::finance: return RoleRights::Invoice;
    case RoleRights::team: return RoleRights::ManageCompany;
    default: return 0;
    }
}

} // namespace

RoleRights RoleRights::of(const QString &role) {
    for (const RoleLine &line : kLines) {
        if (role == QLatin1String(line.role)) return {line.rights, true, role == QLatin1String("field")};
    }
    return {0, false, false};
}

const QStringList &RoleRights::roles() {
    static const QStringList all = [] {
        QStringList names;
        for (const RoleLine &line : kLines) names << QString::fromLatin1(line.role);
        return names;
    }();
    return all;
}

const std::vector<RoleArea> &RoleRights::areas() {
    static const std::vector<RoleArea> all{RoleArea::quotes,  RoleArea::costs,   RoleArea::production, RoleArea::measure,
                                           RoleArea::finance, RoleArea::catalog, RoleArea::team};
    return all;
}

RoleRights::Right RoleRights::rightOf(RoleArea area) {
    switch (area) {
    case RoleArea::quotes: return MakeQuotes;
    case RoleArea::costs: return SeeCosts;
    case RoleArea::production: return RunProduction;
    case RoleArea::measure: return SeeField;
    case RoleArea::finance: return Invoice;
    case RoleArea::catalog:
    case RoleArea::team: break;
    }
    return ManageCompany;
}

bool RoleRights::has(RoleArea area) const {
    return has(rightOf(area));
}

bool RoleRights::showsModule(int module) const {
    if (module < 0 || module >= moduleCount) return false;
    // A role the program does not know keeps the shell as it was, but for the team.
    if (!_known) return module != team;
    // The field worker's home is the field module alone.
    if (_fieldHome) return module == field;
    const unsigned needed = rightOfModule(module);
    return needed == 0 || (_rights & needed) != 0;
}

QSet<int> RoleRights::hiddenModules() const {
    QSet<int> hidden;
    for (int module = 0; module < moduleCount; ++module) {
        if (!showsModule(module)) hidden.insert(module);
    }
    return hidden;
}

} // namespace tesmaro
