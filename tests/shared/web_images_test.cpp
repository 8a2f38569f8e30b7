/*
 * Runs the image loader and the view built on it against a local HTTP server that answers with
 * good, oversized, damaged, missing and hanging images. The fixture sets up the routes, and most
 * loader tests go through a helper that requests an image and runs the event loop until the
 * callback comes. The loader is one shared instance, so its cache and counters are cleared before
 * each test and its limits put back afterwards. The server's request log shows whether an address
 * was really fetched or was answered without the network.
 */
#include "shared/web_image_view.h"
#include "shared/web_images.h"
#include "server/local/http_server.h"
#include "tests/support/ui_harness.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

// Encodes a plain one-colour image in memory, so the tests need no image files.
QByteArray png(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x5B7CFA));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC that PNG chunks carry, worked out bit by bit from the low end.
quint32 crc32(const QByteArray &data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in only for a set bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims 60000 × 60000 pixels.
QByteArray giantPng() {
    QByteArray bytes = png(QSize(4, 4));
    // The IHDR chunk: length at 8, type at 12, width and height at 16 and 20, CRC at 29.
    qToBigEndian<quint32>(60000, bytes.data() + 16);
    qToBigEndian<quint32>(60000, bytes.data() + 20);
    // The CRC covers the chunk's type and its 13 data bytes, 17 in all from offset 12, and must be
    // computed after both sizes are written. With a stale CRC the image could be refused as
    // corrupt, and its size would go untested.
    qToBigEndian<quint32>(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

class WebImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        // Builds a route handler that holds its own copies of type and body, since it runs long
        // after SetUp has returned.
        const auto answer = [](QByteArray type, QByteArray body, int status = 200) {
            return [type, body, status](const HttpRequest &) { return HttpResponse{status, {{"Content-Type", type}}, body}; };
        };
        server.route("/ok.png", answer("image/png", png(QSize(400, 300))));
        server.route("/tall.png", answer("image/png", png(QSize(300, 600))));
        // The body starts with a valid PNG, so it is the 9 MiB of filler that makes it fail.
        server.route("/huge", answer("image/png", png(QSize(8, 8)) + QByteArray(9 * 1024 * 1024, 'x')));
        server.route("/giant.png", answer("image/png", giantPng()));
        // The first 200 bytes keep the header intact, so the failure shows up only in the pixel
        // data.
        server.route("/truncated.png", answer("image/png", png(QSize(400, 300)).left(200)));
        server.route("/text", answer("text/plain", "not an image"));
        // The body is a good image: the status alone must make this fail.
        server.route("/missing.png", answer("image/png", png(QSize(10, 10)), 404));
        server.route("/slow/", answer("image/png", png(QSize(10, 10))));
        server.addFault("GET", "/slow/", Fault::hang());
        images.clearCache();
        images.resetCounters();
        saved = images.limits();
    }
    void TearDown() override {
        images.setLimits(saved);
        images.clearCache();
    }

    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(QLatin1String(path)); }

    // Loads and waits for the answer.
    QImage load(const QString &address, QSize box, WebImages::Fit fit = WebImages::Fit::contain) {
        // The optional tells "no answer yet" from "answered with the null image", which is how
        // failures arrive.
        std::optional<QImage> got;
        images.request(address, box, fit, &receiver, [&](const QImage &image) { got = image; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }, 10000)) << address.toStdString();
        return got.value_or(QImage());
    }

    HttpServer server;
    WebImages &images = WebImages::instance();
    WebImages::Limits saved;
    QObject receiver;
};

// Contain takes the smaller scale: 400 × 300 in 48 × 60 gives min(0.12, 0.2), so 48 × 36. Cover
// takes the larger, 0.2, and cuts 80 × 60 down to 48 × 60. The tall image is bound by height: 240
// / 600 = 0.4, so 120 × 240.
TEST_F(WebImagesTest, DecodesStraightToTheBox) {
    const QImage fitted = load(url("/ok.png"), QSize(48, 60));
    EXPECT_EQ(fitted.size(), QSize(48, 36));
    const QImage cropped = load(url("/ok.png"), QSize(48, 60), WebImages::Fit::cover);
    EXPECT_EQ(cropped.size(), QSize(48, 60));
    EXPECT_EQ(load(url("/tall.png"), QSize(480, 240)).size(), QSize(120, 240));
    // A small image is not blown up.
    EXPECT_EQ(load(url("/ok.png"), QSize(800, 800)).size(), QSize(400, 300));
}

