/*
 * Fixes the widget at one pixel across its direction and fills it with a colour resolved anew at
 * each paint.
 */
#include "shared/hairline.h"

#include "core/v_theme_x.h"

#include <QPainter>

namespace tesmaro {

Hairline::Hairline(Qt::Orientation orientation, QWidget *parent, VColorRef color) : QWidget(parent), _color(color) {
    // Lets clicks reach whatever lies under the line.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
    } else {
        setFixedWidth(1);
    }
}

void Hairline::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), _color.resolve());
}

} // namespace tesmaro
