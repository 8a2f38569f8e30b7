#pragma once

#include "shared/pdf/pdf_text_style.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

#include <map>
#include <utility>

class QPainter;

namespace tesmaro {

// Measures and draws single lines of document text where a paragraph block would cost too much
// (thousands of figures on a cutting list) or where a line must be fitted before it is laid out.
// Fonts are made once per style: one meter per document build, never shared between threads.
class TextMeter {
public:
    // Points, as PdfText lays the same text out.
    [[nodiscard]] double width(const QString &text, const PdfTextStyle &style);
    [[nodiscard]] double ascent(const PdfTextStyle &style);
    [[nodiscard]] double descent(const PdfTextStyle &style);
    [[nodiscard]] double lineHeight(const PdfTextStyle &style);
    // The text with its baseline's left end at origin, scaled by factor around that point.
    void draw(QPainter &painter, QPointF origin, const QString &text, const PdfTextStyle &style, double factor = 1);

private:
    struct Face {
        QFont font;
        QFontMetricsF metrics;
    };
    Face &faceOf(const PdfTextStyle &style);

    std::map<std::pair<int, double>, Face> _faces;
};

} // namespace tesmaro
