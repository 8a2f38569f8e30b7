#pragma once

#include "data/platform/channel_registry.h"

namespace tesmaro {

// The handler of the "deep_links" channel (the wire form is in shared/deep_links.h). The
// desktop program is started from no address, so the initial link is none.
[[nodiscard]] ChannelHandler deepLinksHandler();

} // namespace tesmaro
