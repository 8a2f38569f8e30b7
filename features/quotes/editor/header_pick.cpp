/*
 * Sizes and paints a tappable text with an optional icon after it. The size hint and the painting
 * measure the text in the same style and reserve the same icon space, so a change to one must be
 * made in the other.
 */
#include "features/quotes/editor/header_pick.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace tesmaro {
namespace {

constexpr double kHeaderPickVeil = 0.08;
constexpr double kHeaderPickRadius = 4;

} // namespace

HeaderPick::HeaderPick(QString text, VColorRef color, VIcon trailing, std::function<void()> onTap, QWidget *parent)
    : VAbstractButton(parent), _text(std::move(text)), _color(color), _trailing(std::move(trailing)) {
    setOnClick(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A text 60.3 px wide with an icon needs 60.3 + 4 + 14 = 78.3, rounded up to 79, plus 2 spare: 81
// px.
QSize HeaderPick::sizeHint() const {
    const double textWidth = VPaint::textWidth(VText::weight(VText::body, 500), _text);
    const double width = textWidth + (!_trailing.isNull() ? kChevronGap + kChevronSize : 0);
    return {static_cast<int>(std::ceil(width)) + 2, kHeight};
}

void HeaderPick::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = _color.resolve();
    if (state().enabled && state().hovered) {
        VPaint::box(painter, QRectF(rect()).adjusted(-2, 0, 2, 0), kHeaderPickRadius,
                    VPaint::withOpacity(color, kHeaderPickVeil));
    }
    const VTextStyle style = VText::weight(VText::body, 500);
    const double textWidth = VPaint::textWidth(style, _text);
    VPaint::text(painter, QRectF(0, 0, width() - (!_trailing.isNull() ? kChevronGap + kChevronSize : 0), height()), style, color,
                 _text);
    if (!_trailing.isNull()) {
        // The icon follows the text but is held inside the right edge: at 81 px wide and 60.3 px
        // of text, min(64.3, 67) gives 64.3.
        const double left = std::min(textWidth + kChevronGap, double(width() - kChevronSize));
        const QRectF box(left, (height() - kChevronSize) / 2.0, kChevronSize, kChevronSize);
        _trailing.paint(painter, box, kChevronSize, VThemeX::v().textMuted);
    }
}

} // namespace tesmaro
