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
    bool decoded = false;  // false: the input came back as it was
};

// The longest side a shrunk photo keeps.
inline constexpr int kPhotoLongSide = 1600;
// More pixels than this are not decoded: a small file can ask for a gigantic picture.
inline constexpr qint64 kPhotoMaxPixels = 200LL * 1000 * 1000;

// Decodes a photo (JPEG, PNG, WEBP, and the other formats the platform reads), turns it upright by
// its orientation mark, scales it so that its longer side is at most 1600 pixels (proportions
// kept, smooth) and encodes it as JPEG. Bytes that cannot be decoded, or a picture of more than
// kPhotoMaxPixels, come back unchanged with `decoded` false. Never raises.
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

} // namespace tesmaro
