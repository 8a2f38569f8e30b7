#include "features/team/role_hint.h"

namespace tesmaro {

QString roleHint(const S &s, const QString &role) {
    const auto t = [&s](const char *sq, const char *en, const char *sr) {
        return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
    };
    if (role == QLatin1String("owner")) return t("Sheh dhe ndryshon gjithçka.", "Sees and changes everything.", "Vidi i menja sve.");
    if (role == QLatin1String("admin")) {
        return t("Si pronari: oferta, kosto, katalog dhe ekip.", "Like the owner: quotes, costs, catalogue and team.",
                 "Kao vlasnik: ponude, troškovi, katalog i tim.");
    }
    if (role == QLatin1String("sales")) {
        return t("Bën oferta dhe klientë. Nuk sheh kosto as marzha.", "Makes quotes and customers. Sees no costs or margins.",
                 "Pravi ponude i kupce. Ne vidi troškove ni marže.");
    }
    if (role == QLatin1String("production")) {
        return t("Sheh porositë, listat e prerjes dhe stokun. Pa çmime.", "Sees orders, cut lists and stock. No prices.",
                 "Vidi naloge, liste sečenja i zalihe. Bez cena.");
    }
    if (role == QLatin1String("field")) {
        return t("Vetëm matjet në terren: i shkruan dhe i dërgon në zyrë. Pa oferta, pa çmime.",
                 "Site measurements only: takes them and sends them to the office. No quotes, no prices.",
                 "Samo merenja na terenu: upisuje ih i šalje u kancelariju. Bez ponuda i cena.");
    }
    if (role == QLatin1String("accountant")) {
        return t("Fatura, pagesa, shpenzime dhe kosto.", "Invoices, payments, expenses and costs.", "Fakture, uplate, rashodi i troškovi.");
    }
    return t("Rishitës: bën oferta me çmimet tuaja. Nuk sheh kosto.", "Reseller: makes quotes with your prices. Sees no costs.",
             "Preprodavac: pravi ponude sa vašim cenama. Ne vidi troškove.");
}

} // namespace tesmaro
