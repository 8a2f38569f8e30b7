#pragma once

#include "shared/pdf/pdf_block.h"

#include <QByteArray>
#include <QImage>

namespace tesmaro {

// A picture scaled to fit a box of a fixed size, its proportions kept (larger or smaller as
// needed), placed in the box by the alignment and drawn at the given opacity.
class PdfImage final : public PdfBlock {
public:
    PdfImage(QImage image, QSizeF box, Qt::Alignment align = Qt::AlignCenter, double opacity = 1);

    [[nodiscard]] static PdfBlockPtr make(QImage image, QSizeF box, Qt::Alignment align = Qt::AlignCenter,
                                          double opacity = 1);
    // The picture in PNG or JPEG bytes, turned upright as its EXIF orientation says; a null
    // image when the bytes are no picture.
    [[nodiscard]] static QImage decode(const QByteArray &bytes);
    // Where a picture of that size lands inside the box.
    [[nodiscard]] static QRectF fitted(QSizeF picture, const QRectF &box, Qt::Alignment align);

    [[nodiscard]] QSizeF measure(double width) const override;
    void paint(QPainter &painter, const QRectF &box) const override;

private:
    QImage _image;
    QSizeF _box;
    Qt::Alignment _align;
    double _opacity;
};

} // namespace tesmaro
