#pragma once

#include "data/platform/channel_registry.h"

namespace tesmaro {

// The handler of the "url_launcher" channel (the wire form is in shared/url_launcher.h): the
// address goes to the system's browser.
[[nodiscard]] ChannelHandler urlLauncherHandler();

} // namespace tesmaro
