#pragma once

#include "engine/opening.h"

namespace tesmaro {

// One field of a draft position: the parts of a position stand side by side from left to
// right, each with its own opening.
struct DraftColumn {
    double width = 0;                      // mm along the position
    Opening opening = Opening::tiltTurnRight;
    bool panel = false;                    // a panel instead of glass
    bool frosted = false;                  // frosted glass

    friend bool operator==(const DraftColumn &, const DraftColumn &) = default;
};

} // namespace tesmaro
