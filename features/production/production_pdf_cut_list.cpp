/*
 * Builds the cutting list as a PDF: each article of the plan becomes a heading strip, one scaled
 * drawing per bar with its piece texts, and a list of the pieces left over, which a flow spreads
 * over landscape pages under a repeated header. Centring, shrinking and wrapping all rest on text
 * widths from one TextMeter, shared by the blocks of a document. Blocks and callbacks hold that
 * meter by shared pointer and keep their own copies of what they draw, because they are laid out
 * and painted after the function that made them has returned.
 */
#include "features/production/production_pdf.h"

#include "features/production/cut_labels.h"
#include "features/production/production_pdf_look.h"
#include "features/production/text_meter.h"
#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_canvas.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_document.h"
#include "shared/pdf/pdf_flow.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_row.h"
#include "shared/pdf/pdf_text.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace tesmaro {
namespace {

using namespace production_pdf;
using Meter = std::shared_ptr<TextMeter>;

constexpr double kDrawingHeight = 34;
constexpr double kCellPad = 1.5;
constexpr double kLabelSpacing = 10;

// Halves round away from zero, so 1234.5 gives "1235". Angles go through here too.
QString roundedMm(double value) { return QString::number(static_cast<long long>(std::llround(value))); }

// "1235: P1/2 · name", as the workshop reads a piece off the list, in the list's language.
QString pieceText(const CutRequest &cut, const S &s) {
    return roundedMm(cut.length) + QStringLiteral(": ") + CutLabels::shown(cut.label, s);
}

// Texts side by side, wrapping to the next line, a fixed space apart; a text wider than a whole
// line is shrunk to fit it. Laid out by the meter's widths once per width offered: a cutting
// list holds thousands of them.
class PieceTexts final : public PdfBlock {
public:
    // Natural widths do not depend on the width offered, so they are measured once here; only the
    // line breaks are worked out again for another width.
    PieceTexts(std::vector<QString> texts, PdfTextStyle style, Meter meter)
        : _texts(std::move(texts)), _style(style), _meter(std::move(meter)) {
        _widths.reserve(_texts.size());
        for (const QString &text : _texts) _widths.push_back(_meter->width(text, _style));
        _lineHeight = _meter->lineHeight(_style);
    }

    [[nodiscard]] QSizeF measure(double width) const override {
        const Layout &laid = layout(width);
        return {laid.width, laid.height};
    }

    void paint(QPainter &painter, const QRectF &box) const override {
        const Layout &laid = layout(box.width());
        const double ascent = _meter->ascent(_style);
        for (std::size_t i = 0; i < _texts.size(); ++i) {
            // The layout holds one entry per text in the same order, so one index serves both
            // lists.
            const Placed &at = laid.placed[i];
            // Drawing starts from the baseline, so the ascent, shrunk like the text, is added to
            // the line's top.
            _meter->draw(painter, box.topLeft() + QPointF(at.x, at.y + ascent * at.factor), _texts[i], _style, at.factor);
        }
    }

private:
    // The top left corner of a text within the block, and the scale it is drawn at.
    struct Placed {
        double x = 0;
        double y = 0;
        double factor = 1;
    };
    struct Layout {
        // The width this layout was made for; -1 means none yet, so the first real width is
        // computed.
        double forWidth = -1;
        double width = 0;
        double height = 0;
        std::vector<Placed> placed;
    };

    // The reference points into the cache and holds only until a call with another width. As the
    // const methods write to that cache, one block must not be measured or painted on two threads
    // at once.
    const Layout &layout(double width) const {
        if (_laid.forWidth == width) return _laid;
        Layout laid{width, 0, 0, {}};
        double x = 0;
        double y = 0;
        for (const double natural : _widths) {
            // A text of 250 in a width of 200 gets the factor 0.8 and fills the line. The test for
            // natural > 0 keeps the division from ever being by zero.
            const double factor = natural > width && natural > 0 ? width / natural : 1;
            const double w = natural * factor;
            // Only a text that is not first on its line may wrap, so no line stays empty. In a
            // width of 200, texts of 90, 80 and 50 start at 0 and 100; the third would end at 240,
            // so it opens the second line.
            if (x > 0 && x + w > width) {
                x = 0;
                y += _lineHeight;
            }
            laid.placed.push_back({x, y, factor});
            // Taken before the spacing is added, so the gap after a line's last text does not
            // count as width.
            laid.width = std::max(laid.width, x + w);
            x += w + kLabelSpacing;
        }
        // y is the top of the last line, hence one more line height; without texts the block takes
        // no height.
        laid.height = _texts.empty() ? 0 : y + _lineHeight;
        _laid = std::move(laid);
        return _laid;
    }

