/*
 * A button that lays out two labels by hand and paints its own frame and radio mark. Its height
 * depends on its width because both texts may wrap, so heightForWidth() and place() must use the
 * same text width and gaps.
 */
#include "features/team/role_tile.h"

#include "core/v_text.h"
#include "core/v_theme_x.h"
#include "shared/v_label.h"
#include "shared/v_paint.h"

#include <QPainter>

#include <algorithm>

namespace tesmaro {

RoleTile::RoleTile(QString key, QString label, QString hint, bool selected, std::function<void()> onTap, QWidget *parent)
    : VAbstractButton(parent), _key(std::move(key)), _selected(selected),
      _label(new VLabel(std::move(label), VText::label, &VColors::text, this)),
      _hint(new VLabel(std::move(hint), VText::bodyS, &VColors::textSecondary, this)) {
    setObjectName(QStringLiteral("roleTile-") + _key);
    // The labels let the mouse through, so a press on the text reaches the tile itself.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    _hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    setOnClick(std::move(onTap));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells layouts to ask heightForWidth() instead of settling for the preferred height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RoleTile::setSelected(bool selected) {
    if (selected == _selected) return;
    _selected = selected;
    update();
}

int RoleTile::heightForWidth(int width) const {
    // The text starts at 12 + 16 + 10 = 38, so a tile 360 wide leaves 360 - 38 - 12 = 310 for it.
    // The floor of 1 covers widths of 50 and less.
    const int text = std::max(1, width - textLeft() - kPadding);
    return 2 * kPadding + _label->heightForWidth(text) + 2 + _hint->heightForWidth(text);
}

QSize RoleTile::sizeHint() const {
    // 360 stands in while the tile has no width yet.
    const int wide = width() > 0 ? width() : 360;
    return {wide, heightForWidth(wide)};
}

QSize RoleTile::minimumSizeHint() const {
    // The height follows the width (heightForWidth); one line of each is the least.
    return {textLeft() + kPadding + 80,
            static_cast<int>(2 * kPadding + 2 + VText::label.lineHeightPx() + VText::bodyS.lineHeightPx())};
}

void RoleTile::resizeEvent(QResizeEvent *event) {
    // The labels are in no layout, so they get their places only here, on a resize.
    place();
    VAbstractButton::resizeEvent(event);
}

void RoleTile::place() {
    const int text = std::max(1, width() - textLeft() - kPadding);
    const int labelHeight = _label->heightForWidth(text);
    _label->setGeometry(textLeft(), kPadding, text, labelHeight);
    // The hint ends kPadding above the bottom edge when the tile has the height heightForWidth()
    // gave.
    _hint->setGeometry(textLeft(), kPadding + labelHeight + 2, text, _hint->heightForWidth(text));
}

void RoleTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const VColors p = VThemeX::v();
    QColor fill = _selected ? p.accentSoft : p.surface;
    if (!_selected && state().hovered) fill = VPaint::mix(fill, p.sunken, 0.6);
    VPaint::box(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, fill, _selected ? p.accent : p.line, 1);
    // Centres the mark on the label's first line, not on the tile, so it stays beside the name
    // when the hint wraps.
    const QRectF radio(kPadding, kPadding + (VText::label.lineHeightPx() - kRadio) / 2, kRadio, kRadio);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(_selected ? p.accent : p.textMuted, 1.5));
    // Insetting by half the 1.5 pen keeps the ring inside its 16-pixel square; the dot below is 16
    // - 2 * 4 = 8 across.
    painter.drawEllipse(radio.adjusted(0.75, 0.75, -0.75, -0.75));
    if (_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accent);
        painter.drawEllipse(radio.adjusted(4, 4, -4, -4));
    }
    if (focusVisible()) VPaint::box(painter, QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, Qt::transparent, p.accent, 1.5);
}

} // namespace tesmaro
