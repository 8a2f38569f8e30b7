#pragma once

#include "engine/article_ref.h"

#include <optional>
#include <string>

namespace tesmaro {

// One article of the catalogue: a row of the `articles` table with its cost.
// Kinds with a meaning: the profile kinds ("frame", "sash", "mullion", "transom", "threshold",
// "reinforcement", "adapter", "glazing_bead"), "panel", "shutter" and the add-on kinds
// ("blind", "mosquito_net", "sill"); any other kind is a plain article.
struct CatalogArticle {
    std::optional<double> weightPerUnit{};  // kg per unit
    std::optional<double> uValue{};         // read for the panel article
    std::string id{};
    std::string code{};
    std::string name{};
    std::string kind{};
    std::string unit{};  // a Unit name
    std::optional<std::string> systemId{};
    double sellPrice = 0;
    std::optional<double> costPrice{};  // none when costs were not loaded or none is filled in
    double wastePct = 0;
    std::optional<int> barLengthMm{};
    bool colorDependent = false;
    std::optional<double> minStock{};

    // The article as priced; a unit text that names no Unit exactly prices as pieces.
    [[nodiscard]] ArticleRef ref() const;
};

} // namespace tesmaro
