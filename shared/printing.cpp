/*
 * Prints a PDF by putting its encoded bytes into a JSON object, sending that over the channel and
 * having ChannelValues turn the reply into the bool the caller awaits.
 */
#include "shared/printing.h"

#include "data/platform/channel_registry.h"
#include "data/platform/channel_values.h"

namespace tesmaro {
namespace {

QJsonObject printArguments(const QByteArray &bytes) {
    QJsonObject arguments;
    arguments.insert(Printing::argBytes, ChannelValues::encodeBytes(bytes));
    return arguments;
}

} // namespace

QCoro::Task<bool> Printing::printPdf(QByteArray bytes) {
    const QJsonValue reply = co_await ChannelRegistry::instance().call(channel, methodPrintPdf, printArguments(bytes));
    co_return ChannelValues::boolReply(channel, methodPrintPdf, reply);
}

} // namespace tesmaro
