#pragma once

#include "tests/support/scoped_channel_handler.h"

#include <QByteArray>

#include <memory>
#include <vector>

namespace tesmaro::test {

// A stand-in for the program's "printing" channel while it exists: it records the documents
// handed to the print dialog and answers that they were printed.
class FakePrinting {
public:
    FakePrinting();

    [[nodiscard]] const std::vector<QByteArray> &documents() const { return _state->documents; }

private:
    struct State {
        std::vector<QByteArray> documents;
    };
    std::shared_ptr<State> _state;
    ScopedChannelHandler _registration;

    static ChannelHandler handlerFor(std::shared_ptr<State> state);
};

} // namespace tesmaro::test
