/*
 * Draws the push button and works out its colours, scale and size. Tap handling comes from the
 * base class: applyEnabled feeds it the action and the busy flag, and the state changes it reports
 * drive the hover and press animations. Painting reads these back through currentLook and the
 * scale. paintFace needs no widget, so a button can also be drawn inside another control; it and
 * contentWidthOf must add up the same parts in the same order.
 */
#include "shared/v_button.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/kbd.h"
#include "shared/v_paint.h"
#include "shared/v_spinner.h"

#include <QPainter>

#include <cmath>

namespace tesmaro {
namespace {

constexpr double kButtonRadius = 6;
constexpr double kHoverMix = 0.12;

VTextStyle captionStyle() {
    return VText::weight(VText::body, 500);
}

bool invertedCap(VButtonKind kind) {
    return kind == VButtonKind::primary || kind == VButtonKind::accent;
}

// Filled kinds lighten under the pointer in the light palette and darken in the dark one.
QColor hoverFill(const QColor &fill, const VColors &p) {
    return VPaint::mix(fill, p.dark ? QColor(Qt::black) : QColor(Qt::white), kHoverMix);
}

} // namespace

VButton::VButton(Config config, QWidget *parent)
    : VAbstractButton(parent), _config(std::move(config)), _hover(this, 0.0), _press(this, 1.0) {
    setAccessibleName(_config.label);
    setSizePolicy(_config.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Comes last because it can call onStateChanged, which uses both animations.
    applyEnabled();
}

void VButton::setLabel(const QString &label) {
    if (label == _config.label) {
        return;
    }
    _config.label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void VButton::setBusy(bool busy) {
    if (busy == _config.busy) {
        return;
    }
    _config.busy = busy;
    applyEnabled();
    // A hidden button starts no spinner here; showEvent does it once the button appears.
    if (busy && isVisible()) {
        VSpinner::keepTurning(this, [this] { return _config.busy; });
    }
    // The spinner changes the width: beside a caption without an icon it adds 14 plus the gap of
    // 8, and with an icon it takes 14 in place of 16.
    updateGeometry();
    update();
}

void VButton::setOnPressed(std::function<void()> onPressed) {
    _config.onPressed = std::move(onPressed);
    applyEnabled();
}

// The action is passed on even while busy, so that ending the busy state brings the button back
// without setting the action again.
void VButton::applyEnabled() {
    setOnClick(_config.onPressed);
    setClickable(!_config.busy);
}

VButton::Look VButton::restLook(VButtonKind kind, const VColors &p, bool enabled) {
    if (!enabled) {
        // On the sunken fill the on-colours of the filled kinds would vanish (white on light
        // grey, near black on black), so those captions take the text colour.
        const QColor fg = kind == VButtonKind::ghost ? p.textSecondary : p.text;
        return {p.sunken, fg, p.line};
    }
    switch (kind) {
    case VButtonKind::primary:
        return {p.primary, p.onPrimary, p.primary};
    case VButtonKind::accent:
        return {p.accentStrong, p.onAccent, p.accentStrong};
    case VButtonKind::secondary:
        return {p.surface, p.text, p.lineStrong};
    case VButtonKind::ghost:
        break;
    }
    return {Qt::transparent, p.textSecondary, Qt::transparent};
}

VButton::Look VButton::hoverLook(VButtonKind kind, const VColors &p, bool enabled) {
    Look look = restLook(kind, p, enabled);
    if (!enabled) {
        return look;
    }
    switch (kind) {
    case VButtonKind::primary:
    case VButtonKind::accent:
        look.background = hoverFill(look.background, p);
        break;
    case VButtonKind::secondary:
    case VButtonKind::ghost:
        look.background = p.sunken;
        break;
    }
    return look;
}

VButton::Look VButton::currentLook() const {
    const VColors p = VThemeX::v();
    const bool enabled = state().enabled;
    const Look rest = restLook(_config.kind, p, enabled);
    if (!enabled) {
        return rest;
    }
    const Look hover = hoverLook(_config.kind, p, enabled);
    const double t = _hover.value();
    // At rest the exact resting colours are used, so a ghost button keeps its transparent fill.
    if (t <= 0) {
        return rest;
    }
    // Fully transparent fills blend in the hover colour only, not through black.
    const QColor from = rest.background.alpha() == 0 ? VPaint::withOpacity(hover.background, 0) : rest.background;
    return {VPaint::mix(from, hover.background, t), rest.foreground, rest.border};
}

// Replaces the base version without calling it, so it has to ask for the repaint itself.
void VButton::onStateChanged(State was) {
    const State now = state();
    const double hoverTarget = now.enabled && now.hovered ? 1.0 : 0.0;
    if (!now.enabled) {
        // Drops the hover at once instead of fading it, since the disabled look has no hover
        // colour.
        _hover.set(0.0);
    } else if (_hover.target() != hoverTarget) {
        // Started only when the target changes, so a press during the fade does not restart it.
        _hover.animateTo(hoverTarget, kColourMs, Curve::standard());
    }
    if (now.pressed != was.pressed) {
        _press.animateTo(now.pressed ? 0.98 : 1.0, kPressMs, Curve::standard());
    }
    update();
}

void VButton::showEvent(QShowEvent *event) {
    VAbstractButton::showEvent(event);
    if (_config.busy) {
        VSpinner::keepTurning(this, [this] { return _config.busy; });
    }
}

namespace {

// These widths must match the steps paintFace takes, or the content is no longer centred. With an
// icon, a caption 60 wide and a key cap 20 wide the sum is 16 + 8 + 60 + 8 + 20 = 112; the callers
// add the padding.
double contentWidthOf(const VButton::Face &face) {
    double width = 0;
    const bool lead = face.busy || !face.icon.isNull();
    if (lead) {
        width += face.busy ? VButton::kSpinnerSize : VButton::kIconSize;
    }
    if (!face.label.isEmpty()) {
        if (lead) {
            width += VButton::kGap;
        }
        width += VPaint::textWidth(captionStyle(), face.label);
    }
    if (!face.shortcut.isEmpty()) {
        width += VButton::kGap + Kbd::sizeFor(face.shortcut).width();
    }
    return width;
}

} // namespace

VButton::Face VButton::face() const {
    return {.label = _config.label, .icon = _config.icon, .kind = _config.kind, .busy = _config.busy, .shortcut = _config.shortcut};
}

double VButton::faceWidth(const Face &face) {
    return contentWidthOf(face) + 2 * kPaddingX;
}

QSize VButton::sizeHint() const {
    // Rounded up, so that the caption does not lose a fraction of a pixel.
    return {static_cast<int>(std::ceil(contentWidthOf(face()))) + 2 * kPaddingX, _config.height};
}

// An expanding button may be squeezed down to its padding; the others ask for their full width.
QSize VButton::minimumSizeHint() const {
    return _config.expand ? QSize(2 * kPaddingX, _config.height) : sizeHint();
}

void VButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = _press.value();
    // Shrinks about the centre: a button 200 wide at 0.98 loses 2 on each side.
    if (scale != 1.0) {
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
    }
    paintFace(painter, QRectF(rect()), face(), currentLook(), state().enabled, focusVisible());
}

void VButton::paintFace(QPainter &painter, const QRectF &box, const Face &face, const Look &look, bool enabled,
                        bool focusRing) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    if (!enabled) {
        // Multiplied, so a fade already set on the painter is kept; the restore at the end undoes
        // it.
        painter.setOpacity(painter.opacity() * 0.5);
    }
    VPaint::box(painter, box, kButtonRadius, look.background, look.border, 1);
    if (focusRing) {
        VPaint::box(painter, box, kButtonRadius, Qt::transparent, p.accent, 1.5);
    }

    const QRectF inner = box.adjusted(kPaddingX, 0, -kPaddingX, 0);
    const double content = contentWidthOf(face);
    // Centres the content: a box 120 wide starting at 0 has an inner width of 92, so content of 60
    // starts at 14 + 16 = 30. Content that is too wide starts at the left padding instead of
    // before it.
    double x = inner.left() + std::max(0.0, (inner.width() - content) / 2);
    const double cy = box.center().y();
    const bool lead = face.busy || !face.icon.isNull();
    if (face.busy) {
        VSpinner::paint(painter, QRectF(x, cy - kSpinnerSize / 2.0, kSpinnerSize, kSpinnerSize), 1.6, look.foreground);
        x += kSpinnerSize;
    } else if (!face.icon.isNull()) {
        face.icon.paint(painter, QRectF(x, cy - kIconSize / 2.0, kIconSize, kIconSize), kIconSize, look.foreground);
        x += kIconSize;
    }
    if (!face.label.isEmpty()) {
        if (lead) {
            x += kGap;
        }
        const double capWidth = face.shortcut.isEmpty() ? 0 : kGap + Kbd::sizeFor(face.shortcut).width();
        // The key cap's space is set aside first, so a long caption gives way to the cap. With x
        // at 38, the inner edge at 150 and a cap 20 wide, 150 - 38 - 28 = 84 is left.
        const double room = std::max(0.0, inner.right() - x - capWidth);
        const double width = std::min(room, VPaint::textWidth(captionStyle(), face.label));
        VPaint::text(painter, QRectF(x, box.top(), room, box.height()), captionStyle(), look.foreground, face.label,
                     Qt::AlignLeft | Qt::AlignVCenter, true);
        // Moves on by the caption's width, not by the whole room, so the cap follows the text
        // closely.
        x += width;
    }
    if (!face.shortcut.isEmpty()) {
        x += kGap;
        const QSizeF cap = Kbd::sizeFor(face.shortcut);
        Kbd::paint(painter, QPointF(x, cy - cap.height() / 2), face.shortcut, invertedCap(face.kind), p);
    }
    painter.restore();
}

} // namespace tesmaro
