#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace tesmaro {

// The platform's save dialog, reached through the "files" channel. The handler shows the dialog
// and writes the bytes to the chosen path itself, so that a sandboxed program may write there.
class Files {
public:
    // The wire form of the channel, shared with the handler that serves it.
    static constexpr QLatin1String channel{"files"};
    // {name, extension, bytes} -> the path written, or null when the user cancelled
    static constexpr QLatin1String methodSave{"save"};
    static constexpr QLatin1String argName{"name"};
    static constexpr QLatin1String argExtension{"extension"};  // empty: every file type
    static constexpr QLatin1String argBytes{"bytes"};          // base64

    // Shows the save dialog proposing the name, offering only files with the extension (every
    // file type when it is empty), and writes the bytes to the chosen path, replacing any file
    // there, flushed to disk. Gives the path, or none when the user cancelled.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> save(QByteArray bytes, QString name, QString extension);
};

} // namespace tesmaro
