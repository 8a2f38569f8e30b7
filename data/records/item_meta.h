#pragma once

#include "engine/format_error.h"

#include <string>
#include <string_view>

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
    // The kind a position is saved as: one of the configurator's ("window", "balcony_door",
    // "door", "sliding", "fixed", "shutter"), which the backend holds it to; any other (a sketch's
    // reading may name one of its own) is a window, as the program names it.
    [[nodiscard]] static std::string savedKind(std::string_view kind);
    [[nodiscard]] Json toJson() const;
};

} // namespace tesmaro
