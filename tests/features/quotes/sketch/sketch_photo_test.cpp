// The sketch's photo: fitted at first, zoomed around the pointer, panned only as far as the
// zoomed image reaches.
#include "features/quotes/sketch/sketch_photo.h"

#include "tests/support/ui_harness.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tesmaro::test {
namespace {

QByteArray photoSquare() {
    QImage image(800, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The image point (in image pixels of an 800 px image) under a widget point.
QPointF photoPointUnder(const SketchPhoto &photo, QPointF at) {
    const QRectF r = photo.imageRect();
    return (at - r.topLeft()) * (800.0 / r.width());
}

TEST(SketchPhotoView, ZoomKeepsThePointUnderThePointer) {
    SketchPhoto photo(photoSquare());
    photo.resize(400, 400);
    showAndWait(&photo);
    EXPECT_EQ(photo.imageRect(), QRectF(0, 0, 400, 400));
    const QPointF anchor(100, 120);
    const QPointF before = photoPointUnder(photo, anchor);
    photo.zoomAt(anchor, 2);
    EXPECT_DOUBLE_EQ(photo.zoom(), 2);
    const QPointF after = photoPointUnder(photo, anchor);
    EXPECT_NEAR(after.x(), before.x(), 0.01);
    EXPECT_NEAR(after.y(), before.y(), 0.01);

    // A wheel turn zooms in further; at most six times, never below the fitted size.
    QWheelEvent wheel(QPointF(200, 200), photo.mapToGlobal(QPointF(200, 200)), {}, QPoint(0, 120 * 20), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&photo, &wheel);
    EXPECT_DOUBLE_EQ(photo.zoom(), SketchPhoto::kMaxZoom);
    photo.zoomAt(anchor, 0.01);
    EXPECT_DOUBLE_EQ(photo.zoom(), 1);
    EXPECT_EQ(photo.imageRect(), QRectF(0, 0, 400, 400));
}

TEST(SketchPhotoView, DraggingPansNoFurtherThanTheEdges) {
    SketchPhoto photo(photoSquare());
    photo.resize(400, 400);
    showAndWait(&photo);
    // Fitted, a drag moves nothing.
    QTest::mousePress(&photo, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(&photo, QPoint(300, 260));
    QTest::mouseRelease(&photo, Qt::LeftButton, {}, QPoint(300, 260));
    EXPECT_EQ(photo.imageRect(), QRectF(0, 0, 400, 400));

    photo.zoomAt(QPointF(200, 200), 2);
    QTest::mousePress(&photo, Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(&photo, QPoint(260, 150));
    QTest::mouseRelease(&photo, Qt::LeftButton, {}, QPoint(260, 150));
    EXPECT_EQ(photo.imageRect().topLeft(), QPointF(-200 + 60, -200 - 50));
    QTest::mousePress(&photo, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&photo, QPoint(390, 390));
    QTest::mouseRelease(&photo, Qt::LeftButton, {}, QPoint(390, 390));
    EXPECT_EQ(photo.imageRect().topLeft(), QPointF(0, 0));
}

} // namespace
} // namespace tesmaro::test
