#pragma once

#include "shared/pdf/pdf_block.h"
#include "shared/pdf/pdf_text_style.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tesmaro {

// The company's images by kind ("logo", "signature", "stamp", …), PNG or JPEG bytes, as the
// repository reads them.
using CompanyAssets = QMap<QString, QByteArray>;

// The heading block of a company document: without a logo the name alone in style; with one,
// a left-aligned column of the logo fitted into 190 × 46 points (at the left, vertically
// centred), 6 points of space and the name in smallStyle. A logo that is no picture counts as
// none.
[[nodiscard]] PdfBlockPtr pdfCompanyName(const CompanyAssets &assets, const QString &name, const PdfTextStyle &style,
                                         const PdfTextStyle &smallStyle);

} // namespace tesmaro
