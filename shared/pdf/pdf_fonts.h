#pragma once

#include "shared/pdf/pdf_text_style.h"

#include <QFont>
#include <QString>

namespace tesmaro {

// The fonts of documents. Text is laid out without shaping: ligature glyphs carry no text of
// their own, so a PDF reader could not give back the words they stand for.
class PdfFonts {
public:
    [[nodiscard]] static QString family(PdfFace face);
    // Fails when a face is not installed: a document never falls back to another font.
    static void require();
    // The font of the style at a pixel size of its size in points times scale, rounded to whole
    // pixels; text laid out with it is drawn scaled down by the same factor, one pixel a point.
    [[nodiscard]] static QFont font(const PdfTextStyle &style, double scale);
};

} // namespace tesmaro
