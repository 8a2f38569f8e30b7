#pragma once

#include "engine/format_error.h"

#include <string>

namespace tesmaro {

// What a position was configured with, kept inside its design object under "meta".
struct ItemMeta {
    std::string system{};
    std::string glass{};
    std::string colorIn{};
    std::string colorOut{};
    std::string kind = "window";

    // Null (no object at all) gives the defaults.
    [[nodiscard]] static ItemMeta fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
};

} // namespace tesmaro
