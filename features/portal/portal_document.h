#pragma once

#include "features/portal/portal_data.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <memory>

namespace tesmaro {

// The quote document that the portal offers for download, in the quote's own language.
struct PortalDocument {
    // The PDF bytes; raises when the document cannot be made.
    [[nodiscard]] static QCoro::Task<QByteArray> build(std::shared_ptr<const PortalData> data);
};

} // namespace tesmaro
