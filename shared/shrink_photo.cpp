#include "shared/shrink_photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace tesmaro {

std::optional<ImageHeader> imageHeaderOf(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return std::nullopt;
    return ImageHeader{QString::fromLatin1(reader.format()).toLower(), reader.size()};
}

bool imageDecodes(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return !reader.read().isNull();
}

ShrunkPhoto shrinkPhoto(const QByteArray &bytes) {
    const ShrunkPhoto unchanged{bytes, QStringLiteral("image/jpeg"), false};
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return unchanged;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || static_cast<qint64>(stored.width()) * stored.height() > kPhotoMaxPixels) return unchanged;
    // Decoding at the smaller size keeps a phone's 50-megapixel photo from being unpacked whole
    // (the JPEG decoder scales while it decodes).
    const int longSide = std::max(stored.width(), stored.height());
    if (longSide > kPhotoLongSide) {
        reader.setScaledSize(stored.scaled(kPhotoLongSide, kPhotoLongSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) return unchanged;
    if (std::max(image.width(), image.height()) > kPhotoLongSide) {
        image = image.scaled(kPhotoLongSide, kPhotoLongSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: what was see-through becomes white, not black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image)) return unchanged;
    return {out, QStringLiteral("image/jpeg"), true};
}

} // namespace tesmaro
