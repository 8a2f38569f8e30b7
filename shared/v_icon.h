#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace tesmaro {

// A line icon: SVG elements drawn in a 24 × 24 box with strokes in "currentColor", painted at
// any size in the colour of the control that shows it. An empty icon paints nothing.
class VIcon {
public:
    VIcon() = default;
    // `elements`: the SVG elements without the <svg> element, e.g. R"(<path d="M5 12h14"/>)".
    explicit VIcon(QString elements) : _elements(std::move(elements)) {}

    [[nodiscard]] bool isNull() const { return _elements.isEmpty(); }
    [[nodiscard]] const QString &elements() const { return _elements; }

    // Paints the icon into the square of side `size` centred in `box`.
    void paint(QPainter &painter, const QRectF &box, double size, const QColor &color) const;

    [[nodiscard]] bool operator==(const VIcon &other) const = default;

private:
    QString _elements;
};

} // namespace tesmaro
