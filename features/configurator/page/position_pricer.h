#pragma once

#include "data/catalog/catalog.h"
#include "data/records/item_extra.h"
#include "engine/color_ref.h"
#include "engine/design.h"
#include "engine/glass_ref.h"
#include "engine/pricing_input.h"
#include "engine/quote1.h"
#include "engine/system_ref.h"
#include "l10n/s.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tesmaro {

// Prices one configured position: the product through the engine's pricing, plus what the
// engine does not know of (roller shutter and drive, extension profiles, the ticked add-ons)
// as `ItemExtra` lines for the quote and as extra price lines of one combined result. A plain
// value without widgets or I/O, made anew on every change of the position; amounts are for one
// piece of the position, rounded to cents.
class PositionPricer {
public:
    using ExtraIds = std::set<std::string, std::less<>>;

    // Throws std::invalid_argument when `catalog` is null.
    PositionPricer(std::shared_ptr<const Catalog> catalog, Design design, SystemRef system, GlassRef glass,
                   ColorRef colorIn, ColorRef colorOut, std::string kind, int qty, ExtraIds extraIds);

    [[nodiscard]] const Catalog &catalog() const { return *_catalog; }
    [[nodiscard]] const Design &design() const { return _input.design; }
    [[nodiscard]] const SystemRef &system() const { return _input.system; }
    [[nodiscard]] const GlassRef &glass() const { return _input.glass; }
    [[nodiscard]] const ColorRef &colorIn() const { return _input.colorIn; }
    [[nodiscard]] const ColorRef &colorOut() const { return _input.colorOut; }
    // Carried along for the caller; the price does not depend on it.
    [[nodiscard]] const std::string &kind() const { return _kind; }
    [[nodiscard]] int qty() const { return _input.qty; }
    [[nodiscard]] const ExtraIds &extraIds() const { return _extraIds; }

    // The window itself: no lines and cost 0 for a shutter-only design.
    [[nodiscard]] Quote1 base() const;
    // The design's shutter article, else the catalogue's first shutter; none without a shutter.
    [[nodiscard]] std::optional<CatalogArticle> shutterArticle() const;
    // None, or the shutter line and its drive line, in that order.
    [[nodiscard]] std::vector<ItemExtra> shutterExtras(const S &s) const;
    // One line per side with a profile, in the order bottom, top, left, right.
    [[nodiscard]] std::vector<ItemExtra> extensionExtras(const S &s) const;
    // How many of an add-on this position takes (by the article's unit), to 0.01.
    [[nodiscard]] double extraQty(const CatalogArticle &article) const;
    // Shutter lines, extension lines, then the chosen add-ons in catalogue order.
    [[nodiscard]] std::vector<ItemExtra> extras(const S &s) const;
    // The whole position: the base with one more price line per extra.
    [[nodiscard]] Quote1 result(const S &s) const;

private:
    std::shared_ptr<const Catalog> _catalog;
    // What the product is priced from, built once with the pricer: design, system, quantity,
    // glass, the catalogue's panel, the colours and the system's norms.
    PricingInput _input;
    std::string _kind;
    ExtraIds _extraIds;
};

} // namespace tesmaro
