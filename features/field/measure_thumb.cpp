/*
 * Paints a small square drawing of one line and keeps the laid-out construction between paints.
 * Setting a different line drops that construction, and the next paint builds it anew.
 */
#include "features/field/measure_thumb.h"

#include "core/v_theme_x.h"
#include "engine/construction.h"
#include "features/configurator/painting/window_painter.h"

#include <QPainter>

namespace tesmaro {

MeasureThumb::MeasureThumb(MeasureLine line, int edge, QWidget *parent) : QWidget(parent), _line(std::move(line)) {
    setFixedSize(edge, edge);
    setAttribute(Qt::WA_TranslucentBackground);
}

MeasureThumb::~MeasureThumb() = default;

void MeasureThumb::setLine(MeasureLine line) {
    // An equal line keeps the built construction, so refreshing an owner with unchanged data costs
    // no new layout.
    if (line == _line) return;
    _line = std::move(line);
    _construction.reset();
    update();
}

void MeasureThumb::paintEvent(QPaintEvent *) {
    if (!_construction) {
        _construction = std::make_shared<const Construction>(Construction::of(_line.design(), SystemGeometry{}));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    WindowPainter(VThemeX::v(), _construction, {.compact = true, .progress = 1.0, .showDimensions = false})
        .paint(painter, QSizeF(width(), height()));
}

} // namespace tesmaro
