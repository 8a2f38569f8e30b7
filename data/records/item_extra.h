#pragma once

#include "engine/format_error.h"

#include <optional>
#include <string>

namespace tesmaro {

// One add-on line of a position (roller shutter, its drive, extension profiles, chosen add-ons),
// stored in the positions' "extras" column. `price` and `cost` are already multiplied by `qty`
// and are for one unit of the position. The cost is the pricer's alone: it is never stored (every
// role with quotes reads the positions, and the customer's portal too), so a line read back has
// none (0); a role that sees costs prices the position again.
struct ItemExtra {
    std::string kind = "other";
    std::string name{};
    double qty = 0;
    std::string unit = "pcs";
    double price = 0;
    double cost = 0;
    std::optional<std::string> articleId{};

    [[nodiscard]] static ItemExtra fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    // The caption: the name alone for one piece, else name · quantity unit.
    [[nodiscard]] std::string label() const;
};

} // namespace tesmaro
