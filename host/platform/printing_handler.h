#pragma once

#include "host/platform/print_dialog.h"
#include "data/platform/channel_registry.h"

namespace tesmaro {

// The handler of the "printing" channel (the wire form is in shared/printing.h): the print
// dialog (the platform's when none is given), set up for the document's first page, then the
// document's pages printed as the user chose. Bytes that are no PDF fail before any dialog shows.
// The work is done by the printing module (a late module: core/late_module.h), which links Qt PDF
// and Qt Print Support; a print fails when that module cannot be loaded.
[[nodiscard]] ChannelHandler printingHandler(PrintDialog dialog = {});

// What the printing module offers: a call of the channel, answered as above.
struct PrintingModule {
    QCoro::Task<QJsonValue> (*serve)(PrintDialog dialog, QString method, QJsonObject arguments);
};

} // namespace tesmaro
