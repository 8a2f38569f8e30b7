#pragma once

#include "features/portal/portal_data.h"
#include "l10n/lang.h"
#include "shared/pdf/pdf_company_name.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <memory>

namespace tesmaro {

// The quote document that the portal offers for download: in the quote's own language, whatever
// the portal is shown in, drawn with the portal's own catalogue.
struct PortalDocument {
    // The PDF bytes; raises when the document cannot be made.
    [[nodiscard]] static QCoro::Task<QByteArray> build(std::shared_ptr<const PortalData> data);
    // The company's images as the document reads them.
    [[nodiscard]] static CompanyAssets assetsOf(const PortalData &data);
    // The document's language: the quote's.
    [[nodiscard]] static Lang langOf(const PortalData &data);
};

} // namespace tesmaro
