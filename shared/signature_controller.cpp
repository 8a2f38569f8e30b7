/*
 * Collects pointer positions into strokes and turns them into a cropped PNG. `start` opens a
 * stroke and `extend` lengthens the last one; both drop a non-finite point without a signal, so
 * the stored strokes hold finite numbers only. `toPng` hands those strokes to `render`, which
 * sizes the image by `bounds`, and then encodes the result.
 */
#include "shared/signature_controller.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// A non-finite position (a broken input device) would make the image size meaningless.
bool isFinite(const QPointF &point) { return std::isfinite(point.x()) && std::isfinite(point.y()); }

// Clamped while still a double, so that a huge size cannot overflow the cast to int: 100 units
// give 200 pixels, 1500 units stop at 2000.
int pixels(double units) {
    return static_cast<int>(std::clamp(std::round(units * SignatureController::pngScale),
                                       double(SignatureController::pngMinSide),
                                       double(SignatureController::pngMaxSide)));
}

} // namespace

void SignatureController::start(QPointF point) {
    if (!isFinite(point)) {
        return;
    }
    _strokes.push_back({point});
    Q_EMIT changed();
}

void SignatureController::extend(QPointF point) {
    if (!isFinite(point)) {
        return;
    }
    if (_strokes.empty()) {
        _strokes.emplace_back();
    }
    _strokes.back().push_back(point);
    Q_EMIT changed();
}

void SignatureController::clear() {
    _strokes.clear();
    Q_EMIT changed();
}

QRectF SignatureController::bounds(const std::vector<SignatureStroke> &strokes) {
    // The first point seeds all four edges; starting from the zeros would stretch the box to the
    // origin.
    bool first = true;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (const SignatureStroke &stroke : strokes) {
        for (const QPointF &p : stroke) {
            if (first) {
                left = right = p.x();
                top = bottom = p.y();
                first = false;
                continue;
            }
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QImage SignatureController::render(const std::vector<SignatureStroke> &strokes) {
    const bool anyPoint = std::any_of(strokes.begin(), strokes.end(), [](const auto &s) { return !s.empty(); });
    if (!anyPoint) {
        return {};
    }
    // The margin gives a lone dot an area too: a point at (100, 50) makes a box of 16 × 16 units
    // from (92, 42), so 32 × 32 pixels.
    const QRectF area = bounds(strokes).adjusted(-pngMargin, -pngMargin, pngMargin, pngMargin);
    QImage image(pixels(area.width()), pixels(area.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Scale comes before translate so that the shift is counted in units, not pixels.
    painter.scale(pngScale, pngScale);
    painter.translate(-area.topLeft());
    SignaturePainter::paint(painter, strokes);
    painter.end();
    return image;
}

QCoro::Task<std::optional<QByteArray>> SignatureController::toPng() const {
    const QImage image = render(_strokes);
    if (image.isNull()) {
        co_return std::nullopt;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        co_return std::nullopt;
    }
    co_return bytes;
}

} // namespace tesmaro
