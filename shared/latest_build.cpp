/*
 * The coroutine never suspends, so awaiting it gives its answer at once.
 */
#include "shared/latest_build.h"

namespace tesmaro {

QCoro::Task<std::optional<QString>> latestBuild() { co_return std::nullopt; }

void reloadApp() {}

} // namespace tesmaro
