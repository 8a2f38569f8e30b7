#pragma once

#include "shared/v_icon.h"

namespace tesmaro {

// The line icons of the console's messages and of a company's records.
struct AdminActionIcons {
    [[nodiscard]] static VIcon envelope();
    [[nodiscard]] static VIcon bellRinging(); // a bell with two short strokes of sound
    [[nodiscard]] static VIcon dots();        // three dots one above the other
    [[nodiscard]] static VIcon unreadMail();  // an envelope with a dot at its corner
    [[nodiscard]] static VIcon addCompany();  // a building with a plus
    [[nodiscard]] static VIcon quoteSheet();  // a sheet with lines
    [[nodiscard]] static VIcon box();         // a closed carton
    [[nodiscard]] static VIcon receipt();     // a long receipt with a torn foot
};

} // namespace tesmaro
