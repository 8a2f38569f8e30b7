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

// How a paragraph breaks its lines.
enum class PdfWrap {
    // At word boundaries, inside a word when a word alone is wider than the line.
    Words,
    // Never: each line of the text stays one line, and a line wider than the box reaches out of
    // it on the side its alignment leaves open (a right-aligned label grows to the left). For
    // figures and labels in narrow fixed cells, which must not be broken inside a number.
    None,
};

// A paragraph of one or more spans. "\n", "\r\n" and "\r" start a new line. Each line is aligned
// left, centred or right inside the box it is painted into. An empty paragraph takes no room.
// With a line limit, the text is cut after that many lines and its last line ends in "…".
class PdfText final : public PdfBlock {
public:
    explicit PdfText(std::vector<PdfSpan> spans, Qt::Alignment align = Qt::AlignLeft, PdfWrap wrap = PdfWrap::Words,
                     int maxLines = 0);

    [[nodiscard]] static PdfBlockPtr make(QString text, PdfTextStyle style, Qt::Alignment align = Qt::AlignLeft);
    [[nodiscard]] static PdfBlockPtr rich(std::vector<PdfSpan> spans, Qt::Alignment align = Qt::AlignLeft);
    // One line that is never broken (PdfWrap::None).
    [[nodiscard]] static PdfBlockPtr line(QString text, PdfTextStyle style, Qt::Alignment align = Qt::AlignLeft);
    // Wrapped at words, at most maxLines lines (at least one), the last one cut with "…".
    [[nodiscard]] static PdfBlockPtr limited(QString text, PdfTextStyle style, int maxLines,
                                             Qt::Alignment align = Qt::AlignLeft);

    [[nodiscard]] QSizeF measure(double width) const override;
    void paint(QPainter &painter, const QRectF &box) const override;
    // Cuts between lines; a paragraph with a line limit is never cut.
    [[nodiscard]] std::optional<PdfSplit> split(double width, double height) const override;

    [[nodiscard]] const std::vector<PdfSpan> &spans() const { return _spans; }
    [[nodiscard]] QString plainText() const;

private:
    // The spans as shown at that width: the whole text, or the text cut to the line limit.
    [[nodiscard]] std::vector<PdfSpan> shown(double width) const;

    std::vector<PdfSpan> _spans;
    Qt::Alignment _align;
    PdfWrap _wrap;
    int _maxLines;
};

} // namespace tesmaro
