/*
 * Draws the brand mark as a fixed square, choosing the light or dark SVG at each paint, so a
 * repaint is enough after a change of theme.
 */
#include "features/shell/brand_mark.h"

#include "core/v_theme_x.h"

#include <QPainter>
#include <QSvgRenderer>

namespace tesmaro {
namespace {

// Both pictures are loaded on the first call and then shared by all marks.
QSvgRenderer &renderer(bool dark) {
    static QSvgRenderer light(BrandMark::resourceFor(false));
    static QSvgRenderer night(BrandMark::resourceFor(true));
    return dark ? night : light;
}

} // namespace

BrandMark::BrandMark(QWidget *parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
    // Clicks go through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString BrandMark::resourceFor(bool dark) {
    return dark ? QStringLiteral(":/assets/brand/mark-dark.svg") : QStringLiteral(":/assets/brand/mark.svg");
}

void BrandMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer(VThemeX::v().dark).render(&painter, QRectF(0, 0, kSize, kSize));
}

} // namespace tesmaro
