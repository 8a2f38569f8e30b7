#pragma once

#include "shared/signature_painter.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QRectF>

#include <optional>
#include <vector>

namespace tesmaro {

// The strokes of a signature in the pad's own space of 480 × 200 units, origin at the top
// left, and their conversion to a PNG. Listeners hear of every change through `changed`.
class SignatureController : public QObject {
    Q_OBJECT
public:
    static constexpr double padWidth = 480;
    static constexpr double padHeight = 200;
    static constexpr double pngMargin = 8;   // units around the strokes
    static constexpr double pngScale = 2;    // pixels per unit
    static constexpr int pngMinSide = 2;
    static constexpr int pngMaxSide = 2000;

    explicit SignatureController(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const std::vector<SignatureStroke> &strokes() const { return _strokes; }
    [[nodiscard]] bool isEmpty() const { return _strokes.empty(); }

    // Starts a new stroke holding the point.
    void start(QPointF point);
    // Adds the point to the last stroke (or starts one when there is none).
    void extend(QPointF point);
    void clear();

    // The PNG bytes of the drawing on a transparent background, or none when nothing is drawn
    // or the image cannot be encoded.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> toPng() const;
    // The image that `toPng` encodes: the strokes' bounds plus the margin, at the scale, each
    // side clamped to the limits (content beyond them is cut off). A null image when empty.
    [[nodiscard]] static QImage render(const std::vector<SignatureStroke> &strokes);
    // The smallest rectangle holding every point, or an empty one when there is none.
    [[nodiscard]] static QRectF bounds(const std::vector<SignatureStroke> &strokes);

Q_SIGNALS:
    void changed();

private:
    std::vector<SignatureStroke> _strokes;
};

} // namespace tesmaro
