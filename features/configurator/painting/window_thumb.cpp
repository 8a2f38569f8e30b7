/*
 * Shows a construction in a fixed square widget by making a new compact painter for each paint
 * event, so the drawing takes the theme in effect at that moment.
 */
#include "features/configurator/painting/window_thumb.h"

#include "core/v_theme_x.h"
#include "shared/door_panels.h"

#include <QPainter>

#include <cmath>

namespace tesmaro {

WindowThumb::WindowThumb(std::shared_ptr<const Construction> construction, double size, Options options,
                         QWidget *parent)
    : QWidget(parent), _construction(std::move(construction)), _size(size), _options(std::move(options)) {
    // Rounded up so that a fractional size fits: 47.5 gives a widget of 48 by 48 pixels, while the
    // drawing is still fitted into 47.5.
    const int edge = static_cast<int>(std::ceil(size));
    setFixedSize(edge, edge);
    setAttribute(Qt::WA_TranslucentBackground);
    // A door panel picture that arrives later replaces the panel lines.
    connect(DoorPanels::notifier(), &DoorPanelsVersion::changed, this, qOverload<>(&QWidget::update));
}

WindowPainter WindowThumb::painter() const {
    return WindowPainter(VThemeX::v(), _construction,
                         {.compact = true,
                          .paneLooks = _options.paneLooks,
                          .shutterColor = _options.shutterColor,
                          .progress = 1.0,
                          .showDimensions = false,
                          .frameColor = _options.frameColor});
}

void WindowThumb::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // `this->painter()` reaches the method, since the local QPainter hides its name in here.
    this->painter().paint(painter, QSizeF(_size, _size));
}

} // namespace tesmaro
