#pragma once

#include "core/v_text_style.h"

namespace tesmaro {

// The fourteen text styles of the interface. "Geist" for text, "GeistMono" for figures, codes
// and measures; colours come from the palette where they are used.
struct VText {
    // A style from size and line height in px, weight and tracking in em.
    [[nodiscard]] static constexpr VTextStyle _s(double size, double lineHeight, double weight, double tracking,
                                                 bool mono = false) {
        return VTextStyle(size, lineHeight, weight, tracking, mono);
    }
    // `style` at another weight; everything else stays.
    [[nodiscard]] static constexpr VTextStyle weight(const VTextStyle &style, double weight) {
        return style.withWeight(weight);
    }

    static constexpr VTextStyle displayL{44, 48, 400, -0.03};
    static constexpr VTextStyle headingL{28, 34, 500, -0.02};
    static constexpr VTextStyle headingM{20, 28, 500, -0.01};
    static constexpr VTextStyle headingS{16, 24, 600, -0.005};
    static constexpr VTextStyle bodyL{17, 28, 400, -0.005};
    static constexpr VTextStyle body{14, 22, 400, 0};
    static constexpr VTextStyle bodyS{13, 20, 400, 0};
    static constexpr VTextStyle label{12, 16, 500, 0.01};
    static constexpr VTextStyle overline{11, 16, 500, 0.08, true};
    static constexpr VTextStyle numL{32, 36, 400, -0.03, true};
    static constexpr VTextStyle numM{20, 26, 400, -0.02, true};
    static constexpr VTextStyle num{14, 22, 400, -0.01, true};
    static constexpr VTextStyle numS{12, 16, 400, 0, true};
    static constexpr VTextStyle dimension{11, 12, 500, 0.02, true};
};

} // namespace tesmaro
