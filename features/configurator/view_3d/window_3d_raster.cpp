#include "features/configurator/view_3d/window_3d_raster.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

double w3dOverlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

// floor and ceil of a coordinate, clamped to 0..limit; plain casts, as the library calls cost more
// than the whole pixel here.
int w3dFloorIn(double x, int limit) { return x <= 0 ? 0 : std::min(limit, static_cast<int>(x)); }
int w3dCeilIn(double x, int limit) {
    if (x <= 0) return 0;
    if (x >= limit) return limit;
    const int i = static_cast<int>(x);
    return i + (x > i ? 1 : 0);
}

// `src` (premultiplied) over `dst` with the cover `cover` (0..256).
inline QRgb w3dOver(QRgb dst, QRgb src, unsigned cover) {
    const unsigned sa = (qAlpha(src) * cover + 128) >> 8;
    const unsigned keep = 255 - sa;
    const auto ch = [&](unsigned s, unsigned d) { return std::min(255u, ((s * cover + 128) >> 8) + (d * keep + 127) / 255); };
    return qRgba(static_cast<int>(ch(qRed(src), qRed(dst))), static_cast<int>(ch(qGreen(src), qGreen(dst))),
                 static_cast<int>(ch(qBlue(src), qBlue(dst))), static_cast<int>(std::min(255u, sa + (qAlpha(dst) * keep + 127) / 255)));
}

} // namespace

QImage &Window3DRaster::begin(QSize deviceSize, qreal dpr) {
    if (_image.size() != deviceSize || _image.format() != QImage::Format_ARGB32_Premultiplied) {
        _image = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
    }
    _image.setDevicePixelRatio(dpr);
    // Cleared by hand: QImage::fill hands large images to worker threads, whose start costs more
    // than clearing a megabyte.
    std::memset(_image.bits(), 0, static_cast<std::size_t>(_image.sizeInBytes()));
    return _image;
}

void Window3DRaster::line(QImage &image, QPointF a, QPointF b, double width, QRgb color) {
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    if (!(width > 0) || !std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0)) {
        return;
    }
    // Walk along the main direction u, one pixel column (or row) at a time; v runs across.
    const bool alongX = std::abs(dx) >= std::abs(dy);
    double u0 = alongX ? a.x() : a.y();
    double v0 = alongX ? a.y() : a.x();
    double u1 = alongX ? b.x() : b.y();
    double v1 = alongX ? b.y() : b.x();
    if (u1 < u0) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    const double slope = (v1 - v0) / (u1 - u0);
    // The band's extent across, measured along v: wider than `width` as the line leans.
    const double half = width / 2 * std::sqrt(1 + slope * slope);
    const double uStart = u0 - width / 2;
    const double uEnd = u1 + width / 2;
    const int uCount = alongX ? image.width() : image.height();
    const int vCount = alongX ? image.height() : image.width();
    const int first = w3dFloorIn(uStart, uCount);
    const int last = w3dCeilIn(uEnd, uCount) - 1;
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int u = first; u <= last; ++u) {
        const double along = w3dOverlap(u, u + 1, uStart, uEnd) * 256;
        if (along <= 0) continue;
        const double uc = std::clamp(u + 0.5, u0, u1);
        const double vc = v0 + (uc - u0) * slope;
        const double top = vc - half;
        const double bottom = vc + half;
        const int vFirst = w3dFloorIn(top, vCount);
        const int vLast = w3dCeilIn(bottom, vCount) - 1;
        for (int v = vFirst; v <= vLast; ++v) {
            const double cover = w3dOverlap(v, v + 1, top, bottom) * along;
            const auto k = static_cast<unsigned>(std::min(cover, 256.0) + 0.5);
            if (k == 0) continue;
            const int x = alongX ? u : v;
            const int y = alongX ? v : u;
            auto *pixel = reinterpret_cast<QRgb *>(bits + y * stride) + x;
            *pixel = w3dOver(*pixel, color, k);
        }
    }
}

} // namespace tesmaro
