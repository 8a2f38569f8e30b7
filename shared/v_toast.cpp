/*
 * Paints a notice as a box with an icon, wrapped text and, if there is an action label, an action
 * and a close mark at its right. The widget is larger than the box, leaving room for the shadow
 * and the rise; geometryFor() adds that room and box() takes it off, so both must change together.
 * Sizing and painting break the text through the same lines(), which keeps the height in step with
 * what is drawn. Presence is set from outside and controls opacity and offset, while taps leave as
 * signals.
 */
#include "shared/v_toast.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tesmaro {

VToast::VToast(QString text, bool error, QWidget *parent) : QWidget(parent), _text(std::move(text)), _error(error) {
    setObjectName(QStringLiteral("toast"));
    setAccessibleName(_text);
    // Without an action, clicks go through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VToast::VToast(QString text, bool error, QString actionLabel, QWidget *parent)
    : VToast(std::move(text), error, parent) {
    _actionLabel = std::move(actionLabel);
    if (!_actionLabel.isEmpty()) {
        // The whole widget now takes the mouse, its shadow margin included.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setCursor(Qt::PointingHandCursor);
    }
}

int VToast::trailingWidth() const {
    if (_actionLabel.isEmpty()) {
        return 0;
    }
    // One gap lies between text and action, the other between action and close mark.
    return static_cast<int>(std::ceil(VPaint::textWidth(VText::label, _actionLabel))) + 2 * kGap + kCloseSize;
}

QRect VToast::actionRect() const {
    if (_actionLabel.isEmpty()) {
        return {};
    }
    const QRect b = box();
    const int width = static_cast<int>(std::ceil(VPaint::textWidth(VText::label, _actionLabel)));
    // The area reaches half a gap beyond the label on both sides. closeRect() does the same, so
    // with an even gap the two meet without a dead strip between them.
    return {b.right() - kPaddingX - kCloseSize - kGap - width - kGap / 2, b.top(), width + kGap, b.height()};
}

QRect VToast::closeRect() const {
    if (_actionLabel.isEmpty()) {
        return {};
    }
    const QRect b = box();
    return {b.right() - kPaddingX - kCloseSize - kGap / 2, b.top(), kCloseSize + kGap, b.height()};
}

void VToast::mouseReleaseEvent(QMouseEvent *event) {
    if (_actionLabel.isEmpty() || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The place of release decides; elsewhere on the toast nothing is emitted.
    const QPoint at = event->position().toPoint();
    if (actionRect().contains(at)) {
        Q_EMIT actionTapped();
    } else if (closeRect().contains(at)) {
        Q_EMIT closeTapped();
    }
}

void VToast::setMark(std::optional<Mark> mark) {
    _mark = std::move(mark);
    update();
}

void VToast::setPresence(double presence) {
    if (presence == _presence) {
        return;
    }
    _presence = presence;
    update();
}

QColor VToast::backgroundColor() {
    const VColors p = VThemeX::v();
    // A light theme swaps its text and background colours for the toast, and textColor() must make
    // the matching choice.
    return p.dark ? p.surface : p.text;
}

QColor VToast::textColor() {
    const VColors p = VThemeX::v();
    return p.dark ? p.text : p.bg;
}

QStringList VToast::lines(int width) const {
    // The width is that of the box, without the shadow margin. A box too narrow for its fixed
    // parts still passes 1, not zero or less.
    return VLabel::breakLines(_text, VText::body, std::max(1, width - 2 * kPaddingX - kIconSize - kGap - trailingWidth()));
}

int VToast::boxHeight(int width) const {
    const double text = static_cast<double>(lines(width).size()) * VText::body.lineHeightPx();
    // A text lower than the icon still gets a box that holds the icon.
    return static_cast<int>(std::ceil(std::max<double>(kIconSize, text))) + 2 * kPaddingY;
}

QRect VToast::box() const {
    // The extra room at the bottom holds the box while it is still lowered by up to kRise.
    return rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin - static_cast<int>(kRise));
}

// The point is the middle of the box's bottom edge, not the widget's. For (500, 600), a width of
// 300 and a height of 40, the box starts at 350, 560, and the widget extends beyond it by the
// margins.
QRect VToast::geometryFor(QPoint bottomCentre, int width) const {
    const int height = boxHeight(width);
    return {bottomCentre.x() - width / 2 - kShadowMargin, bottomCentre.y() - height - kShadowMargin,
            width + 2 * kShadowMargin, height + 2 * kShadowMargin + static_cast<int>(kRise)};
}

void VToast::paintEvent(QPaintEvent *) {
    if (_presence <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A presence above 1 keeps full opacity but still moves the box: 1.1 lifts it a tenth of kRise
    // above its place.
    painter.setOpacity(std::clamp(_presence, 0.0, 1.0));
    // The box rises into place from below as it appears.
    painter.translate(0, (1.0 - _presence) * kRise);
    const QRectF box(this->box());
    const VColors p = VThemeX::v();
    VPaint::shadow(painter, box, 6, QColor(0, 0, 0, p.dark ? 110 : 50), QPointF(0, 3), 10);
    VPaint::box(painter, box, 6, backgroundColor(), p.dark ? p.line : QColor(Qt::transparent), 1);
    // The width given to geometryFor() comes back here, so the line breaks match the height chosen
    // there.
    const int textWidth = static_cast<int>(box.width());
    const QStringList shown = lines(textWidth);
    const double lineHeight = VText::body.lineHeightPx();
    const double textHeight = shown.size() * lineHeight;
    const double contentTop = box.top() + (box.height() - std::max<double>(kIconSize, textHeight)) / 2;
    // Centres the icon on the first line, not on the whole text. With a line lower than the icon
    // this lands above the content, and the max below holds it at the top.
    const double iconTop = contentTop + (std::min(textHeight, lineHeight) - kIconSize) / 2;
    VIcon icon = _error ? VIcons::errorMark() : VIcons::check();
    QColor iconColor = _error ? p.danger : p.accent;
    // A mark replaces only the ordinary check; an error keeps its own icon and colour.
    if (_mark.has_value() && !_error) {
        icon = _mark->icon;
        iconColor = _mark->color.resolve(p);
    }
    const double left = box.left() + kPaddingX;
    icon.paint(painter, QRectF(left, std::max(contentTop, iconTop), kIconSize, kIconSize), kIconSize, iconColor);
    const double textLeft = left + kIconSize + kGap;
    for (int i = 0; i < shown.size(); ++i) {
        VPaint::text(painter,
                     QRectF(textLeft, contentTop + i * lineHeight,
                            box.right() - kPaddingX - trailingWidth() - textLeft, lineHeight),
                     VText::body, textColor(), shown[i], Qt::AlignLeft | Qt::AlignTop, false);
    }
    if (!_actionLabel.isEmpty()) {
        const QRectF action = QRectF(actionRect()).translated(0, -0.0);
        VPaint::text(painter, action, VText::label, p.dark ? p.accentInk : p.accentSoft, _actionLabel,
                     Qt::AlignCenter, false);
        const QRectF close = closeRect();
        // Centred in the tap area, which is wider than the mark by one gap.
        const QRectF mark(close.center().x() - kCloseSize / 2.0, close.center().y() - kCloseSize / 2.0, kCloseSize,
                          kCloseSize);
        VIcons::close().paint(painter, mark, kCloseSize, VPaint::withOpacity(textColor(), 0.7));
    }
}

} // namespace tesmaro
