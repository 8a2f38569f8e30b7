/*
 * Forwards printing calls to the late-loaded printing module, which is looked up on each call, so
 * a missing module fails that call and not the making of the handler.
 */
#include "host/platform/printing_handler.h"

#include "core/late_module.h"
#include "data/platform/channel_error.h"
#include "shared/printing.h"

namespace tesmaro {
namespace {

QCoro::Task<QJsonValue> servePrinting(PrintDialog dialog, QString method, QJsonObject arguments) {
    const PrintingModule *printing = LateModule::get<PrintingModule>("printing");
    if (printing == nullptr) {
        throw ChannelError(Printing::channel, ChannelError::Kind::Failed,
                           QStringLiteral("printing is not available: the printing module is missing"));
    }
    co_return co_await printing->serve(std::move(dialog), std::move(method), std::move(arguments));
}

} // namespace

ChannelHandler printingHandler(PrintDialog dialog) {
    return [dialog = std::move(dialog)](QString method, QJsonObject arguments) {
        // The dialog is copied, not moved, as the handler can be called again; the coroutine takes
        // it by value and so keeps its own copy.
        return servePrinting(dialog, std::move(method), std::move(arguments));
    };
}

} // namespace tesmaro
