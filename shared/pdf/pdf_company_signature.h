#pragma once

#include "shared/pdf/pdf_company_name.h"

namespace tesmaro {

// The signature block of a company document, 190 points wide: a band 62 points high (kept
// empty for a hand signature when the company has no images) holding the stamp, a 62-point
// square at 85 % opacity on the band's bottom, 58 points from the left when there is also a
// signature, else at the left; and over it the signature fitted into 120 × 46 points from its
// top-left corner, 2 points above the band's bottom, at the left. Images are cut off at the
// band's edges. Below the band a 0.6-point rule in #6B6D72, 3 points of space and the caption.
[[nodiscard]] PdfBlockPtr pdfCompanySignature(const CompanyAssets &assets, const QString &caption,
                                              const PdfTextStyle &style);

} // namespace tesmaro
