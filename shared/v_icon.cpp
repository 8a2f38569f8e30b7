/*
 * Wraps an icon's elements in a complete SVG document and renders it into a centred square. The
 * colour's RGB part selects a cached, already parsed renderer, while its alpha is applied to the
 * painter. Repeated paints of the same elements and colour thus skip the parsing.
 */
#include "shared/v_icon.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

namespace tesmaro {
namespace {

QSvgRenderer *rendererFor(const QString &elements, const QColor &color) {
    // The cache owns the renderers and each counts as 1, so 256 are kept. A later insert may
    // delete one: use the returned pointer at once and don't store it.
    static QCache<QString, QSvgRenderer> cache(256);
    // HexRgb leaves the alpha out, so translucent and opaque uses of a colour share an entry.
    const QString name = color.name(QColor::HexRgb);
    const QString key = name + QLatin1Char('|') + elements;
    if (QSvgRenderer *found = cache.object(key)) {
        return found;
    }
    QString svg =
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
                       "stroke=\"%1\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">%2</svg>")
            .arg(name, elements);
    svg.replace(QStringLiteral("currentColor"), name);
    auto *renderer = new QSvgRenderer(svg.toUtf8());
    cache.insert(key, renderer);
    return renderer;
}

} // namespace

void VIcon::paint(QPainter &painter, const QRectF &box, double size, const QColor &color) const {
    if (isNull() || color.alpha() == 0) {
        return;
    }
    const QRectF square(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    painter.save();
    if (color.alpha() < 255) {
        painter.setOpacity(painter.opacity() * color.alphaF());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    rendererFor(_elements, color)->render(&painter, square);
    painter.restore();
}

} // namespace tesmaro
