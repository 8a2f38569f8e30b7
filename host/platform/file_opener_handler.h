#pragma once

#include "data/platform/channel_registry.h"

namespace tesmaro {

// The handler of the "open_file" channel (the wire form is in shared/file_opener.h): the file
// goes to the system's default application for its type.
[[nodiscard]] ChannelHandler fileOpenerHandler();

} // namespace tesmaro
