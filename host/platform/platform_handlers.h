#pragma once

namespace tesmaro {

// Registers the program's handlers behind the application's named channels, in their fixed order.
void registerPlatformHandlers();

} // namespace tesmaro
