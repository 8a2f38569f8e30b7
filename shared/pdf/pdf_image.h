#pragma once

#include "shared/pdf/pdf_block.h"

#include <QByteArray>
#include <QImage>

namespace tesmaro {

// How a picture fills its box.
enum class PdfImageFit {
    // Scaled until it touches the box's edges, proportions kept, placed by the alignment.
    Contain,
    // Stretched over the whole box, proportions dropped.
    Stretch,
};

// A picture in a box of a fixed size, drawn at the given opacity. The same QImage drawn several
// times is embedded in the file once.
class PdfImage final : public PdfBlock {
public:
    PdfImage(QImage image, QSizeF box, Qt::Alignment align = Qt::AlignCenter, double opacity = 1,
             PdfImageFit fit = PdfImageFit::Contain);

    // Fitted into the box, proportions kept (larger or smaller as needed).
    [[nodiscard]] static PdfBlockPtr make(QImage image, QSizeF box, Qt::Alignment align = Qt::AlignCenter,
                                          double opacity = 1);
    // Stretched to fill the box exactly.
    [[nodiscard]] static PdfBlockPtr stretched(QImage image, QSizeF box);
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
    PdfImageFit _fit;
};

} // namespace tesmaro
