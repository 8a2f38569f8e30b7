// Choosing the sketch file: PDFs told apart by name or bytes and their first page rendered as
// the picture, photos checked to be pictures, files over the limit refused by their kind.
#include "features/quotes/sketch/sketch_file.h"

#include "tests/support/scoped_channel_handler.h"
#include "tests/support/task_wait.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace tesmaro {
namespace {

using test::ScopedChannelHandler;
using test::waitForTask;

// Feeds file names and bytes to the sketch picking code and checks which picture, PDF or refusal
// comes out. Some tests build a PickedFile in memory and call sketchPickOf directly; the dialog
// test goes through pickSketchFile, with a handler answering for the open dialog on the picker's
// channel. The PDF pages are drawn here with a known black quarter, so that the rendered picture
// can be checked by its size and two pixels. Refusal texts are compared in English, the language
// of this constant.
const S kSketchFileEn(Lang::en);

// A one-page PDF of that size in points, black in its top-left quarter.
QByteArray sketchFilePdf(QSizeF points) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter and then the writer before `bytes` is returned,
        // because the PDF is complete only once both have finished.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch one drawing unit is one point, and with no margins the origin is the
        // corner of the page. The rectangle of half the width and half the height therefore covers
        // the top-left quarter.
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, points.width() / 2, points.height() / 2), Qt::black);
    }
    return bytes;
}

QByteArray sketchFileJpeg() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

struct SketchPdfNameCase {
    const char *name;
    QByteArray bytes;
    bool pdf;
};

// The first bytes as text where they are printable and as \xNN elsewhere: a test report is XML.
void PrintTo(const SketchPdfNameCase &c, std::ostream *os) {
    *os << c.name << " ";
    for (const char byte : c.bytes.left(8)) {
        // A plain char may be signed, so 0xff could be negative and miss the range test. The
        // backslash is escaped as well, or a real one in the file could be read as the start of an
        // escape.
        const auto u = static_cast<unsigned char>(byte);
        if (u >= 0x20 && u < 0x7f && u != '\\') {
            *os << byte;
        } else {
            *os << "\\x" << QByteArray(1, byte).toHex().constData();
        }
    }
}

class SketchFileIsPdf : public ::testing::TestWithParam<SketchPdfNameCase> {};

TEST_P(SketchFileIsPdf, ByExtensionInAnyCaseOrByItsBytes) {
    EXPECT_EQ(SketchFile::isPdf(QString::fromUtf8(GetParam().name), GetParam().bytes), GetParam().pdf);
}

// The last extension counts: "skica.pdf.jpg" is no PDF, and the name "pdf" without a dot has no
// extension. "%PDF" at the start overrides a ".png" name, but three of its four characters are not
// enough.
INSTANTIATE_TEST_SUITE_P(Files, SketchFileIsPdf,
                         ::testing::Values(SketchPdfNameCase{"skica.PDF", "\xff\xd8", true},
                                           SketchPdfNameCase{"skica.pdf", "", true},
                                           SketchPdfNameCase{"skica.png", "%PDF-1.7", true},
                                           SketchPdfNameCase{"skica.png", "\x89PNG", false},
                                           SketchPdfNameCase{"pdf", "\xff\xd8", false},
                                           SketchPdfNameCase{"skica.pdf.jpg", "\xff\xd8", false},
                                           SketchPdfNameCase{"skica.jpg", "%PD", false}));

struct SketchPageCase {
    const char *what;
    QSizeF points;
    QSize pixels;
};

void PrintTo(const SketchPageCase &c, std::ostream *os) { *os << c.what; }

class SketchFilePdfPage : public ::testing::TestWithParam<SketchPageCase> {};

TEST_P(SketchFilePdfPage, BecomesThePictureAtMost1600PixelsLong) {
    const SketchPageCase &c = GetParam();
    const QByteArray pdf = sketchFilePdf(c.points);
    const SketchPick pick = sketchPickOf(kSketchFileEn, {.name = QStringLiteral("skica.pdf"), .size = pdf.size(), .bytes = pdf});
    ASSERT_TRUE(pick.file.has_value()) << pick.refusal.toStdString();
    EXPECT_TRUE(pick.refusal.isEmpty());
    EXPECT_EQ(pick.file->pdf, pdf);
    EXPECT_TRUE(pick.file->photo.startsWith("\x89PNG"));
    const QImage page = QImage::fromData(pick.file->photo, "PNG");
    EXPECT_EQ(page.size(), c.pixels);
    // Drawn where the page is drawn, paper elsewhere.
    EXPECT_LT(qGray(page.pixel(page.width() / 4, page.height() / 4)), 40);
    // A quarter in from the left and top lies in the middle of the black part, three quarters in
    // lies on blank paper. The bounds leave room for small differences in rendering.
    EXPECT_GT(qGray(page.pixel(page.width() * 3 / 4, page.height() * 3 / 4)), 230);
}

// A4 upright is scaled by 1600 / 842, about 1.9, so 595 points become 1131 pixels. The small note
// is not stretched to 1600: 288 points become 800 pixels, a factor of 200 / 72, so 1600 is a
// ceiling and not a target.
INSTANTIATE_TEST_SUITE_P(Pages, SketchFilePdfPage,
                         ::testing::Values(SketchPageCase{"A4 upright", QSizeF(595, 842), QSize(1131, 1600)},
                                           SketchPageCase{"A3 lying", QSizeF(1191, 842), QSize(1600, 1131)},
                                           SketchPageCase{"a small note", QSizeF(288, 144), QSize(800, 400)}));

