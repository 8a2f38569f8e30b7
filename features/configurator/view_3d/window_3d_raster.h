#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRgb>

namespace tesmaro {

// The image a frame of the 3-D view is drawn into before it goes to the screen, kept between
// frames, and the edge strokes drawn straight into its pixels. The raster engine's antialiased
// hairlines cost about a tenth of a microsecond per pixel, which made the edges the dearest part
// of a frame; a thin line is a simple band whose cover of each pixel is quick to work out.
class Window3DRaster {
public:
    // A cleared image of the box's size (device pixels) at `dpr`; valid until the next call.
    [[nodiscard]] QImage &begin(QSize deviceSize, qreal dpr);

    // A straight line `width` device pixels wide from `a` to `b` (device pixels of `image`, which
    // is premultiplied ARGB32) in the premultiplied colour `color`. Each pixel is covered by the
    // share of it that the band of the line takes up across the line's main direction; both ends
    // reach half the width beyond their points, closing the corners where edges meet.
    static void line(QImage &image, QPointF a, QPointF b, double width, QRgb color);

private:
    QImage _image;
};

} // namespace tesmaro
