/*
 * Measures and paints one menu row, with the look choosing between a fixed one-line row and one
 * that grows with its wrapped label. textLeft() gives the label's start to both measuring and
 * painting, and lines() breaks the label for both, so the height a layout reserves matches what is
 * drawn. Pointer and focus changes feed one animated value, which paintEvent turns into the
 * strength of the row's fill.
 */
#include "shared/v_menu_row.h"

#include "core/v_theme_x.h"
#include "shared/v_icons.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tesmaro {

VMenuRow::VMenuRow(VMenuRowItem item, VMenuRowLook look, QWidget *parent)
    : VAbstractButton(parent), _item(std::move(item)), _look(look), _hover(this, 0.0) {
    setAccessibleName(_item.label);
    if (_look.grows) {
        // The flag in the policy has a layout ask heightForWidth for the width it hands out; a
        // fixed height here would stop the row from growing.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    } else {
        setFixedHeight(_look.height);
    }
}

const VTextStyle &VMenuRow::style() const { return _look.grows ? VText::bodyS : VText::body; }

// With a padding of 14, an icon moves the label to 14 + 18 + 12 = 44 and a swatch to 14 + 12 + 8 =
// 34. A swatch wins over an icon when both are set, as in paintEvent.
double VMenuRow::textLeft() const {
    double left = _look.paddingX;
    if (_item.swatch.has_value()) {
        left += kSwatch + kSwatchGap;
    } else if (!_item.icon.isNull()) {
        left += kIconSize + kIconGap;
    }
    return left;
}

QStringList VMenuRow::lines(int width) const {
    const double room = width - textLeft() - _look.paddingX;
    // A row narrower than its paddings would give a negative room, hence the floor of 1 px.
    return VLabel::breakLines(_item.label, style(), std::max(1.0, room), _look.wrapLines);
}

QSize VMenuRow::sizeHint() const {
    if (_look.grows) {
        return {200, heightForWidth(200)};
    }
    return {static_cast<int>(std::ceil(textLeft() + _look.paddingX + VPaint::textWidth(VText::body, _item.label))),
            height()};
}

int VMenuRow::heightForWidth(int width) const {
    if (!_look.grows) {
        return _look.height;
    }
    // An empty label still counts as one line. If a line were 20 px high, two would need 2 * 20 +
    // 2 * 6 = 52 and exceed a height of 40, while one needs 32 and leaves the row at 40.
    const auto count = static_cast<double>(std::max<qsizetype>(1, lines(width).size()));
    const int needed = static_cast<int>(std::ceil(count * style().lineHeightPx())) + 2 * kWrapPaddingY;
    return std::max(_look.height, needed);
}

void VMenuRow::paintSwatch(QPainter &painter, double x, double centreY, const QColor &colour) {
    VPaint::box(painter, QRectF(x, centreY - kSwatch / 2.0, kSwatch, kSwatch), 2, colour, VThemeX::v().lineStrong, 1);
}

void VMenuRow::paintCard(QPainter &painter, const QRectF &rect, double radius, const QColor &border) {
    VPaint::box(painter, rect, radius, VThemeX::v().surface, border, 1);
}

void VMenuRow::onStateChanged(State) {
    _hover.follow(state().hovered || (_look.focusHighlights && hasFocus()), 100);
    update();
}

void VMenuRow::focusInEvent(QFocusEvent *event) {
    VAbstractButton::focusInEvent(event);
    if (_look.focusHighlights) {
        _hover.follow(true, 100);
    }
}

void VMenuRow::focusOutEvent(QFocusEvent *event) {
    VAbstractButton::focusOutEvent(event);
    if (_look.focusHighlights) {
        // A row that loses the focus while the pointer is over it stays lit.
        _hover.follow(state().hovered, 100);
    }
}

void VMenuRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    if (_look.hoverRadius > 0) {
        VPaint::box(painter, QRectF(rect()), _look.hoverRadius, VPaint::withOpacity(p.sunken, _hover.value()));
    } else {
        // The steady fill of a selected row is a floor under the animation: at a hover of 0.3 the
        // fill stays 0.6, at 0.8 it is 0.8.
        const double fill = std::max(_item.selected && !_look.checkable ? 0.6 : 0.0, _hover.value());
        if (fill > 0) {
            painter.fillRect(rect(), VPaint::withOpacity(p.sunken, fill));
        }
    }
    double x = _look.paddingX;
    if (_item.swatch.has_value()) {
        paintSwatch(painter, x, height() / 2.0, *_item.swatch);
    } else if (!_item.icon.isNull()) {
        _item.icon.paint(painter, QRectF(x, 0, kIconSize, height()), kIconSize, _item.danger ? p.danger : p.textSecondary);
    }
    x = textLeft();
    // In a checkable row 240 px wide with a padding of 14, the label ends at 240 - 14 - 28 = 198
    // and the mark starts at 240 - 14 - 16 = 210. Unselected rows keep that room too.
    const double right = width() - _look.paddingX - (_look.checkable ? kCheckRoom : 0);
    if (_look.wrapLines > 0) {
        const QStringList shown = lines(width());
        const double lineHeight = style().lineHeightPx();
        // The block of lines is centred as a whole: two lines of 20 px in a row of 52 start at 6.
        double y = (height() - lineHeight * static_cast<double>(shown.size())) / 2;
        for (const QString &line : shown) {
            VPaint::text(painter, QRectF(x, y, right - x, lineHeight), style(), p.text, line);
            y += lineHeight;
        }
    } else if (_look.checkable) {
        VPaint::text(painter, QRectF(x, 0, right - x, height()),
                     _item.selected ? VText::weight(VText::body, 500) : VText::body,
                     _item.selected ? p.text : p.textSecondary, _item.label);
    } else {
        VPaint::text(painter, QRectF(x, 0, right - x, height()), VText::body, _item.danger ? p.danger : p.text,
                     _item.label);
    }
    if (_look.checkable && _item.selected) {
        VIcons::check().paint(painter, QRectF(width() - _look.paddingX - 16, 0, 16, height()), 16, p.accentInk);
    }
}

} // namespace tesmaro
