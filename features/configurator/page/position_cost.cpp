/*
 * Works out what one piece of a stored position costs, or the first reason why that cannot be
 * known. A row is read into a design, its meta and its extras; these are checked against the
 * catalogue and only then handed to PositionPricer, whose result gives both the cost and the bill
 * of materials. The checks come first because the pricer falls back on a substitute without saying
 * so.
 */
#include "features/configurator/page/position_cost.h"

#include "data/records/record_error.h"
#include "data/records/row_reader.h"
#include "data/records/stored_design.h"
#include "engine/unit.h"
#include "features/configurator/page/position_pricer.h"
#include "l10n/s.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tesmaro {
namespace {

const SystemRef *costSystemOf(const Catalog &catalog, const std::string &id) {
    const auto found = std::find_if(catalog.systems().begin(), catalog.systems().end(),
                                    [&id](const SystemRef &system) { return system.id == id; });
    return found != catalog.systems().end() ? &*found : nullptr;
}

const GlassRef *costGlassOf(const Catalog &catalog, const std::string &id) {
    const auto found = std::find_if(catalog.glasses().begin(), catalog.glasses().end(),
                                    [&id](const GlassRef &glass) { return glass.id == id; });
    return found != catalog.glasses().end() ? &*found : nullptr;
}

// What a price line without a cost takes, by the name the catalogue gives it.
std::string costlessName(const Catalog &catalog, const PriceLine &line) {
    // The id of a line may belong to an article or to a glass, so both lists are searched before
    // the line's own name is used.
    if (line.articleId) {
        if (const auto article = catalog.article(*line.articleId)) return article->name;
        if (const GlassRef *glass = costGlassOf(catalog, *line.articleId)) return glass->name;
    }
    return line.name;
}

} // namespace

PositionCost PositionCost::unknown(CostGap gap, std::string missing) {
    return PositionCost{.gap = gap, .missing = std::move(missing)};
}

PositionCost PositionCost::of(std::shared_ptr<const Catalog> catalog, const Design &design, const ItemMeta &meta,
                              const std::vector<ItemExtra> &extras, int qty) {
    if (!catalog || catalog->isDemo()) return unknown(CostGap::noCatalogue);
    const SystemRef *system = costSystemOf(*catalog, meta.system);
    if (system == nullptr) return unknown(CostGap::noSystem);
    const GlassRef *glass = costGlassOf(*catalog, meta.glass);
    if (glass == nullptr) return unknown(CostGap::noGlass);
    PositionPricer::ExtraIds ids;
    for (const ItemExtra &extra : extras) {
        // An extra without an article id has nothing to look up and is not passed on to the
        // pricer.
        if (!extra.articleId) continue;
        if (!catalog->article(*extra.articleId)) return unknown(CostGap::noArticle, extra.name);
        // The pricer matches these ids only against the catalogue's add-ons. As a set, they price
        // an article once even when two extras name it, and the quantity is worked out anew from
        // the design instead of taken from the stored extra.
        ids.insert(*extra.articleId);
    }
    // PositionPricer::shutterArticle would take the first shutter of the catalogue for an id it
    // does not find, so such an id has to stop here. A shutter that names no article passes and is
    // priced with that first one.
    if (const auto &shutter = design.shutter(); shutter && shutter->articleId()) {
        const auto &shutters = catalog->shutters();
        const bool listed = std::any_of(shutters.begin(), shutters.end(),
                                        [&](const CatalogArticle &article) { return article.id == *shutter->articleId(); });
        if (!listed) return unknown(CostGap::noArticle, *shutter->articleId());
    }
    // Colours move prices, never costs: the configurator's choice of a colour that is gone does
    // not change the cost.
    const PositionPricer pricer(catalog, design, *system, *glass, catalog->color(meta.colorIn), catalog->color(meta.colorOut),
                                meta.kind, std::max(qty, 1), std::move(ids));
    // The names of the lines are not kept: any language prices alike.
    const Quote1 result = pricer.result(S(Lang::en));
    if (!result.cost) {
        // The product's lines stand before those of the extras, so a product line without a cost
        // is the one named. When every line has a cost and only the total lacks one, the name
        // stays empty.
        const auto costless = std::find_if(result.lines.begin(), result.lines.end(),
                                           [](const PriceLine &line) { return !line.cost.has_value(); });
        return unknown(CostGap::noCost, costless != result.lines.end() ? costlessName(*catalog, *costless) : std::string());
    }
    return PositionCost{.unitCost = *result.cost, .bom = billOfMaterials(result)};
}

// The try spans the pricing as well as the reading: a standard exception from the extras or from
// the pricer also ends as noDesign. A row without a quantity counts as one piece.
PositionCost PositionCost::ofRow(std::shared_ptr<const Catalog> catalog, const Json &row) {
    try {
        const RowReader reader(row);
        const StoredDesign stored = StoredDesign::of(reader);
        std::vector<ItemExtra> extras;
        for (const auto &element : reader.objects("extras")) extras.push_back(element.as<ItemExtra>());
        return of(std::move(catalog), stored.design, stored.meta, extras, reader.wholeOr("qty", 1));
    } catch (const std::exception &) {
        // A design that is none or no design (a position made by hand, a damaged row).
        return unknown(CostGap::noDesign);
    }
}

Json PositionCost::billOfMaterials(const Quote1 &result) {
    Json bom = Json::array();
    for (const PriceLine &line : result.lines) {
        if (!line.articleId.has_value()) continue;
        // Three decimals, read back as a number: 1.23456 is 1.235, and 2 stays 2.
        const double qty = std::round(line.qty * 1000.0) / 1000.0;
        // The comparison with 0 also catches negative zero, which rounding a tiny negative
        // quantity leaves behind, and writes it as plain 0.
        bom.push_back(Json{{"article_id", *line.articleId},
                           {"qty", qty == 0 ? 0.0 : qty},
                           {"unit", std::string(unitName(line.unit))},
                           {"label", line.name}});
    }
    return bom;
}

} // namespace tesmaro