    std::vector<QString> _texts;
    std::vector<double> _widths;
    PdfTextStyle _style;
    Meter _meter;
    double _lineHeight = 0;
    mutable Layout _laid;
};

struct CellText {
    QString text;
    PdfTextStyle style;
};

// The main text centred in the cell, shrunk to the cell's width less its padding, over the text
// below when that fits whole; whatever cannot fit is clipped, never drawn over the next cell.
void paintCellTexts(QPainter &painter, TextMeter &meter, const QRectF &cell, const CellText &main,
                    const std::optional<CellText> &below) {
    // With 1.5 points of padding on both sides, a cell of 3 points or less gets no text at all.
    const double room = cell.width() - 2 * kCellPad;
    if (room <= 0) return;
    const double naturalWidth = meter.width(main.text, main.style);
    // One factor scales width, ascent and descent together, so the vertical centring below uses
    // the size really drawn.
    const double factor = naturalWidth > room ? room / naturalWidth : 1;
    const double mainAscent = meter.ascent(main.style) * factor;
    const double mainHeight = mainAscent + meter.descent(main.style) * factor;
    // The second line only where it fits whole, beneath the first.
    bool withBelow = false;
    double belowWidth = 0;
    double belowHeight = 0;
    if (below) {
        belowWidth = meter.width(below->text, below->style);
        belowHeight = meter.ascent(below->style) + meter.descent(below->style);
        // The lower text is never shrunk: it appears at full size or not at all. In a drawing 34
        // points high, both texts together may take 31.
        withBelow = belowWidth <= room && mainHeight + belowHeight <= cell.height() - 2 * kCellPad;
    }
    const double total = mainHeight + (withBelow ? belowHeight : 0);
    // Centres the texts as one group; without the lower text the main one is centred alone.
    const double top = cell.top() + (cell.height() - total) / 2;
    painter.save();
    // Intersecting keeps a clip that is already set on the painter instead of replacing it.
    painter.setClipRect(cell, Qt::IntersectClip);
    meter.draw(painter, QPointF(cell.left() + (cell.width() - naturalWidth * factor) / 2, top + mainAscent), main.text,
               main.style, factor);
    if (withBelow) {
        meter.draw(painter,
                   QPointF(cell.left() + (cell.width() - belowWidth) / 2,
                           top + mainHeight + meter.ascent(below->style)),
                   below->text, below->style);
    }
    painter.restore();
}

// Whole degrees, for example "45°/90°".
QString anglesText(const CutRequest &cut) {
    return roundedMm(cut.angle1) + QStringLiteral("°/") + roundedMm(cut.angle2) + QStringLiteral("°");
}

// The bar to scale: a cell per cut, then the remainder, filled as an offcut from 500 mm.
void paintBar(QPainter &painter, QSizeF size, const CutBar &bar, TextMeter &meter) {
    const double w = size.width();
    // Keeps the division below defined for a bar without a length.
    const double stock = bar.stock.length > 0 ? bar.stock.length : 1;
    std::vector<QRectF> cells;
    double x = 0;
    for (const CutRequest &cut : bar.cuts) {
        // Width in proportion to length: on a 6000 mm bar drawn 600 points wide, a cut of 1500 mm
        // takes 150 points.
        const double cw = w * cut.length / stock;
        cells.emplace_back(x, 0, cw, kDrawingHeight);
        x += cw;
    }
    const double remaining = bar.remaining();
    // The rest is whatever width the cells leave, never negative if they reach past the bar's end.
    // The figure printed in it comes from bar.remaining() instead.
    const QRectF rest(x, 0, std::max(0.0, w - x), kDrawingHeight);
    painter.save();
    painter.setPen(Qt::NoPen);
    // The threshold is read from a default-constructed CutSettings, so changing that default
    // changes the colouring here.
    painter.fillRect(rest, remaining >= CutSettings{}.minOffcut ? kOffcutFill : kLight);
    for (const QRectF &cell : cells) {
        // Each separator straddles its cell's right edge by 0.3 points. It comes after the fill of
        // the rest, which would otherwise cover half of the last one.
        painter.fillRect(QRectF(cell.right() - 0.3, 0, 0.6, kDrawingHeight), kDark);
    }
    painter.restore();
    // Texts follow in a second pass, so that no fill or separator is painted over them.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const CutRequest &cut = bar.cuts[i];
        paintCellTexts(painter, meter, cells[i], {roundedMm(cut.length), mono(11)},
                       CellText{anglesText(cut), mono(6, kGrey)});
    }
    paintCellTexts(painter, meter, rest, {roundedMm(remaining), mono(7, kGrey)}, std::nullopt);
    painter.save();
    QPen outline(kDark, 1);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the 1 point stroke stays within the drawing; it comes last
    // to lie over the fills and separators.
    painter.drawRect(QRectF(0.5, 0.5, w - 1, kDrawingHeight - 1));
    painter.restore();
}

