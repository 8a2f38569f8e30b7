#pragma once

#include "shared/pdf/pdf_text_style.h"

#include <QFont>
#include <QString>

class QPaintDevice;

namespace tesmaro {

// The fonts of documents. Text is laid out on a 72-dpi device, so that one pixel is one point,
// and without shaping: ligature glyphs carry no text of their own, so a PDF reader could not
// give back the words they stand for.
class PdfFonts {
public:
    [[nodiscard]] static QString family(PdfFace face);
    // Fails when a face is not installed: a document never falls back to another font.
    static void require();
    // The font of the style, its size multiplied by scale.
    [[nodiscard]] static QFont font(const PdfTextStyle &style, double scale = 1);
    // The device that text is measured on.
    [[nodiscard]] static QPaintDevice *measureDevice();
};

} // namespace tesmaro
