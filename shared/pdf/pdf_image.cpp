/*
 * Decodes picture bytes and draws the picture into a box whose size was fixed at construction.
 * measure() reports that box whatever width is offered, and paint() either covers it or asks
 * fitted() for the part to cover.
 */
#include "shared/pdf/pdf_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace tesmaro {

PdfImage::PdfImage(QImage image, QSizeF box, Qt::Alignment align, double opacity, PdfImageFit fit)
    : _image(std::move(image)), _box(box), _align(align), _opacity(opacity), _fit(fit) {}

PdfBlockPtr PdfImage::make(QImage image, QSizeF box, Qt::Alignment align, double opacity) {
    return std::make_shared<const PdfImage>(std::move(image), box, align, opacity);
}

PdfBlockPtr PdfImage::stretched(QImage image, QSizeF box) {
    return std::make_shared<const PdfImage>(std::move(image), box, Qt::AlignCenter, 1, PdfImageFit::Stretch);
}

QImage PdfImage::decode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

QRectF PdfImage::fitted(QSizeF picture, const QRectF &box, Qt::Alignment align) {
    // A side of zero would make the scale below divide by zero.
    if (picture.isEmpty()) {
        return {box.topLeft(), QSizeF()};
    }
    // The tighter side decides: a 200 by 100 picture in a 50 by 50 box gets min(0.25, 0.5),
    // becomes 50 by 25 and, centred, starts 12.5 below the top.
    const double scale = std::min(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size = picture * scale;
    double x = box.left();
    double y = box.top();
    if (align & Qt::AlignRight) {
        x = box.right() - size.width();
    } else if (align & Qt::AlignHCenter) {
        x = box.left() + (box.width() - size.width()) / 2;
    }
    if (align & Qt::AlignBottom) {
        y = box.bottom() - size.height();
    } else if (align & Qt::AlignVCenter) {
        y = box.top() + (box.height() - size.height()) / 2;
    }
    return {QPointF(x, y), size};
}

QSizeF PdfImage::measure(double) const { return _box; }

void PdfImage::paint(QPainter &painter, const QRectF &box) const {
    if (_image.isNull()) {
        return;
    }
    painter.save();
    // Multiplied, so an opacity already set on the painter still counts: 0.5 within 0.5 draws at
    // 0.25.
    painter.setOpacity(painter.opacity() * _opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the corner of the given box is used; a larger one does not enlarge the picture.
    const QRectF area(box.topLeft(), _box);
    painter.drawImage(_fit == PdfImageFit::Stretch ? area : fitted(QSizeF(_image.size()), area, _align), _image);
    painter.restore();
}

} // namespace tesmaro
