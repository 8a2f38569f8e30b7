#pragma once

#include <QByteArray>
#include <QString>

namespace tesmaro {

// A photo made small enough to send and store.
struct ShrunkPhoto {
    static constexpr int kMaxSide = 1600;   // pixels on the longer side
    static constexpr int kQuality = 82;     // JPEG quality

    QByteArray bytes;
    QString mimeType;                       // always "image/jpeg"
    // False when the input could not be decoded and came back unchanged: the caller decides
    // whether to refuse it rather than send bytes that are no picture.
    bool decoded = false;
};

// Decodes a photo (JPEG, PNG, WEBP, and whatever else the installed image plugins read),
// stands it upright by its EXIF orientation, scales it down so that its longer side is at most
// 1600 pixels and encodes it as JPEG of quality 82. Large photos are decoded scaled, never at
// full size first where the format allows it. Transparent parts become white. Never fails: any
// failure gives the input back unchanged with "image/jpeg".
[[nodiscard]] ShrunkPhoto shrinkPhoto(const QByteArray &bytes);

// Whether the installed image plugins decode files with this extension (without the dot, any
// case); HEIC, for one, only where a plugin for it is installed.
[[nodiscard]] bool canDecodeImageSuffix(const QString &suffix);

} // namespace tesmaro
