#pragma once

#include "shared/pdf/pdf_block.h"

#include <QColor>
#include <QMarginsF>

namespace tesmaro {

// How a box looks and how big it is. Unset sizes come from the child and the padding.
struct PdfBoxStyle {
    QMarginsF padding{};
    std::optional<double> width{};
    std::optional<double> height{};
    bool expand = false;  // takes the full width offered
    QColor fill{};        // none when invalid
    QColor borderColor{}; // none when invalid
    double borderWidth = 0;
    Qt::Edges borders = Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge;
    double radius = 0;    // rounds the fill, and the border when it runs round all four edges
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;  // of the child inside the padding
};

// A child inside padding, on a fill, within borders; or an empty box of a given size.
class PdfBox final : public PdfBlock {
public:
    PdfBox(PdfBlockPtr child, PdfBoxStyle style);

    [[nodiscard]] static PdfBlockPtr make(PdfBlockPtr child, PdfBoxStyle style);

    [[nodiscard]] QSizeF measure(double width) const override;
    void paint(QPainter &painter, const QRectF &box) const override;

private:
    PdfBlockPtr _child;
    PdfBoxStyle _style;
};

} // namespace tesmaro
