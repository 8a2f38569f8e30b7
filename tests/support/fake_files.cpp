/*
 * Answers the save channel from a state shared with its handler: a request is checked, recorded
 * and then answered with the path chosen at that moment.
 */
#include "tests/support/fake_files.h"

#include "tests/support/ready_answer.h"

#include "data/platform/channel_values.h"
#include "shared/files.h"

namespace tesmaro::test {

FakeFiles::FakeFiles() : _state(std::make_shared<State>()), _registration(Files::channel, handlerFor(_state)) {}

ChannelHandler FakeFiles::handlerFor(std::shared_ptr<State> state) {
    return [state](QString method, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        if (method != Files::methodSave) {
            throw ChannelValues::unknownMethod(Files::channel, method);
        }
        // All three arguments are read before the request is stored, so a call whose argument is
        // refused by an exception leaves no entry.
        state->requests.push_back({ChannelValues::text(Files::channel, arguments, Files::argName),
                                   ChannelValues::text(Files::channel, arguments, Files::argExtension),
                                   ChannelValues::bytes(Files::channel, arguments, Files::argBytes)});
        // No path becomes a JSON null.
        return readyAnswer(state->answer ? QJsonValue(*state->answer) : QJsonValue(QJsonValue::Null));
    };
}

} // namespace tesmaro::test
