#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

namespace tesmaro {

// The photographed sketch beside the review cards: fitted into the widget at first, zoomed by
// the wheel around the pointer (1 to 6 times), panned by dragging while zoomed.
class SketchPhoto : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMaxZoom = 6;
    static constexpr int kRadius = 10;

    explicit SketchPhoto(const QByteArray &bytes, QWidget *parent = nullptr);

    [[nodiscard]] bool hasImage() const { return !_image.isNull(); }
    [[nodiscard]] double zoom() const { return _zoom; }
    // Zooms by `factor` keeping the image point under `anchor` in place.
    void zoomAt(QPointF anchor, double factor);
    // Where the image is drawn now.
    [[nodiscard]] QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Keeps `pan` within what the zoomed image can move.
    void setPan(QPointF pan);

    QImage _image;
    double _zoom = 1;
    QPointF _pan;  // offset of the zoomed image from its fitted place
    std::optional<QPointF> _drag;
};

} // namespace tesmaro
