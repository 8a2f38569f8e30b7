#pragma once

#include "core/curve.h"
#include "engine/construction.h"
#include "features/configurator/painting/dimension_chains.h"
#include "features/configurator/painting/window_painter.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tesmaro {

class AnimationController;
class Ruler;

// The 2-D stage of the configurator: the construction on a dot grid with rulers and the scale
// label, drawn in by the page's controller, with the field under the pointer and the selected
// field marked. A tap is read in a fixed order: a dimension figure, then a mullion or transom,
// then a field (which is selected at once). It holds no state of its own: the page answers each
// action with setInputs.
class ConfiguratorCanvas : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<const Construction> construction;
        std::optional<std::string> selected;
        std::optional<std::string> hover;
        QColor colorIn = Qt::white;
        std::optional<QColor> shutterColor;
        PaneLooks paneLooks;
    };
    struct Actions {
        std::function<void(const DimHit &)> onDimension;
        std::function<void(const std::string &, int, QPoint)> onDivider;
        std::function<void(const std::string &, QPoint)> onField;
        std::function<void(const std::optional<std::string> &)> onHover;
        std::function<void(const std::string &)> onSelect;
    };

    static constexpr int kInset = 24;
    static constexpr int kGridStep = 24;
    static constexpr Curve kDrawCurve = Curve::cubic(0.65, 0, 0.35, 1);
    // The hover id over a dimension figure.
    static constexpr const char *kDimHover = "__dim";

    ConfiguratorCanvas(Inputs inputs, Actions actions, AnimationController *draw, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    [[nodiscard]] const Inputs &inputs() const { return _in; }

    // The drawing area: the canvas less the inset on every side.
    [[nodiscard]] QRect drawingArea() const;
    // The scale the label shows: 10 in a window wider than 1400 px, else 20.
    [[nodiscard]] int scale() const;
    // The painter's frame colour for an inside colour: 15 % towards the surface, none for light
    // colours (the painter's default).
    [[nodiscard]] static std::optional<QColor> frameColorFor(const QColor &colorIn, const VColors &palette);
    // Relative luminance 0 .. 1 of a screen colour.
    [[nodiscard]] static double luminance(const QColor &color);

    [[nodiscard]] QSize sizeHint() const override { return {640, 480}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {200, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    [[nodiscard]] std::optional<std::string> hoverAt(QPointF point) const;

    Inputs _in;
    Actions _actions;
    QPointer<AnimationController> _draw;
    Ruler *_top;
    Ruler *_left;
};

} // namespace tesmaro
