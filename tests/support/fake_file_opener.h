#pragma once

#include "tests/support/scoped_channel_handler.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tesmaro::test {

// A stand-in for the program's "open_file" channel while it exists: it records the local paths
// it is asked to open and answers whether a viewer opened them (yes unless told otherwise), or
// fails as a broken platform would.
class FakeFileOpener {
public:
    FakeFileOpener();

    void setOpens(bool opens) { _state->opens = opens; }
    void setFailing(bool failing) { _state->failing = failing; }
    [[nodiscard]] const QStringList &opened() const { return _state->paths; }

private:
    struct State {
        bool opens = true;
        bool failing = false;
        QStringList paths;
    };
    std::shared_ptr<State> _state;
    ScopedChannelHandler _registration;

    static ChannelHandler handlerFor(std::shared_ptr<State> state);
};

} // namespace tesmaro::test
