/*
 * Paints one caption over a rounded fill, as wide as the caption needs and as tall as the
 * configuration says. Presses go through the base button to the configured callback. The
 * foreground is fetched anew in each paint, so a changed colour needs only an update().
 */
#include "shared/v_text_button.h"

#include "core/v_text.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <cmath>

namespace tesmaro {

namespace {
constexpr VTextStyle kCaption = VText::weight(VText::label, 600);
} // namespace

VTextButton::VTextButton(Config config, QWidget *parent) : VAbstractButton(parent), _config(std::move(config)) {
    setAccessibleName(_config.label);
    setOnClick(_config.onPressed);
}

const VTextStyle &VTextButton::captionStyle() { return kCaption; }

void VTextButton::setLabel(const QString &label) {
    if (label == _config.label) {
        return;
    }
    _config.label = label;
    setAccessibleName(label);
    // The width follows the caption, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

QSize VTextButton::sizeHint() const {
    const double text = VPaint::textWidth(kCaption, _config.label);
    return {static_cast<int>(std::ceil(text)) + 2 * kPaddingX, _config.height};
}

void VTextButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fg = _config.foreground ? _config.foreground() : QColor(Qt::black);
    const QRectF box(rect());
    VPaint::box(painter, box, kRadius, _config.background);
    const State now = state();
    if (now.enabled && (now.hovered || now.pressed)) {
        // A press outranks hovering and doubles the veil, from 0.10 to 0.20.
        VPaint::box(painter, box, kRadius, VPaint::withOpacity(fg, now.pressed ? 2 * kHoverVeil : kHoverVeil));
    }
    if (focusVisible()) {
        VPaint::box(painter, box, kRadius, Qt::transparent, fg, 1.5);
    }
    VPaint::text(painter, box, kCaption, fg, _config.label, Qt::AlignCenter);
}

} // namespace tesmaro
