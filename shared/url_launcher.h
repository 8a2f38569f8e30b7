#pragma once

#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QUrl>

namespace tesmaro {

// Opening a web address in the external browser, through the "url_launcher" channel.
class UrlLauncher {
public:
    static constexpr QLatin1String channel{"url_launcher"};
    static constexpr QLatin1String methodLaunch{"launch"};  // {url} -> whether it was opened
    static constexpr QLatin1String argUrl{"url"};

    // Whether an application took the address.
    static QCoro::Task<bool> launch(QUrl url);
};

} // namespace tesmaro
