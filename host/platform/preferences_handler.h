#pragma once

#include "data/platform/channel_registry.h"

#include <memory>

namespace tesmaro {

class KvStore;

// The handler of the "preferences" channel (the wire form is in data/platform/prefs.h), served by the
// store. Each call holds the store, so it lives as long as the handler or a call in progress.
[[nodiscard]] ChannelHandler preferencesHandler(std::shared_ptr<KvStore> store);

} // namespace tesmaro
