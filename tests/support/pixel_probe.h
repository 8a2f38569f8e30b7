#pragma once

// Probes of what a grab shows: a widget's pixels in its own coordinates (device pixel ratio
// taken care of), colours compared with a tolerance, and how much of an area differs from its
// ground.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdlib>

namespace tesmaro::test {

// The sum of the channel differences of two colours.
[[nodiscard]] inline int colourDistance(const QColor &a, const QColor &b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

[[nodiscard]] inline bool nearColour(const QColor &a, const QColor &b, int tolerance = 24) {
    return colourDistance(a, b) <= tolerance;
}

// The colour `w` shows at `at` (its own coordinates).
[[nodiscard]] inline QColor pixelOf(QWidget *w, QPoint at) {
    const QImage shot = w->grab(QRect(at, QSize(1, 1))).toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(0, 0);
}

// How many pixels of `area` (the widget's coordinates) differ from `ground` by more than
// `tolerance`: text, icons and lines drawn there.
[[nodiscard]] inline int inkIn(QWidget *w, const QRect &area, const QColor &ground, int tolerance = 60) {
    const QImage shot = w->grab(area).toImage();
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) ink += colourDistance(shot.pixelColor(x, y), ground) > tolerance ? 1 : 0;
    }
    return ink;
}

// Whether some pixel of `area` is within `tolerance` of `colour`.
[[nodiscard]] inline bool showsColour(QWidget *w, const QRect &area, const QColor &colour, int tolerance = 40) {
    const QImage shot = w->grab(area).toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (colourDistance(shot.pixelColor(x, y), colour) <= tolerance) return true;
        }
    }
    return false;
}

} // namespace tesmaro::test
