/*
 * Pairs the stored key of a role with its name, in a list built anew on each call. The order comes
 * from the initialiser alone.
 */
#include "features/catalog/role_labels.h"

namespace tesmaro {

KeyLabels roleLabels(const S &s) {
    // Takes Albanian, English and Serbian in that order, decoded as UTF-8 for letters such as the
    // "ë" in "rishitës".
    const auto t = [&s](const char *sq, const char *en, const char *sr) {
        return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
    };
    return {
        {QStringLiteral("owner"), t("Pronar", "Owner", "Vlasnik")},
        {QStringLiteral("admin"), t("Administrator", "Admin", "Administrator")},
        {QStringLiteral("sales"), t("Shitje", "Sales", "Prodaja")},
        {QStringLiteral("production"), t("Prodhim", "Production", "Proizvodnja")},
        {QStringLiteral("field"), t("Terren", "Field", "Teren")},
        {QStringLiteral("accountant"), t("Financa", "Accountant", "Finansije")},
        {QStringLiteral("partner"), t("Partner (rishitës)", "Partner (reseller)", "Partner")},
    };
}

} // namespace tesmaro
