#pragma once

#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace tesmaro {

// The address the application was started from, through the "deep_links" channel. Its query
// carries the start parameters ("oferta", "signup", "lang", "theme", "email"); the desktop
// program is started from no address, so it has none.
class DeepLinks {
public:
    static constexpr QLatin1String channel{"deep_links"};
    static constexpr QLatin1String methodInitialLink{"initialLink"};  // {} -> the address or null

    [[nodiscard]] static QCoro::Task<std::optional<QUrl>> initialLink();
    // The query parameters of the start address, decoded; empty without one. A name given
    // twice keeps its first value.
    [[nodiscard]] static QCoro::Task<QMap<QString, QString>> startParameters();
    [[nodiscard]] static QMap<QString, QString> parametersOf(const QUrl &address);
};

} // namespace tesmaro
