/*
 * Builds one of two headings, depending on whether the logo bytes decode to an image. A missing
 * map entry yields an empty byte array and passes through the same null check, so callers need not
 * test for a logo first.
 */
#include "shared/pdf/pdf_company_name.h"

#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_image.h"
#include "shared/pdf/pdf_text.h"

namespace tesmaro {
namespace {

constexpr QSizeF kLogoBox(190, 46);
constexpr double kLogoGap = 6;

} // namespace

PdfBlockPtr pdfCompanyName(const CompanyAssets &assets, const QString &name, const PdfTextStyle &style,
                           const PdfTextStyle &smallStyle) {
    QImage logo = PdfImage::decode(assets.value(QStringLiteral("logo")));
    if (logo.isNull()) {
        return PdfText::make(name, style);
    }
    return PdfColumn::make({
        PdfImage::make(std::move(logo), kLogoBox, Qt::AlignLeft | Qt::AlignVCenter),
        PdfGap::vertical(kLogoGap),
        PdfText::make(name, smallStyle),
    });
}

} // namespace tesmaro
