#include "host/platform/platform_handlers.h"

#include "host/platform/deep_links_handler.h"
#include "host/platform/file_opener_handler.h"
#include "host/platform/file_picker_handler.h"
#include "host/platform/files_handler.h"
#include "host/platform/kv_store.h"
#include "host/platform/preferences_handler.h"
#include "host/platform/printing_handler.h"
#include "host/platform/url_launcher_handler.h"
#include "data/platform/channel_registry.h"
#include "shared/deep_links.h"
#include "shared/file_opener.h"
#include "shared/file_picker.h"
#include "shared/files.h"
#include "data/platform/prefs.h"
#include "shared/printing.h"
#include "shared/url_launcher.h"

namespace tesmaro {

void registerPlatformHandlers() { registerPlatformHandlers(KvStore::defaultPath()); }

void registerPlatformHandlers(const QString &storePath) { registerPlatformHandlers(std::make_shared<KvStore>(storePath)); }

void registerPlatformHandlers(std::shared_ptr<KvStore> store) {
    auto &registry = ChannelRegistry::instance();
    // In the fixed order of the services: incoming links; the open and save dialogs; printing;
    // the preferences; the URL launcher with the system's viewer for files. The two push-messaging
    // services of other platforms have no counterpart here.
    registry.registerHandler(DeepLinks::channel, deepLinksHandler());
    registry.registerHandler(FilePicker::channel, filePickerHandler());
    registry.registerHandler(Files::channel, filesHandler());
    registry.registerHandler(Printing::channel, printingHandler());
    registry.registerHandler(Prefs::channel, preferencesHandler(std::move(store)));
    registry.registerHandler(UrlLauncher::channel, urlLauncherHandler());
    registry.registerHandler(FileOpener::channel, fileOpenerHandler());
}

} // namespace tesmaro
