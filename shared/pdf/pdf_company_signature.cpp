/*
 * Composes a signature area from whichever of two images decode, above a rule and a caption. The
 * band has a fixed height, so the block keeps its layout with both images, one or none.
 */
#include "shared/pdf/pdf_company_signature.h"

#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_image.h"
#include "shared/pdf/pdf_rule.h"
#include "shared/pdf/pdf_stack.h"
#include "shared/pdf/pdf_text.h"

namespace tesmaro {
namespace {

constexpr double kWidth = 190;
constexpr double kBandHeight = 62;
constexpr double kStampSide = 62;
// 58 + 62 = 120, so the stamp ends at the right edge of the signature's box and the two boxes
// overlap from 58 to 120.
constexpr double kStampLeftBesideSignature = 58;
constexpr double kStampOpacity = 0.85;
constexpr QSizeF kSignatureBox(120, 46);
constexpr double kSignatureLift = 2;
constexpr double kRule = 0.6;
constexpr QColor kRuleColor(0x6B, 0x6D, 0x72);
constexpr double kCaptionGap = 3;

} // namespace

PdfBlockPtr pdfCompanySignature(const CompanyAssets &assets, const QString &caption, const PdfTextStyle &style) {
    QImage stamp = PdfImage::decode(assets.value(QStringLiteral("stamp")));
    QImage signature = PdfImage::decode(assets.value(QStringLiteral("signature")));
    std::vector<PdfPlaced> images;
    if (!stamp.isNull()) {
        // The stamp's place depends on the signature, so both are decoded first and this test must
        // run before the signature is moved from below.
        const double left = signature.isNull() ? 0 : kStampLeftBesideSignature;
        images.push_back({QRectF(left, kBandHeight - kStampSide, kStampSide, kStampSide),
                          PdfImage::make(std::move(stamp), QSizeF(kStampSide, kStampSide), Qt::AlignCenter, kStampOpacity)});
    }
    if (!signature.isNull()) {
        // 62 - 2 - 46 = 14 from the band's top, so the signature's box ends at 60.
        const double top = kBandHeight - kSignatureLift - kSignatureBox.height();
        images.push_back({QRectF(QPointF(0, top), kSignatureBox),
                          PdfImage::make(std::move(signature), kSignatureBox, Qt::AlignLeft | Qt::AlignTop)});
    }
    // The fixed width makes the column measure at 190 whatever is offered, and stretching hands
    // that full width to the rule and the caption.
    return PdfBox::make(PdfColumn::make({
                            PdfStack::make(QSizeF(kWidth, kBandHeight), std::move(images)),
                            PdfRule::make(kRule, kRuleColor),
                            PdfGap::vertical(kCaptionGap),
                            PdfText::make(caption, style),
                        }, PdfCross::Stretch),
                        PdfBoxStyle{.width = kWidth});
}

} // namespace tesmaro
