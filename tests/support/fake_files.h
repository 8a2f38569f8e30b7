#pragma once

#include "tests/support/scoped_channel_handler.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tesmaro::test {

// A stand-in for the program's "files" channel while it exists: it records every save request
// and answers with the path set by choose(), or as a cancelled dialog. It writes nothing.
class FakeFiles {
public:
    struct Request {
        QString name;
        QString extension;
        QByteArray bytes;
    };

    FakeFiles();

    // The path the next dialogs answer; none cancels them.
    void choose(std::optional<QString> path) { _state->answer = std::move(path); }
    [[nodiscard]] const std::vector<Request> &requests() const { return _state->requests; }

private:
    struct State {
        std::optional<QString> answer;
        std::vector<Request> requests;
    };
    std::shared_ptr<State> _state;
    ScopedChannelHandler _registration;

    static ChannelHandler handlerFor(std::shared_ptr<State> state);
};

} // namespace tesmaro::test
