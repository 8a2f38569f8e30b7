#include "host/platform/platform_handlers.h"

#include "host/platform/kv_store.h"
#include "host/platform/preferences_handler.h"
#include "shared/channel_registry.h"
#include "shared/prefs.h"

namespace tesmaro {

void registerPlatformHandlers() { registerPlatformHandlers(KvStore::defaultPath()); }

void registerPlatformHandlers(const QString &storePath) {
    // The remaining handlers (file dialogs, printing, URL launcher) join here as they are built.
    auto &registry = ChannelRegistry::instance();
    registry.registerHandler(Prefs::channel, preferencesHandler(std::make_shared<KvStore>(storePath)));
}

} // namespace tesmaro