struct SketchRefusalCase {
    const char *what;
    PickedFile chosen;
    const char *refusal;
};

void PrintTo(const SketchRefusalCase &c, std::ostream *os) { *os << c.what; }

class SketchFileRefusals : public ::testing::TestWithParam<SketchRefusalCase> {};

TEST_P(SketchFileRefusals, SayWhyNothingOpens) {
    const SketchPick pick = sketchPickOf(kSketchFileEn, GetParam().chosen);
    EXPECT_FALSE(pick.file.has_value());
    EXPECT_EQ(pick.refusal, QString::fromUtf8(GetParam().refusal));
}

// The bytes decide the wording when they say PDF, even under a photo's name. Over the limit the
// name does: plan.pdf gets the PDF text and IMG_0001.JPG the photo text, both with tooLarge set.
INSTANTIATE_TEST_SUITE_P(
    Files, SketchFileRefusals,
    ::testing::Values(
        SketchRefusalCase{"a PDF that does not render",
                          {.name = QStringLiteral("skica.pdf"), .size = 20, .bytes = "%PDF-1.4\nnot really\n"},
                          "The PDF could not be opened."},
        SketchRefusalCase{"PDF bytes under a photo's name",
                          {.name = QStringLiteral("skica.png"), .size = 10, .bytes = "%PDF-1.4\n\n"},
                          "The PDF could not be opened."},
        SketchRefusalCase{"an empty PDF", {.name = QStringLiteral("bosh.PDF"), .size = 0, .bytes = ""},
                          "The PDF could not be opened."},
        SketchRefusalCase{"a PDF over the limit",
                          {.name = QStringLiteral("plan.pdf"), .size = 60'000'000, .bytes = "", .tooLarge = true},
                          "The PDF is too large (up to 4 MB)."},
        SketchRefusalCase{"a photo over the limit",
                          {.name = QStringLiteral("IMG_0001.JPG"), .size = 60'000'000, .bytes = "", .tooLarge = true},
                          "The photo is too large."},
        SketchRefusalCase{"no picture at all",
                          {.name = QStringLiteral("skica.png"), .size = 12, .bytes = "hello, world"},
                          "The photo could not be opened. Choose a JPG, PNG or WEBP picture, or a PDF."},
        SketchRefusalCase{"an empty photo", {.name = QStringLiteral("skica.jpg"), .size = 0, .bytes = ""},
                          "The photo could not be opened. Choose a JPG, PNG or WEBP picture, or a PDF."}));

TEST(SketchFile, APhotoGoesToTheImportAsItIs) {
    const QByteArray jpeg = sketchFileJpeg();
    const SketchPick pick = sketchPickOf(kSketchFileEn, {.name = QStringLiteral("IMG_0001.JPG"), .size = jpeg.size(), .bytes = jpeg});
    ASSERT_TRUE(pick.file.has_value());
    EXPECT_EQ(pick.file->photo, jpeg);
    EXPECT_FALSE(pick.file->pdf.has_value());
}

// The open dialog as the program's handler answers it, with the arguments of each request kept.
struct SketchFilePicks {
    std::optional<QJsonObject> answer;
    std::vector<QJsonObject> requests;
};

// The record is shared, so a test can change `answer` between two calls and read the requests
// afterwards. An unset answer becomes JSON null, the reply of a cancelled dialog. The coroutine
// reads `picks` from the lambda, which therefore has to live until the reply is given.
ChannelHandler sketchFilePicker(std::shared_ptr<SketchFilePicks> picks) {
    return [picks](QString, QJsonObject arguments) -> QCoro::Task<QJsonValue> {
        picks->requests.push_back(arguments);
        co_return picks->answer ? QJsonValue(*picks->answer) : QJsonValue(QJsonValue::Null);
    };
}

TEST(SketchFile, TheDialogOffersSketchFilesUpToTheLimit) {
    auto picks = std::make_shared<SketchFilePicks>();
    const ScopedChannelHandler served(FilePicker::channel, sketchFilePicker(picks));
    const QByteArray jpeg = sketchFileJpeg();
    // JSON has no type for raw bytes, so the content travels as base64 text and the size as a
    // number.
    picks->answer = QJsonObject{{FilePicker::replyName, QStringLiteral("skica.jpeg")},
                                {FilePicker::replySize, static_cast<double>(jpeg.size())},
                                {FilePicker::replyBytes, QString::fromLatin1(jpeg.toBase64())}};
    const SketchPick pick = waitForTask(pickSketchFile(kSketchFileEn));
    ASSERT_TRUE(pick.file.has_value());
    EXPECT_EQ(pick.file->photo, jpeg);
    ASSERT_EQ(picks->requests.size(), 1u);
    QStringList offered;
    for (const QJsonValue &each : picks->requests[0].value(FilePicker::argExtensions).toArray()) offered << each.toString();
    // Only the first five are compared, so the list offered may go on after them.
    EXPECT_EQ(offered.mid(0, 5), (QStringList{"jpg", "jpeg", "png", "webp", "pdf"}));
    EXPECT_EQ(picks->requests[0].value(FilePicker::argMaxBytes).toDouble(), static_cast<double>(SketchFile::kMaxPickBytes));

    picks->answer.reset();
    const SketchPick cancelled = waitForTask(pickSketchFile(kSketchFileEn));
    EXPECT_FALSE(cancelled.file.has_value());
    // Neither a file nor a refusal: cancelling is not an error and gives the caller nothing to
    // show.
    EXPECT_TRUE(cancelled.refusal.isEmpty());
}

} // namespace
} // namespace tesmaro
