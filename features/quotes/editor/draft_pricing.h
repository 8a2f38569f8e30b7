#pragma once

#include "data/catalog/catalog.h"
#include "engine/color_ref.h"
#include "engine/glass_ref.h"
#include "engine/system_ref.h"
#include "features/configurator/page/configured_item.h"
#include "features/quotes/editor/draft_position.h"
#include "l10n/s.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tesmaro {

// The system, glass and colours that every draft of a sketch is priced and drawn with.
struct DraftChoices {
    SystemRef system;
    GlassRef glass;
    ColorRef colorIn;
    ColorRef colorOut;
};

// Prices and names the drafts of a sketch as the positions they would become: each draft's
// design with the catalogue's first shutter in the outside colour and the frosted glass, its
// add-ons, priced by the position pricer for one piece. A plain value made anew whenever the
// choices change; the figures always equal a fresh pricing.
class DraftPricing {
public:
    // Throws std::invalid_argument when `catalog` is null.
    DraftPricing(std::shared_ptr<const Catalog> catalog, DraftChoices choices);

    [[nodiscard]] const DraftChoices &choices() const { return _choices; }

    // The position a draft becomes, priced for one piece, without a manual price.
    [[nodiscard]] ConfiguredItem priced(const S &s, const DraftPosition &draft) const;
    // Unit prices times quantities over all drafts.
    [[nodiscard]] double total(const S &s, const std::vector<DraftPosition> &drafts) const;

    // Among the add-ons of `kind`, the first whose lower-case name holds `preference`, else the
    // first of the kind; none when the catalogue has none.
    [[nodiscard]] std::optional<CatalogArticle> addOn(std::string_view kind,
                                                     std::optional<std::string_view> preference = std::nullopt) const;
    // The glass of frosted fields: the first frosted glass with "low-e" in its name, else the
    // first frosted glass; none when the catalogue has none.
    [[nodiscard]] std::optional<GlassRef> frostedGlass() const;
    // The ids the draft's design is built with for pricing.
    [[nodiscard]] DraftDesignIds designIds() const;

    // The name a draft's position gets: the typed name, else the kind's label with the number
    // of fields and a wordy label.
    [[nodiscard]] static QString nameOf(const S &s, const DraftPosition &draft, const Design &design);
    // "Window", "Sliding", "Door" or "Fixed" for a draft's kind; "Window" for any other kind.
    [[nodiscard]] static QString kindLabel(const S &s, const QString &kind);

private:
    std::shared_ptr<const Catalog> _catalog;
    DraftChoices _choices;
};

} // namespace tesmaro
