#pragma once

#include "shared/v_color_ref.h"

#include <QString>

namespace tesmaro {

// Where a post of the social calendar stands, derived from its stored status, the by-hand flag,
// its due time and automatic posting.
enum class SocialStand { planned, late, manual, publishing, published, failed, skipped };

// The chip of a stand: its label, text and dot colour, and background.
struct SocialStandLook {
    QString label;
    VColorRef color;
    VColorRef background;

    [[nodiscard]] static SocialStandLook of(SocialStand stand);
};

} // namespace tesmaro
