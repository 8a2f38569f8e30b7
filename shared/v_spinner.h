#pragma once

#include "shared/v_color_ref.h"

#include <QWidget>

class QPainter;

namespace tesmaro {

// The small turning ring that shows a wait: a three-quarter arc that turns once every 900 ms.
// It asks for frames only while it is visible.
class VSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 900;

    VSpinner(int size, double stroke, VColorRef color, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {_size, _size}; }

    // Paints the ring in `box` at the angle the clock gives now.
    static void paint(QPainter &painter, const QRectF &box, double stroke, const QColor &color);
    // Keeps `owner` repainting once a frame while `running` answers true.
    static void keepTurning(QWidget *owner, std::function<bool()> running);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int _size;
    double _stroke;
    VColorRef _color;
};

} // namespace tesmaro
