#include "features/team/role_hint.h"

#include "app/role_rights.h"

#include <QStringList>

namespace tesmaro {
namespace {

QString hintText(const S &s, const char *sq, const char *en, const char *sr) {
    return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
}

// An area's name in a role's line, in one word where the language allows.
QString shortName(const S &s, RoleArea area) {
    switch (area) {
    case RoleArea::quotes: return hintText(s, "oferta", "quotes", "ponude");
    case RoleArea::costs: return hintText(s, "kosto", "costs", "troškovi");
    case RoleArea::production: return hintText(s, "prodhimi", "production", "proizvodnja");
    case RoleArea::measure: return hintText(s, "matjet", "measurements", "merenja");
    case RoleArea::finance: return hintText(s, "faturat", "invoices", "fakture");
    case RoleArea::catalog: return hintText(s, "katalogu", "catalogue", "katalog");
    case RoleArea::team: return hintText(s, "ekipi", "team", "tim");
    }
    return {};
}

// "a, b and c" in the interface language.
QString listed(const S &s, const QStringList &names) {
    if (names.size() < 2) return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + hintText(s, " dhe ", " and ", " i ") + names.back();
}

QString capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

} // namespace

QString roleHint(const S &s, const QString &role) {
    const RoleRights rights = RoleRights::of(role);
    QStringList names;
    bool everything = true;
    for (const RoleArea area : RoleRights::areas()) {
        if (rights.has(area)) names << shortName(s, area);
        else everything = false;
    }
    if (everything && role == QLatin1String("owner")) return hintText(s, "Sheh dhe ndryshon gjithçka.", "Sees and changes everything.", "Vidi i menja sve.");
    if (everything) return hintText(s, "Si pronari: ", "Like the owner: ", "Kao vlasnik: ") + listed(s, names) + QLatin1Char('.');
    if (rights.fieldHome() && !rights.has(RoleRights::MakeQuotes)) {
        return hintText(s, "Vetëm matjet në terren: i shkruan dhe i dërgon në zyrë. Pa oferta, pa çmime.",
                        "Site measurements only: takes them and sends them to the office. No quotes, no prices.",
                        "Samo merenja na terenu: upisuje ih i šalje u kancelariju. Bez ponuda i cena.");
    }
    // Only a role this program does not know has none of the areas.
    if (names.isEmpty()) {
        return hintText(s, "Rol që programi nuk e njeh: nuk sheh çmime dhe nuk ndryshon asgjë.",
                        "A role this program does not know: it sees no prices and changes nothing.",
                        "Uloga koju program ne poznaje: ne vidi cene i ništa ne menja.");
    }
    // A reseller is named as one: the role is not a part of the company's own staff.
    QString hint = role == QLatin1String("partner") ? hintText(s, "Rishitës: ", "Reseller: ", "Preprodavac: ") + listed(s, names)
                                                    : capitalised(listed(s, names));
    hint += QLatin1Char('.');
    // What it does not see of the money, once the areas said what it does.
    if (!rights.has(RoleRights::MakeQuotes) && !rights.has(RoleRights::SeeCosts)) {
        hint += QLatin1Char(' ') + hintText(s, "Pa çmime.", "No prices.", "Bez cena.");
    } else if (!rights.has(RoleRights::SeeCosts)) {
        hint += QLatin1Char(' ') + hintText(s, "Nuk sheh kosto as marzha.", "Sees no costs or margins.", "Ne vidi troškove ni marže.");
    }
    return hint;
}

} // namespace tesmaro
