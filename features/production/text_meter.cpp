#include "features/production/text_meter.h"

#include "shared/pdf/pdf_fonts.h"

#include <QPainter>

namespace tesmaro {
namespace {

// Fonts are made at this many times their size and drawn scaled down, as PdfText does: whole
// pixel metrics at small sizes would be a tenth off.
constexpr double kMeterScale = 20;

} // namespace

TextMeter::Face &TextMeter::faceOf(const PdfTextStyle &style) {
    const auto key = std::make_pair(static_cast<int>(style.face), style.size);
    auto found = _faces.find(key);
    if (found == _faces.end()) {
        QFont font = PdfFonts::font(style, kMeterScale);
        found = _faces.emplace(key, Face{font, QFontMetricsF(font)}).first;
    }
    return found->second;
}

double TextMeter::width(const QString &text, const PdfTextStyle &style) {
    return faceOf(style).metrics.horizontalAdvance(text) / kMeterScale;
}

double TextMeter::ascent(const PdfTextStyle &style) { return faceOf(style).metrics.ascent() / kMeterScale; }

double TextMeter::descent(const PdfTextStyle &style) { return faceOf(style).metrics.descent() / kMeterScale; }

double TextMeter::lineHeight(const PdfTextStyle &style) { return faceOf(style).metrics.height() / kMeterScale; }

void TextMeter::draw(QPainter &painter, QPointF origin, const QString &text, const PdfTextStyle &style, double factor) {
    const Face &face = faceOf(style);
    painter.save();
    painter.translate(origin);
    painter.scale(factor / kMeterScale, factor / kMeterScale);
    painter.setFont(face.font);
    painter.setPen(style.color);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
}

} // namespace tesmaro
