/*
 * Answers the print channel by storing the PDF bytes it is handed, in a state shared with the
 * handler, and reporting success.
 */
#include "tests/support/fake_printing.h"

#include "tests/support/ready_answer.h"

#include "data/platform/channel_values.h"
#include "shared/printing.h"

namespace tesmaro::test {

FakePrinting::FakePrinting() : _state(std::make_shared<State>()), _registration(Printing::channel, handlerFor(_state)) {}

ChannelHandler FakePrinting::handlerFor(std::shared_ptr<State> state) {
    return [state](QString method, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        if (method != Printing::methodPrintPdf) {
            throw ChannelValues::unknownMethod(Printing::channel, method);
        }
        // Repeated prints of the same document are kept as separate entries, in call order.
        state->documents.push_back(ChannelValues::bytes(Printing::channel, arguments, Printing::argBytes));
        return readyAnswer(QJsonValue(true));
    };
}

} // namespace tesmaro::test
