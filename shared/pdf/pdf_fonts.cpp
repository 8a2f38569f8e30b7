#include "shared/pdf/pdf_fonts.h"

#include "core/app_fonts.h"

#include <QFontDatabase>

#include <algorithm>
#include <stdexcept>

namespace tesmaro {
QString PdfFonts::family(PdfFace face) {
    return QString::fromLatin1(face == PdfFace::Mono ? AppFonts::kMonoFamily : AppFonts::kFamily);
}

void PdfFonts::require() {
    const QStringList installed = QFontDatabase::families();
    for (const PdfFace face : {PdfFace::Regular, PdfFace::Mono}) {
        if (!installed.contains(family(face))) {
            throw std::runtime_error(QStringLiteral("the font %1 is not available").arg(family(face)).toStdString());
        }
    }
}

QFont PdfFonts::font(const PdfTextStyle &style, double scale) {
    QFont font(family(style.face));
    // A pixel size does not depend on any device's resolution; a font tied to a device loses
    // its letter spacing in Qt 6.4.
    font.setPixelSize(std::max(1, qRound(style.size * scale)));
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    if (style.letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * scale);
    }
    return font;
}

} // namespace tesmaro
