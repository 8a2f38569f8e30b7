// Photos made ready to store: upright, at most 1600 px on the longer side, as JPEG.
#include "shared/shrink_photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "tests/support/exif_fixture.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

QByteArray shrinkEncoded(const QImage &image, const char *format, QImageIOHandler::Transformations turn = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (turn) writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

QImage shrinkDecoded(const QByteArray &bytes) {
    QImage image;
    image.loadFromData(bytes);
    return image;
}

QImageIOHandler::Transformations shrinkTurnOf(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).transformation();
}

QImage shrinkHalves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

TEST(ShrinkPhoto, ALargePhotoComesBackAt1600AsJpeg) {
    const ShrunkPhoto photo = shrinkPhoto(shrinkEncoded(shrinkHalves(4000, 3000), "jpeg"));
    EXPECT_TRUE(photo.decoded);
    EXPECT_EQ(photo.mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(shrinkDecoded(photo.bytes).size(), QSize(1600, 1200));
    EXPECT_TRUE(photo.bytes.startsWith("\xFF\xD8"));
}

TEST(ShrinkPhoto, ASmallPngKeepsItsSizeButBecomesJpeg) {
    const ShrunkPhoto photo = shrinkPhoto(shrinkEncoded(shrinkHalves(1200, 800), "png"));
    EXPECT_TRUE(photo.decoded);
    EXPECT_TRUE(photo.bytes.startsWith("\xFF\xD8"));
    EXPECT_EQ(shrinkDecoded(photo.bytes).size(), QSize(1200, 800));
}

TEST(ShrinkPhoto, AnOrientationMarkIsAppliedSoThePhotoIsStoredUpright) {
    // Stored on its side (1800 × 2400) with the mark "turn a quarter clockwise".
    const QByteArray marked = test::withExifOrientation(shrinkEncoded(shrinkHalves(1800, 2400), "jpeg"), 6);
    ASSERT_EQ(shrinkTurnOf(marked), QImageIOHandler::TransformationRotate90)
        << "the orientation mark is not read";
    const QImage upright = shrinkDecoded(shrinkPhoto(marked).bytes);
    ASSERT_EQ(upright.size(), QSize(1600, 1200));
    // The left half (red) is on top once turned, the right half (blue) below.
    EXPECT_GT(QColor(upright.pixel(800, 150)).red(), 200);
    EXPECT_GT(QColor(upright.pixel(800, 1050)).blue(), 200);
    // What is stored carries no mark any more: it is upright as it is.
    EXPECT_EQ(shrinkTurnOf(shrinkPhoto(marked).bytes), QImageIOHandler::TransformationNone);
}

TEST(ShrinkPhoto, BytesThatAreNoImageComeBackUnchanged) {
    const QByteArray text("this is not a photo at all");
    const ShrunkPhoto photo = shrinkPhoto(text);
    EXPECT_FALSE(photo.decoded);
    EXPECT_EQ(photo.bytes, text);
    EXPECT_EQ(photo.mime, QStringLiteral("image/jpeg"));
    EXPECT_FALSE(imageHeaderOf(text).has_value());
}

} // namespace
} // namespace tesmaro
