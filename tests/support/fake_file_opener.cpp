/*
 * Answers the file opener's channel from a state shared by the fake and its handler, so a test can
 * change the outcome between two calls.
 */
#include "tests/support/fake_file_opener.h"

#include "tests/support/ready_answer.h"

#include "data/platform/channel_values.h"
#include "shared/file_opener.h"

#include <QUrl>

#include <stdexcept>

namespace tesmaro::test {

FakeFileOpener::FakeFileOpener()
    : _state(std::make_shared<State>()), _registration(FileOpener::channel, handlerFor(_state)) {}

ChannelHandler FakeFileOpener::handlerFor(std::shared_ptr<State> state) {
    // With no co_await or co_return in it, this is a plain function: its exceptions leave the call
    // itself, not the returned task.
    return [state](QString method, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        if (method != FileOpener::methodOpen) {
            throw ChannelValues::unknownMethod(FileOpener::channel, method);
        }
        const QUrl url(ChannelValues::text(FileOpener::channel, arguments, FileOpener::argUrl));
        // Recorded before the failure check, so opened() lists failed attempts too.
        state->paths.append(url.toLocalFile());
        if (state->failing) {
            throw std::runtime_error("the viewer service is not running");
        }
        return readyAnswer(QJsonValue(state->opens));
    };
}

} // namespace tesmaro::test
