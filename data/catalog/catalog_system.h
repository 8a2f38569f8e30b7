#pragma once

#include "engine/system_geometry.h"

#include <optional>
#include <string>

namespace tesmaro {

// One profile system of the catalogue: a row of the `systems` table.
struct CatalogSystem {
    std::optional<double> uf{};  // frame heat transfer coefficient
    std::string id{};
    std::string name{};
    std::string brand{};     // empty when the row has none
    std::string material{};  // "pvc", "aluminium", ...
    SystemGeometry geometry{};
};

} // namespace tesmaro
