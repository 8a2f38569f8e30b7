/*
 * Looks up the renderer on each call and forwards both arguments unchanged; a null lookup gives no
 * picture.
 */
#include "shared/pdf_first_page.h"

#include "core/late_module.h"

namespace tesmaro {

std::optional<QByteArray> pdfFirstPagePng(const QByteArray &pdf, int maxSide) {
    const PdfPageRenderer *renderer = LateModule::get<PdfPageRenderer>("pdf_page");
    if (renderer == nullptr) return std::nullopt;
    return renderer->firstPagePng(pdf, maxSide);
}

} // namespace tesmaro
