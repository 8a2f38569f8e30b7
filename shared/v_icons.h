#pragma once

#include "shared/v_icon.h"

namespace tesmaro {

// The line icons of the shared controls; screens add their own the same way.
struct VIcons {
    [[nodiscard]] static VIcon check();     // toast of a done action
    [[nodiscard]] static VIcon errorMark(); // exclamation in a circle
    [[nodiscard]] static VIcon noNetwork(); // waves struck through
    [[nodiscard]] static VIcon refresh();   // circular arrow, clockwise
    [[nodiscard]] static VIcon plus();
    [[nodiscard]] static VIcon back(); // arrow to the left
    [[nodiscard]] static VIcon close();
    [[nodiscard]] static VIcon search();
    [[nodiscard]] static VIcon inbox();
    [[nodiscard]] static VIcon document();
    [[nodiscard]] static VIcon commandKey(); // the "⌘" of key caps, which the fonts lack
    [[nodiscard]] static VIcon cloudUpload(); // cloud with an arrow up through its base
    [[nodiscard]] static VIcon cloudOff();    // cloud struck through
    [[nodiscard]] static VIcon sun();          // the light palette's mark: a disc with eight rays
    [[nodiscard]] static VIcon moon();         // the dark palette's mark: a crescent
    [[nodiscard]] static VIcon menu();         // three bars
    [[nodiscard]] static VIcon chevronRight(); // ">"
    [[nodiscard]] static VIcon lock();         // a padlock, closed
    [[nodiscard]] static VIcon signOut();      // an arrow leaving through a door frame
    [[nodiscard]] static VIcon trash();        // a bin with its lid
    [[nodiscard]] static VIcon person();       // head and shoulders
};

} // namespace tesmaro
