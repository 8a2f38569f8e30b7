/*
 * Prints the quote as a PDF: build() gathers the images, the language and the catalogue from one
 * parsed payload and hands them to QuotePdf.
 */
#include "features/portal/portal_document.h"

#include "features/quotes/documents/quote_pdf.h"

#include <stdexcept>

namespace tesmaro {

CompanyAssets PortalDocument::assetsOf(const PortalData &data) {
    CompanyAssets assets;
    for (const auto &[kind, bytes] : data.assets) assets.insert(QString::fromStdString(kind), bytes);
    return assets;
}

Lang PortalDocument::langOf(const PortalData &data) {
    return Lang::fromCode(QString::fromStdString(data.quote.language));
}

// Not a coroutine itself, so a null payload raises at the call, before there is a task to await.
QCoro::Task<QByteArray> PortalDocument::build(std::shared_ptr<const PortalData> data) {
    if (data == nullptr) throw std::invalid_argument("no quote to print");
    // The portal's own catalogue, handed over whole: whatever is current by then.
    return QuotePdf::build(assetsOf(*data), data->company, data->items, data->quote, S(langOf(*data)), data->catalog);
}

} // namespace tesmaro
