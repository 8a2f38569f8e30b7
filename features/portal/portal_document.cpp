#include "features/portal/portal_document.h"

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

QCoro::Task<QByteArray> PortalDocument::build(std::shared_ptr<const PortalData> data) {
    if (data == nullptr) throw std::invalid_argument("no quote to print");
    // The quote document's maker is not part of this build yet.
    throw std::runtime_error("the quote document is not available");
    co_return QByteArray();
}

} // namespace tesmaro
