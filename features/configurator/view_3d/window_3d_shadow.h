#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <list>

class QPainter;

namespace tesmaro {

// The soft shadow under the 3-D view: a black ellipse blurred with a normal blur. The blur is done
// at a quarter of the resolution (the blur takes away the detail that is lost) and kept per
// ellipse size, so frames of the opening animation reuse it.
class Window3DShadow {
public:
    static constexpr int kDownscale = 4;
    static constexpr int kKept = 4;

    // Fills the ellipse in `rect` with black of `opacity`, blurred with the given sigma in pixels.
    void paint(QPainter &painter, const QRectF &rect, double opacity, double sigma);

    // How many shadows were blurred so far (the others came from the cache).
    [[nodiscard]] int blurred() const { return _blurred; }

private:
    struct Entry {
        int w;
        int h;
        int alpha;
        int sigma;
        QImage image;
        double margin; // pixels of blur around the ellipse, at full resolution
    };
    [[nodiscard]] const Entry &entry(const QRectF &rect, double opacity, double sigma);

    std::list<Entry> _entries; // most recent first
    int _blurred = 0;
};

} // namespace tesmaro
