#include "tests/support/fake_files.h"

#include "data/platform/channel_values.h"
#include "shared/files.h"

#include <QJsonArray>

namespace tesmaro::test {
namespace {

QCoro::Task<QJsonValue> ready(QJsonValue value) { co_return value; }

QJsonValue fakeOpenReply(const std::optional<FakeFiles::Offer> &offered, qint64 maxBytes) {
    if (!offered) return QJsonValue(QJsonValue::Null);
    QJsonObject reply;
    reply.insert(Files::argName, offered->name);
    reply.insert(Files::replySize, static_cast<double>(offered->bytes.size()));
    if (offered->bytes.size() > maxBytes) {
        reply.insert(Files::replyOverLimit, true);
    } else {
        reply.insert(Files::argBytes, ChannelValues::encodeBytes(offered->bytes));
    }
    return reply;
}

} // namespace

FakeFiles::FakeFiles() : _state(std::make_shared<State>()), _registration(Files::channel, handlerFor(_state)) {}

ChannelHandler FakeFiles::handlerFor(std::shared_ptr<State> state) {
    return [state](QString method, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        if (method == Files::methodOpen) {
            QStringList extensions;
            for (const QJsonValue &each : arguments.value(Files::argExtensions).toArray()) extensions << each.toString();
            const auto maxBytes = static_cast<qint64>(arguments.value(Files::argMaxBytes).toDouble());
            state->openRequests.push_back({extensions, maxBytes});
            return ready(fakeOpenReply(state->offered, maxBytes));
        }
        if (method != Files::methodSave) {
            throw ChannelValues::unknownMethod(Files::channel, method);
        }
        state->requests.push_back({ChannelValues::text(Files::channel, arguments, Files::argName),
                                   ChannelValues::text(Files::channel, arguments, Files::argExtension),
                                   ChannelValues::bytes(Files::channel, arguments, Files::argBytes)});
        return ready(state->answer ? QJsonValue(*state->answer) : QJsonValue(QJsonValue::Null));
    };
}

} // namespace tesmaro::test
