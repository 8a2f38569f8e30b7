#pragma once

// Designs the window drawing tests paint, probe and grab.

#include "engine/construction.h"
#include "engine/design.h"
#include "engine/design_ops.h"
#include "engine/field.h"
#include "engine/system_geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace tesmaro::test::designs {

inline LeafPtr leaf(const std::string &id, Opening opening, Fill fill = Fill::glass,
                    std::optional<std::string> model = std::nullopt) {
    return std::make_shared<const Leaf>(id, opening, fill, std::move(model));
}

inline FieldPtr split(const std::string &id, SplitAxis axis, std::vector<Part> parts, bool adapter = false,
                      int passive = 0) {
    return std::make_shared<const Division>(id, axis, std::move(parts), adapter, passive);
}

// The configurator's new position: two tilt-and-turn sashes, 1300 × 1400.
inline Design defaultWindow() { return Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400); }

inline Design withShutter(const Design &design, bool raff, double box = 200) {
    return design.copyWith({.shutter = Shutter(raff, "right", ShutterMount::top, box, ShutterDrive::strap)});
}

inline Design shutterOnly() { return Design::shutterAlone(Shutter(), 1200, 1600); }

// A door leaf with a panel of the model, on a low threshold.
inline Design door(std::optional<std::string> model = std::string("KL-4"), Opening opening = Opening::doorInLeft) {
    return Design(1000, 2100, leaf("A1", opening, Fill::panel, std::move(model)), true);
}

inline Design single(Opening opening, double width = 800, double height = 1200) {
    return Design::single(width, height, opening);
}

// Columns of sashes with extension profiles on every side.
inline Design fieldsWithExtensions(int count) {
    std::vector<Opening> openings;
    for (int i = 0; i < count; ++i) {
        openings.push_back(i == 0 ? Opening::tiltTurnLeft : i == count - 1 ? Opening::tiltTurnRight : Opening::fixed);
    }
    return Design::columns(openings, 800.0 * count, 1400)
        .copyWith({.extBottom = 50, .extTop = 30, .extLeft = 30, .extRight = 100});
}

// A fixed top light over two sashes (the sign-in page's window).
inline Design topLight() {
    return Design(1400, 1500,
                  split("S", SplitAxis::horizontal,
                        {Part{380, leaf("A1", Opening::fixed)},
                         Part{1120, split("S2", SplitAxis::vertical,
                                          {Part{700, leaf("A2", Opening::tiltTurnLeft)},
                                           Part{700, leaf("A3", Opening::tiltTurnRight)}})}}));
}

// Three rows of four sashes, each row two coupled pairs; roller shutter and four extension
// profiles: the heaviest drawing the configurator makes in everyday use.
inline Design twelveLeaves() {
    std::vector<Part> rows;
    int n = 1;
    for (int r = 0; r < 3; ++r) {
        std::vector<Part> pairs;
        for (int c = 0; c < 2; ++c) {
            const std::string a = "A" + std::to_string(n++);
            const std::string b = "A" + std::to_string(n++);
            pairs.push_back(Part{1000, split("P" + std::to_string(r) + std::to_string(c), SplitAxis::vertical,
                                             {Part{500, leaf(a, Opening::turnLeft)}, Part{500, leaf(b, Opening::tiltTurnRight)}},
                                             true, 0)});
        }
        rows.push_back(Part{r == 0 ? 600.0 : 900.0, split("R" + std::to_string(r), SplitAxis::vertical, pairs)});
    }
    return Design(2000, 2400, split("S1", SplitAxis::horizontal, rows), false,
                  Shutter(false, "left", ShutterMount::top, 220, ShutterDrive::motor), false, 40, 30, 30, 60);
}

inline std::shared_ptr<const Construction> built(const Design &design) {
    return std::make_shared<const Construction>(Construction::of(design, SystemGeometry()));
}

} // namespace tesmaro::test::designs
