#pragma once

#include "data/platform/channel_registry.h"

namespace tesmaro {

// The handler of the "url_launcher" channel (the wire form is in shared/url_launcher.h): an http,
// https or mailto address goes to the system's browser or mail program; any other is refused.
[[nodiscard]] ChannelHandler urlLauncherHandler();

} // namespace tesmaro
