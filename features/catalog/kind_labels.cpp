/*
 * Turns the keys under which article kinds and units are stored into the words a user reads. The
 * lists are plain vectors built anew on every call, so their order is fixed by the code here and
 * no state is kept. Looking up one kind builds the whole list in the language of the given S and
 * searches it from the front.
 */
#include "features/catalog/kind_labels.h"

namespace tesmaro {

KeyLabels kindLabels(const S &s) {
    // The wordings go in the order Albanian, English, Serbian. They are decoded as UTF-8 because
    // many hold letters outside ASCII, such as "Ramë" or "Ručka".
    const auto t = [&s](const char *sq, const char *en, const char *sr) {
        return s.t(QString::fromUtf8(sq), QString::fromUtf8(en), QString::fromUtf8(sr));
    };
    return {
        {QStringLiteral("frame"), t("Ramë", "Frame", "Ram")},
        {QStringLiteral("sash"), t("Krah", "Sash", "Krilo")},
        {QStringLiteral("mullion"), t("Mbajtëse (shtyllë)", "Mullion", "Prečka")},
        {QStringLiteral("transom"), t("Mbajtëse horizontale", "Transom", "Horizontalna prečka")},
        {QStringLiteral("glazing_bead"), t("Llajsne", "Glazing bead", "Lajsna")},
        {QStringLiteral("reinforcement"), t("Armaturë", "Reinforcement", "Armatura")},
        {QStringLiteral("threshold"), t("Prag", "Threshold", "Prag")},
        {QStringLiteral("adapter"), t("Adapter (ndarje pa shtyllë)", "Adapter (floating mullion)", "Adapter (pokretna prečka)")},
        {QStringLiteral("panel"), t("Panel", "Panel", "Panel")},
        {QStringLiteral("handle"), t("Dorezë", "Handle", "Ručka")},
        {QStringLiteral("hardware"), t("Mekanizëm", "Hardware", "Okov")},
        {QStringLiteral("hinge"), t("Menteshë", "Hinge", "Šarka")},
        {QStringLiteral("gasket"), t("Gomë", "Gasket", "Guma")},
        {QStringLiteral("sill"), t("Prag dritareje (bankinë)", "Window sill", "Okapnica")},
        {QStringLiteral("shutter"), t("Roletë", "Shutter", "Roletna")},
        {QStringLiteral("mosquito_net"), t("Rrjetë mushkonjash", "Mosquito net", "Komarnik")},
        {QStringLiteral("accessory"), t("Aksesor", "Accessory", "Dodatak")},
        {QStringLiteral("consumable"), t("Material shpenzues", "Consumable", "Potrošni materijal")},
        {QStringLiteral("other"), t("Tjetër / punë", "Other / labour", "Ostalo / rad")},
    };
}

// The comparison is exact, so "sash" gives the label while "Sash" falls through to the end and
// comes back as it is.
QString kindLabel(const S &s, const QString &kind) {
    for (const auto &[key, label] : kindLabels(s)) {
        if (key == kind) return label;
    }
    return kind;
}

// The first of a pair is what gets stored and the second is display text only, so a label may be
// reworded without touching data: "pcs" stays "pcs" under the label "copë / pcs".
KeyLabels articleUnits() {
    return {{QStringLiteral("m"), QStringLiteral("m")},
            {QStringLiteral("pcs"), QStringLiteral("copë / pcs")},
            {QStringLiteral("set"), QStringLiteral("set")},
            {QStringLiteral("m2"), QStringLiteral("m²")},
            {QStringLiteral("kg"), QStringLiteral("kg")},
            {QStringLiteral("l"), QStringLiteral("l")},
            {QStringLiteral("pack"), QStringLiteral("pako / pack")}};
}

QString unitShown(const QString &unit) {
    return unit == QLatin1String("m2") ? QStringLiteral("m²") : unit;
}

} // namespace tesmaro
