#include "features/production/production_pdf.h"

#include "features/production/production_pdf_look.h"
#include "features/production/text_meter.h"
#include "shared/pdf/pdf_box.h"
#include "shared/pdf/pdf_column.h"
#include "shared/pdf/pdf_document.h"
#include "shared/pdf/pdf_gap.h"
#include "shared/pdf/pdf_qr_code.h"
#include "shared/pdf/pdf_row.h"
#include "shared/pdf/pdf_stack.h"
#include "shared/pdf/pdf_text.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tesmaro {
namespace {

using namespace production_pdf;

constexpr double kLabelInnerWidth = ProductionPdf::kLabelWidth - 2 * ProductionPdf::kLabelMargin;
constexpr double kLabelInnerHeight = ProductionPdf::kLabelHeight - 2 * ProductionPdf::kLabelMargin;
constexpr double kQrGap = 6;
// Each try shrinks every line of a label that does not fit yet by this much more.
constexpr double kLabelShrinkStep = 0.1;
constexpr int kLabelTries = 6;

// One text line of a label and how far it may give way to a long text.
struct LabelLine {
    QString text;
    PdfTextStyle style;
    double smallest = 0;  // points; below this size the line wraps instead
    bool oneLine = false; // cut with "…" rather than wrapped
};

// At its own size when it fits; else shrunk to fit, down to its smallest size; then wrapped
// (or cut, for a line that must stay one line). Sizes are first scaled by factor.
PdfBlockPtr fitted(const LabelLine &line, double width, double factor, TextMeter &meter) {
    PdfTextStyle style = line.style;
    style.size *= factor;
    const double smallest = line.smallest * factor;
    const double natural = meter.width(line.text, style);
    if (natural <= width) return PdfText::line(line.text, style);
    // A hair under the exact fit: the measured and the laid-out widths may differ by rounding.
    style.size = std::max(smallest, style.size * width / natural * 0.995);
    if (meter.width(line.text, style) <= width) return PdfText::line(line.text, style);
    if (line.oneLine) return PdfText::limited(line.text, style, 1);
    return std::make_shared<const PdfText>(std::vector<PdfSpan>{{line.text, style}});
}

QString wholeMmText(double value) { return QString::number(static_cast<long long>(std::llround(value))); }

// No QR code for an empty code, nor for one too long to encode: the label still names the unit.
PdfBlockPtr qrOf(const QString &code) {
    if (code.isEmpty()) return nullptr;
    try {
        return PdfQrCode::make(code, ProductionPdf::kQrSide, kDark);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// What one label page holds inside its margins; its lines shrink, then wrap, until the text fits
// beside the QR code. An empty code gives a label without QR code.
PdfBlockPtr labelBlock(const QString &companyName, const OrderItem &item, const OrderUnit &unit, const OrderRow &order,
                       TextMeter &meter) {
    const QString code = QString::fromStdString(unit.code);
    QString first = QString::fromStdString(order.number) + QStringLiteral(" · ") + QString::fromStdString(item.position);
    if (item.qty >= 2) first += QStringLiteral(" %1/%2").arg(unit.serial).arg(item.qty);
    // A position without a design has no size to print.
    QString size = QStringLiteral("–");
    if (item.design) {
        const Design &design = *item.design;
        size = wholeMmText(design.width() + design.extLeft() + design.extRight()) + QStringLiteral(" × ") +
               wholeMmText(design.totalHeight());
    }
    const QString who = order.customer ? QString::fromStdString(order.customer->name) : companyName;

    const std::vector<LabelLine> lines{
        {first, mono(9), 6, false},
        {size, mono(11), 7, false},
        {who, style(6.5, kGrey), 5, true},
        {code, mono(6, kGrey), 4.5, false},
    };
    const PdfBlockPtr qr = qrOf(code);
    const double width = qr ? kLabelInnerWidth - ProductionPdf::kQrSide - kQrGap : kLabelInnerWidth;
    const PdfBlockPtr bar = PdfBox::make(nullptr, PdfBoxStyle{.width = 24, .height = 1.5, .fill = kAccent});

    PdfBlockPtr text;
    for (int attempt = 0; attempt < kLabelTries; ++attempt) {
        const double factor = 1 - kLabelShrinkStep * attempt;
        text = PdfColumn::make({fitted(lines[0], width, factor, meter), fitted(lines[1], width, factor, meter),
                                fitted(lines[2], width, factor, meter), PdfGap::vertical(2), bar,
                                fitted(lines[3], width, factor, meter)});
        if (text->measure(width).height() <= kLabelInnerHeight) break;
    }

    std::vector<PdfCell> cells;
    if (qr) {
        cells.emplace_back(qr);
        cells.push_back(PdfRow::fixed(kQrGap, nullptr));
    }
    cells.push_back(PdfRow::flex(text));
    const PdfBlockPtr row = PdfRow::make(std::move(cells), PdfCross::Center);
    const QSizeF inner(kLabelInnerWidth, kLabelInnerHeight);
    // A fixed size: the page's layout passes need not measure the label again.
    return PdfStack::make(inner, {{QRectF(QPointF(0, 0), inner),
                                   PdfBox::make(row, PdfBoxStyle{.width = inner.width(), .height = inner.height(),
                                                                 .align = Qt::AlignLeft | Qt::AlignVCenter})}});
}

// The PDF writer sizes pages in whole points (62 × 29 mm comes out 176 × 82) and draws from the
// top of that whole height down. Each page's box is written again, in place and at the same
// length, as the label's exact size with the same top: the origin moves below zero instead.
QByteArray exactPageBoxes(QByteArray pdf, double width, double height) {
    // Searched as bytes: a document of a thousand labels is megabytes, mostly compressed streams.
    static constexpr QByteArrayView kOpen("/MediaBox [0 0 ");
    const auto isNumberPart = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ' '; };
    for (qsizetype from = pdf.indexOf(kOpen); from >= 0; from = pdf.indexOf(kOpen, from)) {
        const qsizetype numbers = from + kOpen.size();
        const qsizetype close = pdf.indexOf(']', numbers);
        if (close < 0) break;
        const QByteArray inside = pdf.mid(numbers, close - numbers);
        const QList<QByteArray> sides = inside.split(' ');
        bool ok = sides.size() == 2 && std::all_of(inside.begin(), inside.end(), isNumberPart);
        const double top = ok ? sides[1].toDouble(&ok) : 0;
        const qsizetype length = close + 1 - from;
        from = close + 1;
        if (!ok) continue;
        QByteArray exact = "/MediaBox [0 " + QByteArray::number(top - height, 'g', 6) + ' ' +
                           QByteArray::number(width, 'g', 6) + ' ' + QByteArray::number(top, 'g', 6) + ']';
        if (exact.size() > length) continue; // no room: the whole points stay
        exact.insert(exact.size() - 1, QByteArray(length - exact.size(), ' '));
        pdf.replace(from - length, length, exact);
    }
    return pdf;
}

} // namespace

QByteArray ProductionPdf::labelsDocument(const QString &companyName, const std::vector<OrderItem> &items,
                                         const OrderRow &order) {
    PdfDocument document(PdfInfo{.title = QStringLiteral("Labels ") + QString::fromStdString(order.number),
                                 .author = companyName,
                                 .creator = QStringLiteral("Tesmaro")});
    const PdfPageFormat format{kLabelWidth, kLabelHeight};
    const QMarginsF margins(kLabelMargin, kLabelMargin, kLabelMargin, kLabelMargin);
    TextMeter meter;
    int pages = 0;
    for (const OrderItem &item : items) {
        std::vector<OrderUnit> units = item.units;
        std::stable_sort(units.begin(), units.end(), [](const OrderUnit &a, const OrderUnit &b) { return a.serial < b.serial; });
        for (const OrderUnit &unit : units) {
            PdfBlockPtr label = labelBlock(companyName, item, unit, order, meter);
            document.add(PdfPage{format, margins, [label](PdfPageNo) { return label; }});
            ++pages;
        }
    }
    if (pages == 0) throw NoUnits();
    return exactPageBoxes(document.render(), kLabelWidth, kLabelHeight);
}

} // namespace tesmaro
