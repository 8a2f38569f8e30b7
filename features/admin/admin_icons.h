#pragma once

#include "shared/v_icon.h"

namespace tesmaro {

// The line icons of the console.
struct AdminIcons {
    [[nodiscard]] static VIcon tiles();     // four tiles of a dashboard
    [[nodiscard]] static VIcon building();  // an apartment building
    [[nodiscard]] static VIcon people();    // two heads
    [[nodiscard]] static VIcon sparkles();  // a four-pointed star with a small one
    [[nodiscard]] static VIcon doorIn();    // an arrow into a door frame
    [[nodiscard]] static VIcon seeker();    // a person with a magnifier
    [[nodiscard]] static VIcon tray();      // an inbox tray
    [[nodiscard]] static VIcon megaphone();
    [[nodiscard]] static VIcon share();     // three joined dots
    [[nodiscard]] static VIcon bolt();      // lightning
    [[nodiscard]] static VIcon phone();     // a phone with a notch
    [[nodiscard]] static VIcon android();   // a phone with a round head
    [[nodiscard]] static VIcon monitor();   // a desktop screen on a stand
    [[nodiscard]] static VIcon globe();
    [[nodiscard]] static VIcon envelope();
    [[nodiscard]] static VIcon bellRinging(); // a bell with two strokes beside it
    [[nodiscard]] static VIcon pen();
    [[nodiscard]] static VIcon dots();        // three dots one above the other
    [[nodiscard]] static VIcon unreadMail();  // an envelope with a dot at its corner
    [[nodiscard]] static VIcon addCompany();  // a building with a plus
    [[nodiscard]] static VIcon quoteSheet();  // a sheet with lines
    [[nodiscard]] static VIcon box();         // a closed carton
    [[nodiscard]] static VIcon receipt();     // a long receipt with a torn foot
};

} // namespace tesmaro
