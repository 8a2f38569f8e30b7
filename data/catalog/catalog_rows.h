#pragma once

#include "engine/format_error.h"
#include "data/catalog/catalog.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tesmaro {

// The rows of one company's catalogue as the backend returned them, which are also what the
// offline copy keeps: {"systems": [...], "results": [articles, glass_types, colors, norms,
// article_costs, glass_costs]}.
struct CatalogRows {
    enum Result { Articles, GlassTypes, Colors, Norms, ArticleCosts, GlassCosts };

    std::vector<Json> systems;
    std::array<std::vector<Json>, 6> results;

    [[nodiscard]] Json toJson() const;
    // Raises RecordError when the copy is not of that shape.
    [[nodiscard]] static CatalogRows fromJson(const Json &copy);

    // The catalogue of these rows. Without costs every cost is none; with costs an article or
    // glass without a cost row costs 0. Raises RecordError for a row that lacks a required
    // column or has a value of the wrong type, FormatError for an unreadable geometry.
    [[nodiscard]] Catalog build(bool withCosts) const;

    // The hex text as an opaque colour (ColorMath::readArgb): six digits, any "#" ignored; opaque
    // white for anything else.
    [[nodiscard]] static std::uint32_t colorValue(std::string_view hex);
};

} // namespace tesmaro
