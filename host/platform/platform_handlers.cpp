#include "host/platform/platform_handlers.h"

namespace tesmaro {

void registerPlatformHandlers() {
    // The channel handlers join here as the services behind them are built.
}

} // namespace tesmaro
