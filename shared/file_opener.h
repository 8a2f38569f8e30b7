#pragma once

#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QString>

namespace tesmaro {

// Opening a file with the system's default application, through the "open_file" channel.
class FileOpener {
public:
    static constexpr QLatin1String channel{"open_file"};
    static constexpr QLatin1String methodOpen{"open"};  // {url} -> whether an application opened it
    static constexpr QLatin1String argUrl{"url"};       // a file address

    // Whether an application opened the file. No application for the file's type is a false
    // answer, not a failure.
    [[nodiscard]] static QCoro::Task<bool> open(QString path);
};

} // namespace tesmaro
