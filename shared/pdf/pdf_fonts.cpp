#include "shared/pdf/pdf_fonts.h"

#include <QFontDatabase>
#include <QImage>

#include <stdexcept>

namespace tesmaro {
namespace {

// 72 dots per inch, as dots per metre.
constexpr int kDotsPerMetre = 2835;

bool installed(const QString &family) { return QFontDatabase::families().contains(family); }

} // namespace

QString PdfFonts::family(PdfFace face) {
    // TODO(fonts): drop the DejaVu stand-ins once the Geist files are part of the build.
    if (face == PdfFace::Mono) {
        return installed(QStringLiteral("GeistMono")) ? QStringLiteral("GeistMono") : QStringLiteral("DejaVu Sans Mono");
    }
    return installed(QStringLiteral("Geist")) ? QStringLiteral("Geist") : QStringLiteral("DejaVu Sans");
}

void PdfFonts::require() {
    for (const PdfFace face : {PdfFace::Regular, PdfFace::Mono}) {
        if (!installed(family(face))) {
            throw std::runtime_error(QStringLiteral("the font %1 is not available").arg(family(face)).toStdString());
        }
    }
}

QFont PdfFonts::font(const PdfTextStyle &style, double scale) {
    QFont font(family(style.face));
    font.setPointSizeF(style.size * scale);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    if (style.letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * scale);
    }
    return font;
}

QPaintDevice *PdfFonts::measureDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kDotsPerMetre);
        image.setDotsPerMeterY(kDotsPerMetre);
        return image;
    }();
    return &device;
}

} // namespace tesmaro
