#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tesmaro {

// The two platform hooks of the update notice. A newer published build is only ever found where
// the application is served from the web; the desktop program has none, so latestBuild always
// gives none and reloadApp does nothing.
[[nodiscard]] QCoro::Task<std::optional<QString>> latestBuild();
void reloadApp();

} // namespace tesmaro
