#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>

namespace tesmaro {

// A file the user chose in the open dialog. Over the byte limit its bytes are not read: the
// size alone says so.
struct PickedFile {
    QString name; // the file's name without its folder
    qint64 size = 0;
    QByteArray bytes;
    bool tooLarge = false;
};

// The platform's open dialog for one file, reached through the "pick_file" channel; the handler
// reads the chosen file's bytes.
class FilePicker {
public:
    static constexpr QLatin1String channel{"pick_file"};
    // {extensions, images, maxBytes} -> null when cancelled, else {name, size, bytes?}
    static constexpr QLatin1String methodPick{"pick"};
    static constexpr QLatin1String argExtensions{"extensions"}; // list of texts without "."
    static constexpr QLatin1String argImages{"images"};         // the platform's image filter
    static constexpr QLatin1String argMaxBytes{"maxBytes"};     // 0: no limit
    static constexpr QLatin1String replyName{"name"};
    static constexpr QLatin1String replySize{"size"};
    static constexpr QLatin1String replyBytes{"bytes"};         // base64; absent over the limit

    // Offers the files with one of the extensions (any letter case), or the images the platform
    // reads when `images` is set, or every file. None when the user cancelled. A file over
    // `maxBytes` (when above 0) comes back marked too large, without being read.
    [[nodiscard]] static QCoro::Task<std::optional<PickedFile>> pick(QStringList extensions, qint64 maxBytes = 0,
                                                                     bool images = false);
};

} // namespace tesmaro
