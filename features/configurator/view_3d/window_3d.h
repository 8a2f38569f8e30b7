#pragma once

#include "core/animation.h"
#include "core/curve.h"
#include "features/configurator/view_3d/window_3d_painter.h"
#include "features/configurator/view_3d/window_3d_raster.h"
#include "features/configurator/view_3d/window_3d_scene.h"
#include "features/configurator/view_3d/window_3d_shadow.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace tesmaro {

class Construction;
class Window3DOpenController;

// One position in perspective: frame, mullions and transoms, sashes with glass, panels and
// handles, extension profiles and the roller shutter, as flat-shaded faces drawn back to front.
// It swings in from a straight view when first shown, turns when dragged, and opens its sashes
// as far as the caller's controller says. It only reads what it is given.
class Window3D : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIntroMs = 900;
    static constexpr double kStartYaw = -0.55;
    static constexpr double kStartPitch = 0.16;
    static constexpr double kYawPerPixel = 0.008;
    static constexpr double kPitchPerPixel = 0.006;
    static constexpr double kMinPitch = -0.5;
    static constexpr double kMaxPitch = 0.6;
    // The swing of the intro, and the ease of the sashes.
    static constexpr Curve kIntroCurve = Curve::cubic(0.16, 1.0, 0.3, 1.0);
    static constexpr Curve kOpenCurve = Curve::cubic(0.645, 0.045, 0.355, 1.0);

    // What the caller gives the view; it is rebuilt with new fields as the position changes.
    struct Fields {
        // Glass tint per leaf id; null or a missing leaf: the plain glass colour.
        std::shared_ptr<const Window3DPaneLooks> paneLooks;
        // What to draw; null draws nothing.
        std::shared_ptr<const Construction> construction;
        // Inside profile colour; none: the default profile colour.
        std::optional<QColor> colorIn;
        // Outside profile colour; none: the inside colour.
        std::optional<QColor> colorOut;
        std::optional<QColor> shutterColor;
        // How far the sashes are open; owned by the caller, only listened to. None: closed.
        QPointer<Window3DOpenController> open;
    };

    explicit Window3D(Fields fields, QWidget *parent = nullptr);

    // New fields from the caller; repaints only when the picture changes.
    void setFields(Fields fields);
    [[nodiscard]] const Fields &fields() const { return _fields; }

    // The painter of the frame as it would be drawn now.
    [[nodiscard]] Window3DPainter painter() const;
    // The turned angles the view rests at (before the intro's swing), in radians.
    [[nodiscard]] double yaw() const { return _yaw; }
    [[nodiscard]] double pitch() const { return _pitch; }
    [[nodiscard]] bool introRunning() const { return _intro.running(); }
    // Repaints so far, for tests of what makes the view draw.
    [[nodiscard]] int paints() const { return _paints; }

    [[nodiscard]] QSize sizeHint() const override { return {480, 360}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {120, 90}; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void listenTo(Window3DOpenController *open);
    void turn(QPoint delta);

    Fields _fields;
    Animation _intro;
    bool _introStarted = false;
    double _yaw = kStartYaw;
    double _pitch = kStartPitch;
    bool _dragging = false;
    QPoint _dragAt;
    Window3DShadow _shadow;
    Window3DRaster _raster;
    std::optional<Window3DPainter> _shown;
    QMetaObject::Connection _openConnection;
    int _paints = 0;
};

} // namespace tesmaro
