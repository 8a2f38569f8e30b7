/*
 * Draws one clickable entry of the navigation rail and animates its look between idle, hovered and
 * current. New fields from setFields and state changes from the button base both go through
 * retarget, which sets the targets of two animations; paintEvent then mixes the fill and outline
 * from their values at that moment. Ink and label weight follow the active flag itself, so they
 * switch at once.
 */
#include "features/shell/nav_item.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {
namespace {

constexpr double kContentLeft = 10; // wide rail: where the icon starts inside the box
constexpr double kLabelGap = 10;    // between icon and label

} // namespace

// _activeFill starts at its end value, 1 for a current entry, so a newly built entry shows no
// fade.
_NavItem::_NavItem(ShellItem item, bool active, bool compact, std::function<void()> onTap, QWidget *parent)
    : VAbstractButton(parent), _item(std::move(item)), _active(active), _compact(compact),
      _onTap(std::move(onTap)), _activeFill(this, active ? 1.0 : 0.0), _hoverFill(this, 0.0) {
    setFixedHeight(kHeight);
    setMinimumWidth(kHeight);
    setOnClick([this] {
        // A copy: the root may rebuild the shell from inside the action.
        const auto onTap = _onTap;
        if (onTap) {
            onTap();
        }
    });
    setAccessibleName(_item.label);
    setToolTip(_compact ? _item.label : QString());
}

void _NavItem::setFields(ShellItem item, bool active, bool compact, std::function<void()> onTap) {
    // Compared before the move below takes item's contents. onTap is left out: std::function
    // values cannot be compared with each other, and it changes nothing on screen.
    const bool changed = !(item.icon == _item.icon) || item.label != _item.label || active != _active ||
                         compact != _compact;
    _item = std::move(item);
    _active = active;
    _compact = compact;
    _onTap = std::move(onTap);
    setAccessibleName(_item.label);
    setToolTip(_compact ? _item.label : QString());
    retarget();
    if (changed) {
        update();
    }
}

QSize _NavItem::sizeHint() const { return {kHeight, kHeight}; }

void _NavItem::onStateChanged(State) {
    retarget();
    update();
}

void _NavItem::retarget() {
    _activeFill.follow(_active, kFillMs);
    // Hover counts only while not active: an entry that becomes current under the pointer loses
    // its sunken fill as the active fill comes in.
    _hoverFill.follow(!_active && state().hovered, kFillMs);
}

void _NavItem::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    const QRectF box = QRectF(rect());
    const double a = _activeFill.value();
    const QColor idle = VPaint::withOpacity(p.sunken, _hoverFill.value());
    const QColor fill = VPaint::mix(idle, p.surface, a);
    VPaint::box(painter, box, kRadius, fill, VPaint::withOpacity(p.line, a), 1);
    if (focusVisible()) {
        VPaint::box(painter, box, kRadius, Qt::transparent, p.accent, 1.5);
    }

    const QColor ink = _active ? p.text : p.textSecondary;
    if (_compact) {
        _item.icon.paint(painter, box, kIconSize, ink);
        return;
    }
    if (_active) {
        // The accent bar in the gap before the icon.
        painter.fillRect(QRectF(4, box.center().y() - 7, 2, 14), VPaint::withOpacity(p.accent, a));
    }
    const QRectF icon(kContentLeft, 0, kIconSize, box.height());
    _item.icon.paint(painter, icon, kIconSize, ink);
    // 10 + 18 + 10 = 38, so in a box 200 px wide the label gets 200 - 38 - 8 = 154 px.
    const double left = kContentLeft + kIconSize + kLabelGap;
    const VTextStyle style = _active ? VText::weight(VText::bodyS, 500) : VText::bodyS;
    VPaint::text(painter, QRectF(left, 0, box.width() - left - 8, box.height()), style, ink, _item.label);
}

} // namespace tesmaro
