/*
 * Paints a strip of tick marks. The constructor fixes the short side according to the orientation,
 * and each paint computes the ticks anew from the current long side, so a resize leaves no stored
 * list to update.
 */
#include "shared/ruler.h"

#include "core/v_theme_x.h"

#include <QPainter>

namespace tesmaro {

Ruler::Ruler(bool vertical, QWidget *parent) : QWidget(parent), _vertical(vertical) {
    if (vertical) {
        setFixedWidth(kThickness);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(kThickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Mouse events go on to whatever the ruler covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::vector<Ruler::Tick> Ruler::ticks(int length) {
    std::vector<Tick> out;
    // A length of 20 gives ticks at 0, 8 and 16, the one at 0 being long. Long ticks appear only
    // because kLongEvery is a multiple of kStep. A length of 0 or less gives none.
    for (int at = 0; at < length; at += kStep) {
        out.push_back({at, at % kLongEvery == 0 ? kLongTick : kShortTick});
    }
    return out;
}

QSize Ruler::sizeHint() const {
    return _vertical ? QSize(kThickness, 80) : QSize(80, kThickness);
}

void Ruler::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor color = VThemeX::v().lineStrong;
    for (const Tick &tick : ticks(_vertical ? height() : width())) {
        if (_vertical) {
            painter.fillRect(QRect(width() - tick.length, tick.at, tick.length, 1), color);
        } else {
            painter.fillRect(QRect(tick.at, height() - tick.length, 1, tick.length), color);
        }
    }
}

} // namespace tesmaro
