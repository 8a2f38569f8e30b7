#pragma once

#include "shared/pdf/pdf_block.h"
#include "shared/pdf/pdf_text_style.h"

#include <QString>

#include <vector>

namespace tesmaro {

// A run of text in one style.
struct PdfSpan {
    QString text{};
    PdfTextStyle style{};
};

// A paragraph of one or more spans, wrapped at word boundaries (inside a word when a word alone
// is wider than the line). "\n", "\r\n" and "\r" start a new line. Each line is aligned left,
// centred or right inside the box it is painted into. An empty paragraph takes no room.
class PdfText final : public PdfBlock {
public:
    explicit PdfText(std::vector<PdfSpan> spans, Qt::Alignment align = Qt::AlignLeft);

    [[nodiscard]] static PdfBlockPtr make(QString text, PdfTextStyle style, Qt::Alignment align = Qt::AlignLeft);
    [[nodiscard]] static PdfBlockPtr rich(std::vector<PdfSpan> spans, Qt::Alignment align = Qt::AlignLeft);

    [[nodiscard]] QSizeF measure(double width) const override;
    void paint(QPainter &painter, const QRectF &box) const override;
    // Cuts between lines.
    [[nodiscard]] std::optional<PdfSplit> split(double width, double height) const override;

    [[nodiscard]] const std::vector<PdfSpan> &spans() const { return _spans; }
    [[nodiscard]] QString plainText() const;

private:
    std::vector<PdfSpan> _spans;
    Qt::Alignment _align;
};

} // namespace tesmaro