// The piece texts are composed right away in the language of s, so the block keeps no reference to
// s. The canvas callback copies the bar and shares the meter, as it needs both when painting.
PdfBlockPtr barBlock(int number, const CutBar &bar, const S &s, double width, const Meter &meter) {
    std::vector<QString> texts;
    texts.reserve(bar.cuts.size());
    for (const CutRequest &cut : bar.cuts) texts.push_back(pieceText(cut, s));
    return PdfColumn::make({
        PdfText::line(s.bar() + QStringLiteral(" %1 · ").arg(number) + roundedMm(bar.stock.length) + QStringLiteral(" mm"),
                      mono(8, kGrey)),
        PdfGap::vertical(2),
        PdfCanvas::make(QSizeF(width, kDrawingHeight),
                        [bar, meter](QPainter &painter, QSizeF size) { paintBar(painter, size, bar, *meter); }),
        PdfGap::vertical(2),
        std::make_shared<const PieceTexts>(std::move(texts), style(6.5, kGrey), meter),
        PdfGap::vertical(8),
    });
}

QString yieldWord(const S &s) {
    return s.t(QStringLiteral("Shfrytëzimi"), QStringLiteral("Yield"), QStringLiteral("Iskorišćenost"));
}

QString notPlacedWord(const S &s) { return ProductionPdf::notPlacedText(s); }

// The article's strip: name, code and, at the right end, bars, bar length and yield.
PdfBlockPtr headingBlock(const ArticlePlan &article, const S &s, double width, TextMeter &meter) {
    const QString name = QString::fromStdString(article.article.name);
    const QString code = QString::fromStdString(article.article.code);
    // Reads like "3 × 6000 mm · Yield 93.4%"; yieldRate() is a fraction, so 0.934 is multiplied by
    // 100 first.
    const QString summary = QStringLiteral("%1 × %2 mm · ").arg(article.plan.bars().size()).arg(article.barLength()) +
                            yieldWord(s) + QLatin1Char(' ') +
                            QString::number(article.plan.yieldRate() * 100, 'f', 1) + QLatin1Char('%');
    const PdfTextStyle nameStyle = style(12);
    const PdfTextStyle codeStyle = mono(9, kGrey);
    const PdfTextStyle summaryStyle = mono(9);
    constexpr double kPad = 8;
    constexpr double kEdge = 3;
    // What the strip leaves for its row: padding on both sides and the accent edge take 19 points
    // off the width.
    const double inner = width - 2 * kPad - kEdge;
    const double codeWidth = meter.width(code, codeStyle);
    const double summaryWidth = meter.width(summary, summaryStyle);
    // A long name gives way (cut with "…") to the code and the summary.
    const double nameWidth =
        std::clamp(meter.width(name, nameStyle) + 0.5, 0.0, std::max(0.0, inner - codeWidth - summaryWidth - 20));
    // The two fixed gaps of 10 are the 20 taken off the name's room: with 700 inside, a code of 60
    // and a summary of 200, the name gets at most 420. The half point added to its measured width
    // keeps rounding from cutting a name that fits. The flexible cell takes up the slack and
    // pushes the summary to the right end.
    const PdfBlockPtr row = PdfRow::make(
        {
            PdfRow::fixed(nameWidth, PdfText::limited(name, nameStyle, 1)),
            PdfRow::fixed(10, nullptr),
            PdfText::line(code, codeStyle),
            PdfRow::flex(nullptr),
            PdfRow::fixed(10, nullptr),
            PdfText::line(summary, summaryStyle),
        },
        PdfCross::Center);
    // The left padding includes the border's width, so the text keeps its full distance from the
    // accent edge.
    const PdfBlockPtr strip = PdfBox::make(row, PdfBoxStyle{.padding = QMarginsF(kPad + kEdge, kPad, kPad, kPad),
                                                            .expand = true,
                                                            .fill = kLight,
                                                            .borderColor = kAccent,
                                                            .borderWidth = kEdge,
                                                            .borders = Qt::LeftEdge});
    return PdfColumn::make({PdfGap::vertical(10), strip, PdfGap::vertical(6)});
}

