#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace tesmaro {

// A photo made ready to store or send.
struct ShrunkPhoto {
    QByteArray bytes;
    QString mime;          // always "image/jpeg"
    // False when the input could not be decoded and came back unchanged: the caller decides
    // whether to keep it whole or refuse it rather than send bytes that are no picture.
    bool decoded = false;
};

// The longest side a shrunk photo keeps.
inline constexpr int kPhotoLongSide = 1600;
// The JPEG quality of a shrunk photo.
inline constexpr int kPhotoQuality = 82;
// More pixels than this are not decoded: a small file can ask for a gigantic picture.
inline constexpr qint64 kPhotoMaxPixels = 200LL * 1000 * 1000;

// Decodes a photo (JPEG, PNG, WEBP, and the other formats the installed image plugins read),
// turns it upright by its orientation mark, scales it so that its longer side is at most 1600
// pixels (proportions kept, smooth) and encodes it as JPEG of quality 82. Large photos are decoded
// scaled where the format allows it, never at full size first. Transparent parts become white.
// Bytes that cannot be decoded, a picture of more than kPhotoMaxPixels, or any failure on the way
// give the input back unchanged with `decoded` false. Never raises.
[[nodiscard]] ShrunkPhoto shrinkPhoto(const QByteArray &bytes);

// The format of an image by its content ("png", "jpeg", …) with its pixel size read from its
// header, without decoding it; none when the bytes are no image the platform knows.
struct ImageHeader {
    QString format;
    QSize size;
};
[[nodiscard]] std::optional<ImageHeader> imageHeaderOf(const QByteArray &bytes);

// Whether the bytes decode as an image whole.
[[nodiscard]] bool imageDecodes(const QByteArray &bytes);

// Whether the installed image plugins decode files with this extension (without the dot, any
// case); HEIC, for one, only where a plugin for it is installed.
[[nodiscard]] bool canDecodeImageSuffix(const QString &suffix);

} // namespace tesmaro
