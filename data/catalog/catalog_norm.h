#pragma once

#include <optional>
#include <string>

namespace tesmaro {

// One norm rule of the catalogue: a row of the `norms` table.
struct CatalogNorm {
    std::string id{};
    std::string articleId{};
    std::string qtyFormula{};
    std::optional<std::string> systemId{};   // none: every system
    std::optional<std::string> opening{};    // an opening family
    std::optional<std::string> condition{};
};

} // namespace tesmaro
