/*
 * Paints the window drawing over a dotted ground, with a ruler along the top and left edges, and
 * turns mouse events into calls of the given actions. The canvas does not change the selection or
 * the hover itself: it reports them, and the new state comes back through setInputs, which
 * repaints. Painting and hit tests share the coordinates of the drawing area, so each event
 * position is shifted by its corner first.
 */
#include "features/configurator/painting/configurator_canvas.h"

#include "core/v_colors.h"
#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/animation_controller.h"
#include "shared/door_panels.h"
#include "shared/ruler.h"
#include "shared/v_paint.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tesmaro {
namespace {

// The sRGB curve undone for one channel from 0 to 1, as relative luminance needs linear light;
// close to black the curve is a straight line.
double linearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

} // namespace

ConfiguratorCanvas::ConfiguratorCanvas(Inputs inputs, Actions actions, AnimationController *draw, QWidget *parent)
    : QWidget(parent), _in(std::move(inputs)), _actions(std::move(actions)), _draw(draw) {
    setObjectName(QStringLiteral("canvas"));
    setMouseTracking(true);
    // A tap on the drawing takes the focus, so that a number being typed in the side panel is
    // committed before the tap is read.
    setFocusPolicy(Qt::ClickFocus);
    _top = new Ruler(false, this);
    _left = new Ruler(true, this);
    // The controller may be null; the drawing is then shown complete, with nothing to animate it.
    if (_draw) {
        connect(_draw, &AnimationController::changed, this, qOverload<>(&QWidget::update));
    }
    // A door panel picture is painted once it has loaded, not at the next hover.
    connect(DoorPanels::notifier(), &DoorPanelsVersion::changed, this, qOverload<>(&QWidget::update));
}

void ConfiguratorCanvas::setInputs(Inputs inputs) {
    _in = std::move(inputs);
    // The cursor follows the hover passed in, so it is also right when the hover changes without a
    // mouse move.
    setCursor(_in.hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QRect ConfiguratorCanvas::drawingArea() const { return rect().adjusted(kInset, kInset, -kInset, -kInset); }

// The width of the whole top-level window decides, not that of the canvas; at exactly 1400 the
// scale is still 1:20.
int ConfiguratorCanvas::scale() const { return window()->width() > 1400 ? 10 : 20; }

double ConfiguratorCanvas::luminance(const QColor &color) {
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) +
           0.0722 * linearChannel(color.blueF());
}

// No value means that a light colour leaves the frame without a colour of its own. White has
// luminance 1 and gives none; a grey with channels at 0.5 has about 0.21 and is mixed with the
// surface colour.
std::optional<QColor> ConfiguratorCanvas::frameColorFor(const QColor &colorIn, const VColors &palette) {
    if (luminance(colorIn) > 0.8) {
        return std::nullopt;
    }
    return VPaint::mix(colorIn, palette.surface, 0.15);
}

void ConfiguratorCanvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The rulers are child widgets outside any layout, so they have to be placed again at every
    // resize.
    _top->setGeometry(0, 0, width(), Ruler::kThickness);
    _left->setGeometry(0, 0, Ruler::kThickness, height());
}

void ConfiguratorCanvas::paintEvent(QPaintEvent *) {
    const VColors p = VThemeX::v();
    QPainter painter(this);
    painter.fillRect(rect(), p.bg);
    const QColor dot = VPaint::withOpacity(p.line, p.dark ? 0.35 : 0.5);
    for (int y = 0; y < height(); y += kGridStep) {
        for (int x = 0; x < width(); x += kGridStep) {
            painter.fillRect(x, y, 1, 1, dot);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = drawingArea();
    // The inset is taken off both sides, so a very small canvas can leave an area without width or
    // height; only the ground and the label are painted then.
    if (_in.construction && area.width() > 0 && area.height() > 0) {
        WindowPainterOptions options;
        options.paneLooks = _in.paneLooks;
        options.shutterColor = _in.shutterColor;
        options.selectedId = _in.selected;
        options.hoverId = _in.hover;
        options.progress = kDrawCurve.transform(_draw ? _draw->value() : 1.0);
        options.frameColor = frameColorFor(_in.colorIn, p);
        painter.save();
        // Moves the origin to the corner of the area, matching the points that the hit tests
        // receive.
        painter.translate(area.topLeft());
        WindowPainter(p, _in.construction, options).paint(painter, QSizeF(area.size()));
        painter.restore();
    }
    const QString label = QStringLiteral("PAMJE NGA BRENDA · 1:") + QString::number(scale());
    VPaint::text(painter, QRectF(24, height() - 16 - VText::overline.lineHeightPx(), width() - 48, VText::overline.lineHeightPx()),
                 VText::overline, p.textMuted, label, Qt::AlignLeft | Qt::AlignVCenter, false);
}

// Expects a point relative to the drawing area. A leaf wins over a dimension here, and a dimension
// is reported by the fixed marker kDimHover in place of a leaf id.
std::optional<std::string> ConfiguratorCanvas::hoverAt(QPointF point) const {
    if (!_in.construction) {
        return std::nullopt;
    }
    const QSizeF size(drawingArea().size());
    if (auto leaf = WindowPainter::hit(*_in.construction, size, point)) {
        return leaf;
    }
    if (WindowPainter::dimHit(*_in.construction, size, point)) {
        return std::string(kDimHover);
    }
    return std::nullopt;
}

void ConfiguratorCanvas::mouseMoveEvent(QMouseEvent *event) {
    const auto hover = hoverAt(event->position() - QPointF(drawingArea().topLeft()));
    setCursor(hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (_actions.onHover) {
        // Called through a local copy, so that the function object outlives the call even if the
        // handler replaces the actions or removes the canvas.
        const auto onHover = _actions.onHover;
        onHover(hover);
    }
}

void ConfiguratorCanvas::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
    if (_actions.onHover) {
        const auto onHover = _actions.onHover;
        // Reports that nothing is hovered, since no further move event would end the last hover
        // once the mouse is outside.
        onHover(std::nullopt);
    }
}

void ConfiguratorCanvas::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_in.construction) {
        return;
    }
    const QPointF point = event->position() - QPointF(drawingArea().topLeft());
    const QSizeF size(drawingArea().size());
    const QPoint global = event->globalPosition().toPoint();
    // Copies of everything the actions need: an action may rebuild the page around the canvas.
    const Actions actions = _actions;
    const auto construction = _in.construction;
    // The order decides where targets overlap: dimension, divider, then leaf. The first hit ends
    // the search even when its action is not set, so a press on a dimension never selects the leaf
    // beneath it.
    if (const auto dim = WindowPainter::dimHit(*construction, size, point)) {
        if (actions.onDimension) {
            actions.onDimension(*dim);
        }
        return;
    }
    if (const auto divider = WindowPainter::dividerHit(*construction, size, point)) {
        if (actions.onDivider) {
            actions.onDivider(divider->divisionId, divider->index, global);
        }
        return;
    }
    // A press on a leaf selects it before the field action runs. Both calls use only local values,
    // because the first may already have rebuilt the page.
    if (const auto leaf = WindowPainter::hit(*construction, size, point)) {
        if (actions.onSelect) {
            actions.onSelect(*leaf);
        }
        if (actions.onField) {
            actions.onField(*leaf, global);
        }
    }
}

} // namespace tesmaro
