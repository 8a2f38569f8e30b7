/*
 * Fills boxes and lines on whole device pixels so that they come out sharp. The constructor stores
 * the painter's scale and offset, and the public methods use them to round edges to device pixels.
 * device() turns those pixels back into logical coordinates, and fillExact() does the filling.
 * When the transform is not crisp, the same calls work with the unrounded shapes instead.
 */
#include "features/configurator/painting/pixel_grid.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tesmaro {

PixelGrid::PixelGrid(QPainter &painter) : _p(painter) {
    const QTransform t = painter.combinedTransform();
    // The transform types are ordered, so this admits identity, moving and scaling. Positive
    // factors keep left before right after mapping and keep the divisions in device() defined.
    _crisp = t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0;
    _sx = t.m11();
    _sy = t.m22();
    _dx = t.dx();
    _dy = t.dy();
}

QRectF PixelGrid::snap(const QRectF &r) const {
    if (!_crisp) return r;
    // Edges are rounded, not sizes, so boxes that share an edge still share it. At scale 1.5 an
    // edge at 7 lies at 10.5 and goes to pixel 11 for both.
    return device(std::lround(r.left() * _sx + _dx), std::lround(r.top() * _sy + _dy),
                  std::lround(r.right() * _sx + _dx), std::lround(r.bottom() * _sy + _dy));
}

void PixelGrid::fill(const QRectF &r, const QColor &color) const { fillExact(snap(r), color); }

void PixelGrid::ring(const QRectF &outer, const QRectF &inner, const QColor &color) const {
    if (!_crisp) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(outer);
        // Under the odd-even rule, a part of `inner` outside `outer` would be filled, hence the
        // intersection.
        path.addRect(inner.intersected(outer));
        _p.fillPath(path, color);
        return;
    }
    const QRectF o = snap(outer);
    const QRectF i = snap(inner).intersected(o);
    if (i.isEmpty()) {
        fillExact(o, color);
        return;
    }
    // The top and bottom bands take the full width and the side bands only the height between
    // them.
    fillExact(QRectF(QPointF(o.left(), o.top()), QPointF(o.right(), i.top())), color);
    fillExact(QRectF(QPointF(o.left(), i.bottom()), QPointF(o.right(), o.bottom())), color);
    fillExact(QRectF(QPointF(o.left(), i.top()), QPointF(i.left(), i.bottom())), color);
    fillExact(QRectF(QPointF(i.right(), i.top()), QPointF(o.right(), i.bottom())), color);
}

void PixelGrid::outline(const QRectF &r, double width, const QColor &color) const {
    if (!_crisp) {
        _p.save();
        _p.setBrush(Qt::NoBrush);
        _p.setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        _p.drawRect(r);
        _p.restore();
        return;
    }
    const auto span = [width](double edge, double scale, double offset) {
        const double at = edge * scale + offset;
        const double half = width * scale / 2;
        const long a = std::lround(at - half);
        // Width 0.7 at pixel 10 rounds to 10 on both sides, so the end is pushed to 11.
        return std::pair{a, std::max(std::lround(at + half), a + 1)};
    };
    const auto [l0, l1] = span(r.left(), _sx, _dx);
    const auto [r0, r1] = span(r.right(), _sx, _dx);
    const auto [t0, t1] = span(r.top(), _sy, _dy);
    const auto [b0, b1] = span(r.bottom(), _sy, _dy);
    fillExact(device(l0, t0, r1, t1), color);
    fillExact(device(l0, b0, r1, b1), color);
    // The side bands stop at the horizontal ones, so corners are painted once; in a very flat box
    // they are empty and skipped.
    fillExact(device(l0, t1, l1, b0), color);
    fillExact(device(r0, t1, r1, b0), color);
}

void PixelGrid::hband(double x1, double x2, double y, double width, const QColor &color) const {
    if (!_crisp) {
        fillExact(QRectF(x1, y - width / 2, x2 - x1, width), color);
        return;
    }
    const long a = std::lround((y - width / 2) * _sy + _dy);
    const long b = std::max(std::lround((y + width / 2) * _sy + _dy), a + 1);
    fillExact(device(std::lround(x1 * _sx + _dx), a, std::lround(x2 * _sx + _dx), b), color);
}

void PixelGrid::vband(double x, double y1, double y2, double width, const QColor &color) const {
    if (!_crisp) {
        fillExact(QRectF(x - width / 2, y1, width, y2 - y1), color);
        return;
    }
    const long a = std::lround((x - width / 2) * _sx + _dx);
    const long b = std::max(std::lround((x + width / 2) * _sx + _dx), a + 1);
    fillExact(device(a, std::lround(y1 * _sy + _dy), b, std::lround(y2 * _sy + _dy)), color);
}

QRectF PixelGrid::device(long left, long top, long right, long bottom) const {
    return QRectF(QPointF((left - _dx) / _sx, (top - _dy) / _sy), QPointF((right - _dx) / _sx, (bottom - _dy) / _sy));
}

// Whole pixels need no anti-aliasing, and the raster engine fills them faster without.
void PixelGrid::fillExact(const QRectF &r, const QColor &color) const {
    // Written as a negation so that NaN sizes are rejected along with empty and inverted boxes.
    if (!(r.width() > 0 && r.height() > 0)) return;
    const bool smooth = _crisp && _p.testRenderHint(QPainter::Antialiasing);
    if (smooth) _p.setRenderHint(QPainter::Antialiasing, false);
    _p.fillRect(r, color);
    if (smooth) _p.setRenderHint(QPainter::Antialiasing, true);
}

} // namespace tesmaro
