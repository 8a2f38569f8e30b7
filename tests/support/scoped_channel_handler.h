#pragma once

#include "data/platform/channel_registry.h"

namespace tesmaro::test {

// Puts a handler behind a channel of the process's registry for one test and puts back what was
// there before (or nothing) when it goes.
class ScopedChannelHandler {
public:
    ScopedChannelHandler(QString channel, ChannelHandler handler)
        : _channel(std::move(channel)), _previous(ChannelRegistry::instance().handler(_channel)) {
        ChannelRegistry::instance().registerHandler(_channel, std::move(handler));
    }
    ~ScopedChannelHandler() {
        if (_previous) {
            ChannelRegistry::instance().registerHandler(_channel, std::move(_previous));
        } else {
            ChannelRegistry::instance().unregisterHandler(_channel);
        }
    }
    ScopedChannelHandler(const ScopedChannelHandler &) = delete;
    ScopedChannelHandler &operator=(const ScopedChannelHandler &) = delete;

private:
    QString _channel;
    ChannelHandler _previous;
};

} // namespace tesmaro::test
