/*
 * Builds the built-in catalogue from the constant tables of StarterCatalog, without backend or
 * cache. One Contents is filled list by list, its articles in the order profiles by system,
 * extras, hardware, and is moved into the Catalog constructor at the end. Ids are formed here from
 * the tables' own keys, so systems, articles and norms must spell them alike to find each other.
 */
#include "data/catalog/catalog.h"
#include "core/color_math.h"
#include "data/catalog/starter_catalog.h"

#include <algorithm>

namespace tesmaro {
namespace {

std::string text(std::string_view view) { return std::string(view); }

// The arguments go by position, so their order must match the SystemGeometry constructor;
// geometryJson in the seeding passes them in the same order.
SystemGeometry geometryOf(const StarterCatalog::Geometry &g) {
    return SystemGeometry(g.frameFace, g.mullionFace, g.sashFace, g.sashOverlap, g.thresholdFace, g.weldAllowance,
                          g.mullionAllowance, g.glassGapFixed, g.glassGapSash, g.reinforcementDeduction, g.welded);
}

} // namespace

Catalog Catalog::demo() {
    Contents c;
    c.isDemo = true;

    for (const auto &system : StarterCatalog::demoSystems()) {
        c.systemsRaw.push_back(CatalogSystem{.uf = system.uf, .id = text(system.id), .name = text(system.name),
                                             .brand = "", .material = text(system.material),
                                             .geometry = geometryOf(system.geometry)});
    }
    for (const auto &system : StarterCatalog::demoSystems()) {
        for (const auto &row : system.profiles) {
            // The id joins system and row, so that two systems may use the same refId: system "a"
            // with row "f" gives "a-f".
            c.articles.push_back(CatalogArticle{
                .id = text(system.id) + "-" + text(row.refId),
                .code = text(row.code),
                .name = text(row.profile.name),
                .kind = text(row.profile.kind),
                .unit = "m",
                .systemId = text(system.id),
                .sellPrice = row.profile.sellPrice,
                .costPrice = row.profile.costPrice,
                .wastePct = row.wastePct,
                .barLengthMm = row.profile.barLengthMm,
                .colorDependent = row.colorDependent,
            });
        }
    }
    // The catalogue keeps article order, and its first shutter is the default of a position, so
    // the order of this table matters.
    for (const auto &extra : StarterCatalog::extras()) {
        if (!extra.inDemo) continue;
        c.articles.push_back(CatalogArticle{
            .id = "demo-" + text(extra.code),
            .code = text(extra.code),
            .name = text(extra.name),
            .kind = text(extra.kind),
            .unit = text(extra.unit),
            .sellPrice = extra.sellPrice,
            .costPrice = extra.costPrice,
        });
    }

    // Counts only the rows taken, so the ids have no gaps: of three rows with the second not in
    // the demo, the norms are "n0" and "n1".
    int index = 0;
    for (const auto &hardware : StarterCatalog::hardware()) {
        if (!hardware.inDemo) continue;
        const auto articleId = text(hardware.demoId);
        c.norms.push_back(CatalogNorm{
            .id = "n" + std::to_string(index++),
            .articleId = articleId,
            .qtyFormula = text(hardware.qtyFormula),
            .opening = hardware.opening ? std::optional(text(*hardware.opening)) : std::nullopt,
        });
        // Several rows may name one article, each with its own norm, so the norm is stored before
        // this check. The first row defines the article; code, price and waste of a later one are
        // not used.
        const bool known = std::any_of(c.articles.begin(), c.articles.end(),
                                       [&](const CatalogArticle &a) { return a.id == articleId; });
        if (known) continue;
        c.articles.push_back(CatalogArticle{
            .id = articleId,
            .code = text(hardware.demoCode),
            .name = text(hardware.name),
            .kind = "hardware",
            .unit = text(hardware.unit),
            .sellPrice = hardware.sellPrice,
            .costPrice = hardware.costPrice,
            .wastePct = hardware.demoWastePct,
        });
    }

    for (const auto &glass : StarterCatalog::glasses()) {
        c.glasses.emplace_back(false, glass.ug, "demo-" + text(glass.code), text(glass.name), glass.priceM2,
                               glass.costM2(), StarterCatalog::glassMinArea);
    }
    for (const auto &colour : StarterCatalog::colours()) {
        c.colors.emplace_back(text(colour.demoId), text(colour.name), colour.surchargePct);
        c.colorHex.insert_or_assign(text(colour.demoId), ColorMath::readArgb(colour.hex));
    }
    return Catalog(std::move(c));
}

} // namespace tesmaro
