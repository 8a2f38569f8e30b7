#pragma once

#include "shared/pdf/pdf_text_style.h"

#include <QColor>
#include <QString>

#include <cmath>

namespace tesmaro::quote_pdf {

// The fixed colours of the quote document.
inline const QColor kInk(0x17, 0x18, 0x1A);
inline const QColor kGrey(0x54, 0x56, 0x5B);
inline const QColor kMuted(0x6B, 0x6D, 0x72);
inline const QColor kHairline(0xE0, 0xDC, 0xD3);
inline const QColor kLightFill(0xEC, 0xE9, 0xE2);
inline const QColor kWarm(0xF4, 0xF2, 0xED);
inline const QColor kPale(0xF7, 0xF6, 0xF3);

// Every text style of the quote document: ink, the regular face and no letter spacing unless said.
[[nodiscard]] inline PdfTextStyle t(double size, QColor color = kInk, bool isMono = false, double spacing = 0) {
    return PdfTextStyle{.size = size, .color = color, .face = isMono ? PdfFace::Mono : PdfFace::Regular,
                        .letterSpacing = spacing};
}

// A whole number as digits, else two decimals after a comma ("3", "2,50").
[[nodiscard]] inline QString wholeOrTwo(double value) {
    const double rounded = std::round(value * 100) / 100;
    if (rounded == std::round(rounded)) {
        return QString::number(static_cast<long long>(std::llround(rounded)));
    }
    return QString::number(rounded, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace tesmaro::quote_pdf
