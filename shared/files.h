#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>

namespace tesmaro {

// A file the user chose in the open dialog.
struct OpenedFile {
    QString name;          // the file's name with its extension, without the folder
    qint64 size = 0;       // bytes, as the file system gave them before reading
    QByteArray bytes;      // empty when the file was over the limit
    bool overLimit = false;  // larger than the caller's limit: nothing was read
};

// The platform's file dialogs, reached through the "files" channel. The handler reads and writes
// the files itself, so that a sandboxed program may reach the chosen path.
class Files {
public:
    // The wire form of the channel, shared with the handler that serves it.
    static constexpr QLatin1String channel{"files"};
    // {name, extension, bytes} -> the path written, or null when the user cancelled
    static constexpr QLatin1String methodSave{"save"};
    static constexpr QLatin1String argName{"name"};
    static constexpr QLatin1String argExtension{"extension"};  // empty: every file type
    static constexpr QLatin1String argBytes{"bytes"};          // base64
    // {extensions, maxBytes} -> null when the user cancelled, else {name, size, bytes} or
    // {name, size, overLimit: true}
    static constexpr QLatin1String methodOpen{"open"};
    static constexpr QLatin1String argExtensions{"extensions"};  // texts without the dot; empty: every type
    static constexpr QLatin1String argMaxBytes{"maxBytes"};      // a whole number
    static constexpr QLatin1String replySize{"size"};
    static constexpr QLatin1String replyOverLimit{"overLimit"};

    // Shows the save dialog proposing the name, offering only files with the extension (every
    // file type when it is empty), and writes the bytes to the chosen path, replacing any file
    // there, flushed to disk. Gives the path, or none when the user cancelled.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> save(QByteArray bytes, QString name, QString extension);

    // Shows the open dialog for one file with one of the extensions (any case; every file type
    // when the list is empty) and reads its bytes. A file larger than maxBytes is not read: it
    // comes back marked over the limit. None when the user cancelled.
    [[nodiscard]] static QCoro::Task<std::optional<OpenedFile>> open(QStringList extensions, qint64 maxBytes);
};

} // namespace tesmaro