TEST_F(WebImagesTest, EveryFailureGivesTheNullImage) {
    struct FailureCase {
        const char *name;
        QString address;
    };
    const FailureCase cases[] = {
        {"over the download cap", url("/huge")},
        {"pixels over the allocation limit", url("/giant.png")},
        {"truncated", url("/truncated.png")},
        {"not an image", url("/text")},
        {"404", url("/missing.png")},
        {"nobody listening", QStringLiteral("http://127.0.0.1:1/x.png")},
    };
    for (const FailureCase &c : cases) EXPECT_TRUE(load(c.address, QSize(48, 60)).isNull()) << c.name;
    // Refused from its header alone, before any pixel is allocated.
    EXPECT_TRUE(WebImages::decode(giantPng(), QSize(48, 60), WebImages::Fit::contain, 256LL << 20).isNull());
}

TEST_F(WebImagesTest, OnlyWebAddressesAreFetched) {
    const int before = int(server.log().size());
    for (const QString &address : {QStringLiteral("file:///etc/passwd"), QStringLiteral("/ok.png"), QStringLiteral("javascript:alert(1)"),
                                   QStringLiteral("ftp://127.0.0.1/x.png"), QStringLiteral("http:///nohost.png"), QString()}) {
        bool called = false;
        images.request(address, QSize(48, 60), WebImages::Fit::contain, &receiver, [&](const QImage &image) {
            called = true;
            EXPECT_TRUE(image.isNull());
        });
        // Checked without running the event loop: a refused address is answered before request
        // returns.
        EXPECT_TRUE(called) << address.toStdString();
    }
    EXPECT_EQ(int(server.log().size()), before);
}

TEST_F(WebImagesTest, CachedByAddressAndBox) {
    ASSERT_FALSE(load(url("/ok.png"), QSize(48, 60)).isNull());
    const int fetched = int(server.log().size());
    bool atOnce = false;
    // No wait follows, so atOnce turns true only if the cached image is handed over inside the
    // call.
    images.request(url("/ok.png"), QSize(48, 60), WebImages::Fit::contain, &receiver, [&](const QImage &image) { atOnce = !image.isNull(); });
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(int(server.log().size()), fetched);
}

TEST_F(WebImagesTest, AtMostFourFetchesAtOnceAndSlowOnesGiveUp) {
    WebImages::Limits limits = saved;
    // Short enough for seven hanging fetches to time out in two rounds, four and then three, well
    // within the waits below.
    limits.timeLimit = std::chrono::milliseconds(250);
    images.setLimits(limits);
    int answered = 0;
    int placeholders = 0;
    for (int i = 0; i < 7; ++i) {
        images.request(url("/slow/") + QString::number(i), QSize(48, 60), WebImages::Fit::contain, &receiver, [&](const QImage &image) {
            ++answered;
            placeholders += image.isNull() ? 1 : 0;
        });
    }
    // The same address twice is fetched once.
    images.request(url("/slow/0"), QSize(48, 60), WebImages::Fit::contain, &receiver, [&](const QImage &) { ++answered; });
    EXPECT_TRUE(waitUntil([&] { return server.log().size() >= 4; }, 5000));
    // Gives a fifth fetch time to show itself. The pause must stay well below the 250 ms limit, or
    // the first four would give up and make room for others.
    QTest::qWait(50);
    EXPECT_EQ(images.running(), 4);
    EXPECT_EQ(int(server.log().size()), 4);
    EXPECT_TRUE(waitUntil([&] { return answered == 8; }, 5000));
    // Eight callbacks but seven placeholders, because the repeated request's callback counts only
    // as an answer.
    EXPECT_EQ(placeholders, 7);
    EXPECT_EQ(images.peakRunning(), 4);
    EXPECT_EQ(images.started(), 7);
}

TEST_F(WebImagesTest, ViewShowsThePlaceholderUntilAndUnlessTheImageArrives) {
    WebImageView empty({.address = QString(), .box = QSize(48, 60)});
    EXPECT_EQ(empty.face(), WebImageView::Face::placeholder);
    WebImageView broken({.address = url("/text"), .box = QSize(48, 60)});
    EXPECT_EQ(broken.face(), WebImageView::Face::loading);
    EXPECT_TRUE(waitUntil([&] { return broken.face() != WebImageView::Face::loading; }, 5000));
    EXPECT_EQ(broken.face(), WebImageView::Face::failed);
    WebImageView strip({.address = url("/ok.png"), .box = QSize(480, 240), .widthFromImage = true, .placeholderWidth = 135});
    EXPECT_EQ(strip.width(), 135);
    EXPECT_TRUE(waitUntil([&] { return strip.face() == WebImageView::Face::image; }, 5000));
    // The width follows the image once it is there: 400 × 300 in 480 × 240 scales by 0.8 to 320 ×
    // 240, replacing the placeholder's 135.
    EXPECT_EQ(strip.size(), QSize(320, 240));
}

} // namespace
} // namespace tesmaro::test
