#pragma once

#include <QColor>

namespace tesmaro {

// The two faces of every document: Geist and GeistMono, both in their regular weight.
enum class PdfFace { Regular, Mono };

// How a run of document text looks; sizes in points.
struct PdfTextStyle {
    double size = 10;
    QColor color = QColor(0x17, 0x18, 0x1A);
    PdfFace face = PdfFace::Regular;
    double letterSpacing = 0;  // points added after every character

    friend bool operator==(const PdfTextStyle &, const PdfTextStyle &) = default;
};

} // namespace tesmaro
