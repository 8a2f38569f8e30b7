// Grabs are written with a fast PNG writer of the tests' own; what it writes must read back as
// the same picture, with or without transparency.
#include "tests/support/grab_png.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// The odd size and the steps keep neighbouring pixels different, so swapped rows, columns or
// channels would show. Red reaches 36 * 6 = 216 and green 22 * 11 = 242, both below 256; blue and
// alpha wrap. Alpha runs from 0 at (0, 0) to 255 at (36, 3), so both ends are covered.
QImage patterned(QImage::Format format) {
    QImage image(37, 23, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = format == QImage::Format_RGB32 ? 255 : (x * 7 + y) % 256;
            image.setPixelColor(x, y, QColor(x * 6, y * 11, (x * y) % 256, alpha));
        }
    }
    return image;
}

TEST(GrabPng, ReadsBackAsTheSamePictureInANewFolder) {
    QTemporaryDir dir;
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
        const QImage image = patterned(format);
        // Neither "new" nor "folder" exists in the temporary directory, so the writer has to
        // create both.
        const QString path = dir.filePath(QStringLiteral("new/folder/%1.png").arg(int(format)));
        ASSERT_TRUE(writeGrabPng(image, path)) << int(format);
        const QImage read(path);
        ASSERT_EQ(read.size(), image.size());
        EXPECT_EQ(read.hasAlphaChannel(), image.hasAlphaChannel()) << int(format);
        // Premultiplied pixels have already lost some colour precision, so the expectation comes
        // from the image itself and not from the formula in patterned().
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        const QImage actual = read.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << int(format) << " at " << x << "," << y;
            }
        }
    }
}

TEST(GrabPng, NothingToWriteOrNoPlaceToWriteItFails) {
    QTemporaryDir dir;
    EXPECT_FALSE(writeGrabPng(QImage(), dir.filePath(QStringLiteral("empty.png"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("empty.png"))));
    // A plain file stands where the grab's folder would have to be, which fails without relying on
    // access rights.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(writeGrabPng(patterned(QImage::Format_RGB32), dir.filePath(QStringLiteral("file/grab.png"))));
}

} // namespace
} // namespace tesmaro::test
