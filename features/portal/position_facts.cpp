/*
 * Turns a quote item and the catalogue into the finished texts, colours and thermal value of a
 * position card, without touching any widget. It first resolves the item's ids, then builds the
 * construction, which the thermal calculation needs, and last appends the lines in the order the
 * card shows them. An id the catalogue does not know costs its line and stops nothing; only the
 * system has a substitute.
 */
#include "features/portal/position_facts.h"

#include "core/color_math.h"
#include "engine/field.h"
#include "features/portal/portal_texts.h"
#include "features/quotes/documents/document_names.h"

#include <QStringList>

#include <cmath>

namespace tesmaro {
namespace {

// Returns a pointer into the list itself, so it holds only as long as the catalogue is alive and
// unchanged. The first match wins, and null means the id is unknown.
template <typename T>
const T *factsFind(const std::vector<T> &list, const std::string &id) {
    for (const T &entry : list) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

// Values are looked up apart from the names in catalog.colors(), so a colour can have one without
// the other. An unknown id gives opaque white.
QColor factsColorValue(const Catalog &catalog, const std::string &id) {
    const auto found = catalog.colorHex().find(id);
    return ColorMath::fromArgb(found == catalog.colorHex().end() ? 0xFFFFFFFFU : found->second);
}

// The comparison is strict: a luminance of exactly 0.8 is still passed on. The white that stands
// for an unknown id is dropped here too.
std::optional<QColor> factsForView(const QColor &color) {
    if (ColorMath::luminance(color) > PositionFacts::kNearWhite) return std::nullopt;
    return color;
}

// A kind not listed here still gets a line, under the general label.
QString factsExtraLabel(const S &s, const std::string &kind) {
    if (kind == "shutter") return PortalTexts::shutter(s);
    if (kind == "shutter_drive") return PortalTexts::operation(s);
    if (kind == "extension") return PortalTexts::extensionProfile(s);
    return PortalTexts::extra(s);
}

qint64 factsWhole(double mm) {
    return static_cast<qint64>(std::round(mm));
}

} // namespace

// The parts are added before rounding: 1000 + 0.4 + 0.4 shows 1001, where rounding each part first
// would show 1000.
QString PositionFacts::sizeText(const Design &design) {
    const double w = design.width() + design.extLeft() + design.extRight();
    const double h = design.height() + design.above() + design.extBottom();
    return QString::number(factsWhole(w)) + QStringLiteral(" × ") + QString::number(factsWhole(h)) + QStringLiteral(" mm");
}

QString PositionFacts::openingsText(const Design &design, const S &s) {
    QStringList names;
    for (const LeafPtr &leaf : design.leaves()) {
        const QString name = s.openingName(leaf->opening());
        // Repeats are found by the shown name, so different openings that share a word in this
        // language appear once. A design without leaves gives an empty text.
        if (!names.contains(name)) names << name;
    }
    return names.join(QStringLiteral(", "));
}

PositionFacts PositionFacts::of(const QuoteItem &item, const Catalog &catalog, const S &s) {
    const ItemMeta &meta = item.meta;
    const std::vector<SystemRef> &systems = catalog.systems();
    const SystemRef *system = factsFind(systems, meta.system);
    // An unknown system falls back to the catalogue's first, whose geometry, thermal value and
    // name are then used. With no systems at all the geometry is the default one, and both uw and
    // the system line are left out.
    if (system == nullptr && !systems.empty()) system = &systems.front();
    const GlassRef *glass = factsFind(catalog.glasses(), meta.glass);
    const ColorRef *colorIn = factsFind(catalog.colors(), meta.colorIn);
    const ColorRef *colorOut = factsFind(catalog.colors(), meta.colorOut);

    PositionFacts facts;
    facts.construction = std::make_shared<const Construction>(
        Construction::of(item.design, system != nullptr ? system->geometry : SystemGeometry{}));
    facts.label = QString::fromStdString(item.position);
    facts.name = itemName(item, s);
    facts.size = sizeText(item.design);
    facts.frameColor = factsColorValue(catalog, meta.colorIn);
    facts.viewColorIn = factsForView(facts.frameColor);
    facts.viewColorOut = factsForView(factsColorValue(catalog, meta.colorOut));

    if (system != nullptr) {
        GlassById byId;
        for (const GlassRef &each : catalog.glasses()) byId.emplace(each.id, each);
        // Empty when the item's glass is not in the catalogue; the calculation still runs.
        const std::optional<GlassRef> chosen = glass != nullptr ? std::optional<GlassRef>(*glass) : std::nullopt;
        facts.uw = thermalOf(*facts.construction, *system, chosen, byId, catalog.panel()).uw;
    }

    // A shutter on its own skips all the window lines, though uw is still worked out above. Extras
    // and notes follow for it as well.
    if (!item.design.shutterOnly()) {
        if (system != nullptr) {
            QString name = QString::fromStdString(system->name);
            name.remove(QStringLiteral(" (demo)"));
            facts.lines.push_back({QStringLiteral("system"), s.system(), name});
        }
        if (glass != nullptr) facts.lines.push_back({QStringLiteral("glass"), s.glass(), QString::fromStdString(glass->name)});
        if (colorIn != nullptr) facts.lines.push_back({QStringLiteral("colorIn"), s.colorIn(), QString::fromStdString(colorIn->name)});
        // The outside colour gets a line only when it adds something: the same id on both sides
        // shows just the inside line, while an unknown inside colour leaves the outside one
        // standing alone.
        if (colorOut != nullptr && (colorIn == nullptr || colorOut->id != colorIn->id)) {
            facts.lines.push_back({QStringLiteral("colorOut"), s.colorOut(), QString::fromStdString(colorOut->name)});
        }
        facts.lines.push_back({QStringLiteral("opening"), s.opening(), openingsText(item.design, s)});
        if (facts.uw.has_value()) {
            facts.lines.push_back({QStringLiteral("insulation"), PortalTexts::insulation(s),
                                   QStringLiteral("Uw ") + _u(*facts.uw) + QStringLiteral(" W/m²K")});
        }
    }
    for (const ItemExtra &extra : item.extras) {
        // Several extras share the key "extra", so a key does not identify a single line.
        facts.lines.push_back({QStringLiteral("extra"), factsExtraLabel(s, extra.kind), QString::fromStdString(extra.label())});
    }
    if (item.notes.has_value() && !item.notes->empty()) {
        facts.lines.push_back({QStringLiteral("notes"), s.notes(), QString::fromStdString(*item.notes)});
    }
    return facts;
}

} // namespace tesmaro
