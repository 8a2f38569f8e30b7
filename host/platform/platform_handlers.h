#pragma once

#include <QString>

namespace tesmaro {

// Registers the program's handlers behind the application's named channels, in their fixed order.
void registerPlatformHandlers();
// The same, with the key-value store in the given file instead of the user's data folder.
void registerPlatformHandlers(const QString &storePath);

} // namespace tesmaro
