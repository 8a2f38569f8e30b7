#pragma once

#include <optional>
#include <string>

namespace tesmaro {

// The glass or panel cut for one leaf: the glazing opening less the clearance on each side.
struct GlassPane {
    std::string leafId;
    double width = 0;
    double height = 0;
    // The leaf's own glass; none means the position's glass.
    std::optional<std::string> glassId;
    bool panel = false;

    friend bool operator==(const GlassPane &, const GlassPane &) = default;
};

} // namespace tesmaro
