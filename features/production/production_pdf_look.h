#pragma once

#include "shared/pdf/pdf_text_style.h"

#include <QColor>
#include <QString>

namespace tesmaro::production_pdf {

// The fixed colours of the workshop's documents.
inline const QColor kDark(0x17, 0x18, 0x1A);       // text, QR codes, bar outlines, cut separators
inline const QColor kGrey(0x6B, 0x6D, 0x72);
inline const QColor kAccent(0xE4, 0x52, 0x1B);     // label bar, article heading edge
inline const QColor kLight(0xF4, 0xF2, 0xED);      // article heading, short remainders
inline const QColor kOffcutFill(0xFB, 0xE6, 0xDC); // remainders long enough to keep

// A text style of the documents: dark unless said, the mono face when asked.
[[nodiscard]] inline PdfTextStyle style(double size, QColor color = kDark, bool mono = false) {
    return PdfTextStyle{.size = size, .color = color, .face = mono ? PdfFace::Mono : PdfFace::Regular};
}
[[nodiscard]] inline PdfTextStyle mono(double size, QColor color = kDark) { return style(size, color, true); }

} // namespace tesmaro::production_pdf