// Pieces longer than a bar's usable length: listed so that they are made some other way, never
// lost from the workshop's papers.
PdfBlockPtr notPlacedBlock(const std::vector<CutRequest> &pieces, const S &s, const Meter &meter) {
    std::vector<QString> texts;
    texts.reserve(pieces.size());
    for (const CutRequest &cut : pieces) texts.push_back(pieceText(cut, s));
    return PdfColumn::make({
        PdfText::line(notPlacedWord(s), mono(8, kAccent)),
        PdfGap::vertical(2),
        std::make_shared<const PieceTexts>(std::move(texts), style(7), meter),
        PdfGap::vertical(8),
    });
}

// Made anew for each page, since its text and widths depend on the page number and the page count.
PdfBlockPtr pageHeader(const QString &title, const QString &customer, const QString &company, PdfPageNo page,
                       double width, TextMeter &meter) {
    const PdfTextStyle companyStyle = mono(8, kGrey);
    const QString pageText = QStringLiteral(" · %1/%2").arg(page.number).arg(page.count);
    const double pageWidth = meter.width(pageText, companyStyle) + 0.5;
    // The page number always shows; a long company name is cut before it.
    const double rightWidth = std::min(meter.width(company, companyStyle) + 0.5 + pageWidth, width * 0.35);
    // This part is limited to 35 % of the width, 273 of 780 points. The page number has a fixed
    // width inside it, so the limit falls on the company name alone.
    const PdfBlockPtr right = PdfRow::make({PdfRow::flex(PdfText::limited(company, companyStyle, 1, Qt::AlignRight)),
                                            PdfRow::fixed(pageWidth, PdfText::line(pageText, companyStyle))});
    // The customer's cell is the flexible one and takes what the title, the gap and the right part
    // leave.
    const PdfBlockPtr row = PdfRow::make(
        {
            PdfText::limited(title, mono(12), 1),
            PdfRow::fixed(12, nullptr),
            PdfRow::flex(PdfText::limited(customer, style(10, kGrey), 1)),
            PdfRow::fixed(rightWidth, right),
        },
        PdfCross::Center);
    return PdfColumn::make({row, PdfGap::vertical(10)});
}

} // namespace

QString ProductionPdf::notPlacedText(const S &s) {
    return s.t(QStringLiteral("Nuk u vendos"), QStringLiteral("Not placed"), QStringLiteral("Nije raspoređeno"),
               QStringLiteral("Nicht eingeplant"));
}

// Builds one bar outside a document, so it brings its own meter, which the block then keeps alive.
PdfBlockPtr ProductionPdf::_bar(int number, const CutBar &bar, const S &s, double width) {
    return barBlock(number, bar, s, width, std::make_shared<TextMeter>());
}

QByteArray ProductionPdf::cutListDocument(const QString &companyName, const OrderRow &order, const ProductionPlan &plan,
                                          const S &s) {
    const QString number = QString::fromStdString(order.number);
    const PdfPageFormat format = PdfPageFormat::a4Landscape();
    // The width between the margins; each bar's drawing spans it fully, so bars of different stock
    // lengths are drawn at different scales.
    const double width = format.width - 2 * kCutListMargin;
    const auto meter = std::make_shared<TextMeter>();

    std::vector<PdfBlockPtr> blocks;
    for (const ArticlePlan &article : plan.articles()) {
        // The heading keeps its first bar with it: a heading alone at a page's foot names nothing.
        const PdfBlockPtr heading = headingBlock(article, s, width, *meter);
        const auto &bars = article.plan.bars();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            // Numbers start again at 1 for each article.
            PdfBlockPtr block = barBlock(static_cast<int>(i) + 1, bars[i], s, width, meter);
            blocks.push_back(i == 0 ? PdfColumn::make({heading, std::move(block)}) : std::move(block));
        }
        // An article without bars still gets its heading, so that its unplaced pieces have a name
        // above them.
        if (bars.empty()) blocks.push_back(heading);
        if (!article.plan.unplaced().empty()) blocks.push_back(notPlacedBlock(article.plan.unplaced(), s, meter));
    }

    const QString title = s.cutList().toUpper() + QStringLiteral(" · ") + number;
    // An order without a customer leaves that part of the header empty.
    const QString customer = order.customer ? QString::fromStdString(order.customer->name) : QString();
    // The header callback captures by value, so it holds its own title, names and share of the
    // meter for as long as the flow lives.
    PdfFlow flow{
        .format = format,
        .margins = QMarginsF(kCutListMargin, kCutListMargin, kCutListMargin, kCutListMargin),
        .blocks = std::move(blocks),
        .header = [=](PdfPageNo page) { return pageHeader(title, customer, companyName, page, width, *meter); },
    };
    PdfDocument document(PdfInfo{.title = s.cutList() + QLatin1Char(' ') + number,
                                 .author = companyName,
                                 .creator = QStringLiteral("Tesmaro")});
    document.add(std::move(flow));
    return document.render();
}

} // namespace tesmaro
