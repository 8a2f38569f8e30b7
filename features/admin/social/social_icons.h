#pragma once

#include "engine/json.h"
#include "shared/v_icon.h"

namespace tesmaro {

// The line icons of the social calendar.
struct SocialIcons {
    [[nodiscard]] static VIcon carousel(); // stacked frames
    [[nodiscard]] static VIcon film();     // a strip of film
    [[nodiscard]] static VIcon stories();  // a ring of dashes
    [[nodiscard]] static VIcon image();    // a frame with a hill and a sun
    [[nodiscard]] static VIcon send();     // a paper plane
    [[nodiscard]] static VIcon edit();     // a pencil
    [[nodiscard]] static VIcon copy();     // two sheets
    [[nodiscard]] static VIcon openNew();  // a box with an arrow out of it
    [[nodiscard]] static VIcon play();     // a triangle
    [[nodiscard]] static VIcon calendar();
    [[nodiscard]] static VIcon sync();     // two arrows in a circle
    // The icon of a post's kind: carousel, reel, story or a single photo.
    [[nodiscard]] static VIcon ofKind(const Json &post);
};

} // namespace tesmaro
