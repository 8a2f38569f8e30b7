#pragma once

#include "tests/support/scoped_channel_handler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tesmaro::test {

// A stand-in for the program's "files" channel while it exists: it records every save request
// and answers with the path set by choose(), or as a cancelled dialog; it writes nothing. Open
// requests are recorded too and answered with the file set by offer() (over the request's limit
// as the program's handler answers it), or as a cancelled dialog.
class FakeFiles {
public:
    struct Request {
        QString name;
        QString extension;
        QByteArray bytes;
    };
    struct OpenRequest {
        QStringList extensions;
        qint64 maxBytes = 0;
    };
    struct Offer {
        QString name;
        QByteArray bytes;
    };

    FakeFiles();

    // The path the next dialogs answer; none cancels them.
    void choose(std::optional<QString> path) { _state->answer = std::move(path); }
    [[nodiscard]] const std::vector<Request> &requests() const { return _state->requests; }
    // The file the next open dialogs answer; none cancels them.
    void offer(std::optional<Offer> file) { _state->offered = std::move(file); }
    [[nodiscard]] const std::vector<OpenRequest> &openRequests() const { return _state->openRequests; }

private:
    struct State {
        std::optional<QString> answer;
        std::vector<Request> requests;
        std::optional<Offer> offered;
        std::vector<OpenRequest> openRequests;
    };
    std::shared_ptr<State> _state;
    ScopedChannelHandler _registration;

    static ChannelHandler handlerFor(std::shared_ptr<State> state);
};

} // namespace tesmaro::test
