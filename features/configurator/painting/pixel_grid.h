#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace tesmaro {

// Rectangles on the device's pixel grid. The drawings are made of axis-parallel boxes; filled on
// whole pixels they take the raster engine's fast path (an anti-aliased 1.5 px outline of a box
// costs as much as a hundred such fills) and edges that meet stay exactly adjacent. Under any
// other transform than scaling and moving, plain anti-aliased shapes are drawn instead.
class PixelGrid {
public:
    // Reads the painter's transform now; make a new grid after changing it.
    explicit PixelGrid(QPainter &painter);

    [[nodiscard]] bool crisp() const { return _crisp; }
    // Device pixels per logical pixel.
    [[nodiscard]] double scale() const { return _sx; }

    // The box with its edges moved to the nearest device pixel edges.
    [[nodiscard]] QRectF snap(const QRectF &r) const;
    void fill(const QRectF &r, const QColor &color) const;
    // The area between two boxes, as four bands that do not overlap (translucent colours stay even).
    void ring(const QRectF &outer, const QRectF &inner, const QColor &color) const;
    // A stroke of `width` centred on the box's edges, mitred; at least one device pixel wide.
    void outline(const QRectF &r, double width, const QColor &color) const;
    // A horizontal (vertical) line of `width` as a band of whole pixels, at least one.
    void hband(double x1, double x2, double y, double width, const QColor &color) const;
    void vband(double x, double y1, double y2, double width, const QColor &color) const;

private:
    [[nodiscard]] QRectF device(long left, long top, long right, long bottom) const;
    void fillExact(const QRectF &r, const QColor &color) const;

    QPainter &_p;
    bool _crisp = false;
    double _sx = 1;
    double _sy = 1;
    double _dx = 0;
    double _dy = 0;
};

} // namespace tesmaro
