/*
 * Turns a style value into what Qt needs to draw it, with the face chosen by the mono flag.
 */
#include "core/v_text_style.h"

#include "core/app_fonts.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {

QString VTextStyle::family() const { return _mono ? AppFonts::kMonoFamily : AppFonts::kFamily; }

QStringList VTextStyle::features() const {
    return _mono ? QStringList{QStringLiteral("tnum"), QStringLiteral("zero")}
                 : QStringList{QStringLiteral("tnum")};
}

QFont VTextStyle::font() const {
    QFont font(family());
    font.setStyleStrategy(QFont::PreferDefault);
    // Rounds to whole pixels, so 13.5 becomes 14, and stays at 1 or more because Qt rejects sizes
    // of zero and below.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(_size))));
    font.setWeight(static_cast<QFont::Weight>(_weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, _letterSpacing);
    return font;
}

} // namespace tesmaro
