#pragma once

#include <QString>

#include <memory>

namespace tesmaro {

// Registers the program's handlers behind the application's named channels, in their fixed order.
void registerPlatformHandlers();
// The same, with the key-value store in the given file instead of the user's data folder.
void registerPlatformHandlers(const QString &storePath);
class KvStore;
// The same, with a store the program also keeps other values in.
void registerPlatformHandlers(std::shared_ptr<KvStore> store);

} // namespace tesmaro
