#include "shared/shrink_photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// The size with its longer side brought down to the limit, the other in proportion, rounded.
QSize shrinkTarget(const QSize &size) {
    const int longer = std::max(size.width(), size.height());
    if (longer <= kPhotoLongSide) return size;
    const double scale = static_cast<double>(kPhotoLongSide) / longer;
    if (size.width() >= size.height()) {
        return {kPhotoLongSide, std::max(1, static_cast<int>(std::lround(size.height() * scale)))};
    }
    return {std::max(1, static_cast<int>(std::lround(size.width() * scale))), kPhotoLongSide};
}

// JPEG has no transparency: what was see-through shows as paper, not as black.
QImage shrinkOnWhite(const QImage &image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage paper(image.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, image);
    painter.end();
    return paper;
}

QImage shrinkDecode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && static_cast<qint64>(stored.width()) * stored.height() > kPhotoMaxPixels) return {};
    // Scaling is asked for before the orientation is applied; the longer side is the same either
    // way. Readers that scale while decoding (JPEG) never hold a phone's 50-megapixel photo whole.
    if (stored.isValid()) {
        const QSize target = shrinkTarget(stored);
        if (target != stored) reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    const QSize target = shrinkTarget(image.size());
    if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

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
    try {
        const QImage image = shrinkDecode(bytes);
        if (image.isNull()) return unchanged;
        QByteArray jpeg;
        QBuffer target(&jpeg);
        if (!target.open(QIODevice::WriteOnly)) return unchanged;
        QImageWriter writer(&target, "jpeg");
        writer.setQuality(kPhotoQuality);
        if (!writer.write(shrinkOnWhite(image)) || jpeg.isEmpty()) return unchanged;
        return {jpeg, QStringLiteral("image/jpeg"), true};
    } catch (...) {
        // An allocation that fails on a huge picture must not take the screen down.
        return unchanged;
    }
}

bool canDecodeImageSuffix(const QString &suffix) {
    const QByteArray wanted = suffix.toLower().toLatin1();
    if (wanted.isEmpty()) return false;
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    if (formats.contains(wanted)) return true;
    // Plugins name some formats otherwise than their files.
    if (wanted == "jpg") return formats.contains("jpeg");
    if (wanted == "heic") return formats.contains("heif");
    return false;
}

} // namespace tesmaro
