#pragma once

#include <string>

namespace tesmaro {

// One pane of one position for the glazing bench, counted for all its units.
struct GlassLine {
    std::string position{};   // "P1"
    std::string paneLabel{};  // the leaf: "A1"
    std::string name{};       // the position's glass, or the panel for a panel pane
    double width = 0;         // whole mm
    double height = 0;        // whole mm
    int qty = 0;              // the position's quantity

    friend bool operator==(const GlassLine &, const GlassLine &) = default;
};

} // namespace tesmaro
