// Shrinking a photo before it is sent or stored: upright by its EXIF orientation, at most 1600
// pixels on its longer side, JPEG of quality 82, and the input back unchanged when it is no
// picture.
#include "shared/shrink_photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "tests/support/exif_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tesmaro {
namespace {

// Encodes a picture in memory to make the input files of the tests. A quality of -1 leaves the
// choice to the format's plugin. The failure check is an EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
QByteArray shrinkEncoded(const QImage &image, const char *format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// Red on the left half, blue on the right: which way up it stands shows.
QImage shrinkHalves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

// Checks the label and the JPEG start marker before decoding. Naming the format in fromData keeps
// another format from slipping through as a valid picture.
QImage shrinkDecoded(const ShrunkPhoto &photo) {
    EXPECT_EQ(photo.mime, QStringLiteral("image/jpeg"));
    EXPECT_TRUE(photo.bytes.startsWith("\xff\xd8")) << "not a JPEG";
    return QImage::fromData(photo.bytes, "JPEG");
}

// JPEG changes colours slightly, so these accept a range instead of pure red or blue. The tests
// sample the middle of each half, away from the border where the two colours mix.
bool shrinkIsRed(QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; }
bool shrinkIsBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }

// The size of the picture going in and the size expected to come out.
struct ShrinkSizeCase {
    const char *format;
    int width;
    int height;
    int shrunkWidth;
    int shrunkHeight;
};

void PrintTo(const ShrinkSizeCase &c, std::ostream *os) {
    *os << c.format << ' ' << c.width << 'x' << c.height;
}

class ShrinkPhotoSizes : public ::testing::TestWithParam<ShrinkSizeCase> {};

TEST_P(ShrinkPhotoSizes, BringTheLongerSideTo1600) {
    const ShrinkSizeCase &c = GetParam();
    const ShrunkPhoto photo = shrinkPhoto(shrinkEncoded(shrinkHalves(c.width, c.height), c.format));
    EXPECT_TRUE(photo.decoded);
    const QImage shrunk = shrinkDecoded(photo);
    EXPECT_EQ(shrunk.size(), QSize(c.shrunkWidth, c.shrunkHeight));
    // Scaled as a whole, not cut: both halves are still there.
    EXPECT_TRUE(shrinkIsRed(shrunk.pixel(shrunk.width() / 4, shrunk.height() / 2)));
    EXPECT_TRUE(shrinkIsBlue(shrunk.pixel(shrunk.width() * 3 / 4, shrunk.height() / 2)));
}

// Sides are scaled together and rounded to whole pixels: 1601 × 1000 gives a height of 999.4, so
// 999, and 5000 × 20 gives 6.4, so 6. Pictures of 1600 or less keep their size and are not
// enlarged. PNG and WEBP inputs come out as JPEG too.
INSTANTIATE_TEST_SUITE_P(Photos, ShrinkPhotoSizes,
                         ::testing::Values(ShrinkSizeCase{"JPEG", 4000, 3000, 1600, 1200},
                                           ShrinkSizeCase{"JPEG", 3000, 4000, 1200, 1600},
                                           ShrinkSizeCase{"JPEG", 1200, 900, 1200, 900},
                                           ShrinkSizeCase{"PNG", 1200, 900, 1200, 900},
                                           ShrinkSizeCase{"JPEG", 1601, 1000, 1600, 999},
                                           ShrinkSizeCase{"JPEG", 1600, 1600, 1600, 1600},
                                           ShrinkSizeCase{"PNG", 5000, 20, 1600, 6},
                                           ShrinkSizeCase{"WEBP", 2000, 1000, 1600, 800},
                                           ShrinkSizeCase{"WEBP", 640, 480, 640, 480}));

TEST(ShrinkPhoto, APhotoWithinTheLimitIsReencodedAtQuality82) {
    const QByteArray input = shrinkEncoded(shrinkHalves(1200, 900), "JPEG", 100);
    const ShrunkPhoto photo = shrinkPhoto(input);
    // The expected bytes are built by the same steps, decoding the input and encoding it again at
    // 82. This makes an exact comparison possible, which holds only while both sides use the same
    // encoder and pixel format.
    const QImage decoded = QImage::fromData(input, "JPEG").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(photo.bytes, shrinkEncoded(decoded, "JPEG", 82));
    EXPECT_LT(photo.bytes.size(), input.size());
}

// Width and height are those of the stored pixels, before the orientation is applied; upright is
// the size after turning and shrinking.
struct ShrinkOrientationCase {
    int width;
    int height;
    quint16 orientation;
    QSize upright;
    bool redOnTop;  // else red on the left
};

void PrintTo(const ShrinkOrientationCase &c, std::ostream *os) {
    *os << c.width << 'x' << c.height << " orientation " << c.orientation;
}

class ShrinkPhotoOrientation : public ::testing::TestWithParam<ShrinkOrientationCase> {};

TEST_P(ShrinkPhotoOrientation, StandsThePictureUpright) {
    const ShrinkOrientationCase &c = GetParam();
    const QByteArray jpeg = test::withExifOrientation(shrinkEncoded(shrinkHalves(c.width, c.height), "JPEG", 90), c.orientation);
    const QImage shrunk = shrinkDecoded(shrinkPhoto(jpeg));
    // Must hold before going on, since the sample points below are worked out from the size.
    ASSERT_EQ(shrunk.size(), c.upright);
    const int w = shrunk.width();
    const int h = shrunk.height();
    if (c.redOnTop) {
        // Turned a quarter clockwise: the left edge is now on top.
        EXPECT_TRUE(shrinkIsRed(shrunk.pixel(w / 2, h / 4)));
        EXPECT_TRUE(shrinkIsBlue(shrunk.pixel(w / 2, h * 3 / 4)));
    } else {
        EXPECT_TRUE(shrinkIsRed(shrunk.pixel(w / 4, h / 2)));
        EXPECT_TRUE(shrinkIsBlue(shrunk.pixel(w * 3 / 4, h / 2)));
    }
    // What comes out carries no mark any more: it is upright as it is.
    QBuffer buffer;
    buffer.setData(shrinkPhoto(jpeg).bytes);
    buffer.open(QIODevice::ReadOnly);
    // A mark left in the file would make a viewer turn the upright picture a second time.
    EXPECT_EQ(QImageReader(&buffer).transformation(), QImageIOHandler::TransformationNone);
}

// Orientation 6 swaps the sides, and the limit applies to the result: 4000 × 3000 stands as 3000 ×
// 4000 and shrinks by 0.4 to 1200 × 1600. Orientation 1 means the pixels are already upright.
INSTANTIATE_TEST_SUITE_P(Exif, ShrinkPhotoOrientation,
                         ::testing::Values(ShrinkOrientationCase{400, 200, 6, QSize(200, 400), true},
                                           ShrinkOrientationCase{4000, 3000, 6, QSize(1200, 1600), true},
                                           ShrinkOrientationCase{1800, 2400, 6, QSize(1600, 1200), true},
                                           ShrinkOrientationCase{400, 200, 1, QSize(400, 200), false}));

// A camera's picture is decoded scaled: with room for the shrunk picture but not for the whole
// one, it still shrinks.
TEST(ShrinkPhoto, ALargePhotoIsNeverDecodedAtFullSize) {
    const QByteArray jpeg = shrinkEncoded(shrinkHalves(6000, 4000), "JPEG", 80);  // 96 MB decoded whole
    const int previous = QImageReader::allocationLimit();
    // The limit is in megabytes and holds for the whole process. 32 is far below the 96 of the
    // full picture but leaves ample room for 1600 × 1067 pixels, which take about 7.
    QImageReader::setAllocationLimit(32);
    // The counter-check: if a plain decode succeeded under this limit, the shrinking below would
    // prove nothing.
    const bool wholeDecodes = !QImage::fromData(jpeg, "JPEG").isNull();
    const ShrunkPhoto photo = shrinkPhoto(jpeg);
    // Put back before any check, so that the decoding below and the other tests run with the usual
    // limit.
    QImageReader::setAllocationLimit(previous);
    EXPECT_FALSE(wholeDecodes) << "the limit leaves room for the whole picture";
    EXPECT_TRUE(photo.decoded);
    // 4000 × 1600 / 6000 is 1066.7, rounded to 1067.
    EXPECT_EQ(shrinkDecoded(photo).size(), QSize(1600, 1067));
}

TEST(ShrinkPhoto, TransparentPartsBecomePaperWhite) {
    QImage drawing(300, 200, QImage::Format_ARGB32);
    // JPEG has no transparency, and Qt::transparent is black with zero alpha. Merely dropping the
    // alpha would turn the background black, which the last check rules out.
    drawing.fill(Qt::transparent);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // it is encoded.
    QPainter(&drawing).fillRect(0, 0, 100, 200, Qt::black);
    const QImage shrunk = shrinkDecoded(shrinkPhoto(shrinkEncoded(drawing, "PNG")));
    EXPECT_LT(qGray(shrunk.pixel(50, 100)), 40);
    EXPECT_GT(qGray(shrunk.pixel(250, 100)), 230);
}

class ShrinkPhotoNoPicture : public ::testing::TestWithParam<QByteArray> {};

TEST_P(ShrinkPhotoNoPicture, ComesBackUnchangedAsJpeg) {
    const ShrunkPhoto photo = shrinkPhoto(GetParam());
    EXPECT_FALSE(photo.decoded);
    EXPECT_EQ(photo.bytes, GetParam());
    EXPECT_EQ(photo.mime, QStringLiteral("image/jpeg"));
    // A readable header alone is allowed, as in a file that breaks off after it; header and full
    // decoding must not both succeed.
    EXPECT_FALSE(imageHeaderOf(GetParam()).has_value() && imageDecodes(GetParam()));
}

// Covers empty input, plain text, a JPEG that stops after its first bytes, and a PDF. The length
// of 10 is given because the JPEG bytes contain a zero, at which the text constructor would stop.
INSTANTIATE_TEST_SUITE_P(Bytes, ShrinkPhotoNoPicture,
                         ::testing::Values(QByteArray(), QByteArray("Skica e dritares, jo foto"),
                                           QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10),
                                           QByteArray("%PDF-1.4\n%%EOF\n")));

TEST(ShrinkPhoto, KnowsWhichFilesThePluginsRead) {
    // The mixed spelling shows that upper and lower case are treated alike.
    for (const char *suffix : {"jpg", "JPEG", "png", "webp"}) EXPECT_TRUE(canDecodeImageSuffix(QString::fromUtf8(suffix))) << suffix;
    for (const char *suffix : {"pdf", "", "docx"}) EXPECT_FALSE(canDecodeImageSuffix(QString::fromUtf8(suffix))) << suffix;
    // Whether HEIC can be read depends on the image plugins installed, so the expected answer is
    // taken from Qt's own list, where either name counts.
    EXPECT_EQ(canDecodeImageSuffix(QStringLiteral("heic")), QImageReader::supportedImageFormats().contains("heif") ||
                                                              QImageReader::supportedImageFormats().contains("heic"));
}

} // namespace
} // namespace tesmaro
