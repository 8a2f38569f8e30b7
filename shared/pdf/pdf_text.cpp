/*
 * Turns styled spans into lines with QTextLayout, and measures, paints and splits them. Each of
 * these goes through layOut(), which works in units of a twentieth of a point and reports its size
 * in points. measure() and paint() first pass the spans through shown(), which applies the line
 * limit. No layout is cached, so every call lays the text out again.
 */
#include "shared/pdf/pdf_text.h"

#include "shared/pdf/pdf_fonts.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace tesmaro {
namespace {

// Text is laid out at twenty times its size and drawn scaled down: FreeType rounds a face's
// ascent and descent to whole pixels, which at 7 points would add a tenth to every line.
constexpr double kScale = 20;
// Room for rounding when a measured width is offered again.
constexpr double kTextSlack = 0.01;

struct Laid {
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;  // points
};

// Lines that are never broken are laid out this wide.
constexpr double kUnbrokenWidth = 1e6;

// Joins the spans into one string with a format range for each and stacks the lines downwards from
// 0. The spans must not be empty, since the first one gives the base font. The returned size is in
// points, but the layout's own coordinates stay scaled: a width of 100 becomes a line width of
// 2000.2.
Laid layOut(const std::vector<PdfSpan> &spans, double width, PdfWrap wrap) {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const PdfSpan &span : spans) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(text.size());
        range.length = static_cast<int>(span.text.size());
        range.format.setFont(PdfFonts::font(span.style, kScale));
        range.format.setForeground(span.style.color);
        formats.append(range);
        text += span.text;
    }
    // QTextLayout breaks lines at the Unicode line separator only.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The replacement above swaps one character for one, so the format ranges still match, and
    // line offsets can be used on plainText().
    auto layout = std::make_unique<QTextLayout>(text, PdfFonts::font(spans.front().style, kScale));
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(wrap == PdfWrap::None ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setFormats(formats);
    const double lineWidth = (wrap == PdfWrap::None ? kUnbrokenWidth : std::max(0.0, width + kTextSlack)) * kScale;
    double y = 0;
    double widest = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The text's own width counts, not the line's; otherwise unbroken text would measure a
        // million points wide.
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout->endLayout();
    return {std::move(layout), QSizeF(widest / kScale, y / kScale)};
}

// The spans covering [from, to) of the joined text.
std::vector<PdfSpan> slice(const std::vector<PdfSpan> &spans, qsizetype from, qsizetype to) {
    // Offsets run across all spans, and each span is clipped to the part it shares with the range.
    // From "abc" and "def", 2 to 5 gives "c" and "de", each in its own style. An empty range gives
    // no spans.
    std::vector<PdfSpan> sliced;
    qsizetype start = 0;
    for (const PdfSpan &span : spans) {
        const qsizetype end = start + span.text.size();
        const qsizetype a = std::max(from, start);
        const qsizetype b = std::min(to, end);
        if (a < b) {
            sliced.push_back({span.text.mid(a - start, b - a), span.style});
        }
        start = end;
    }
    return sliced;
}

} // namespace

PdfText::PdfText(std::vector<PdfSpan> spans, Qt::Alignment align, PdfWrap wrap, int maxLines)
    : _spans(std::move(spans)), _align(align), _wrap(wrap), _maxLines(std::max(0, maxLines)) {
    // Texts typed elsewhere may end their lines with "\r\n" or "\r".
    for (PdfSpan &span : _spans) {
        // The pair goes first, or its "\r" would become a second line break.
        span.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        span.text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    // After this, an empty list means there is no text, which callers of layOut() check before it
    // reads the first span.
    std::erase_if(_spans, [](const PdfSpan &span) { return span.text.isEmpty(); });
}

PdfBlockPtr PdfText::make(QString text, PdfTextStyle style, Qt::Alignment align) {
    std::vector<PdfSpan> spans;
    spans.push_back({std::move(text), style});
    return std::make_shared<const PdfText>(std::move(spans), align);
}

PdfBlockPtr PdfText::rich(std::vector<PdfSpan> spans, Qt::Alignment align) {
    return std::make_shared<const PdfText>(std::move(spans), align);
}

PdfBlockPtr PdfText::line(QString text, PdfTextStyle style, Qt::Alignment align) {
    std::vector<PdfSpan> spans;
    spans.push_back({std::move(text), style});
    return std::make_shared<const PdfText>(std::move(spans), align, PdfWrap::None);
}

PdfBlockPtr PdfText::limited(QString text, PdfTextStyle style, int maxLines, Qt::Alignment align) {
    std::vector<PdfSpan> spans;
    spans.push_back({std::move(text), style});
    // At least 1, because 0 stands for no limit.
    return std::make_shared<const PdfText>(std::move(spans), align, PdfWrap::Words, std::max(1, maxLines));
}

std::vector<PdfSpan> PdfText::shown(double width) const {
    if (_maxLines == 0 || _spans.empty()) {
        return _spans;
    }
    const Laid whole = layOut(_spans, width, _wrap);
    if (whole.layout->lineCount() <= _maxLines) {
        return _spans;
    }
    const QTextLine last = whole.layout->lineAt(_maxLines - 1);
    const QString joined = plainText();
    qsizetype end = last.textStart() + last.textLength();
    // The mark must fit on the last line too: give back one character at a time until it does.
    for (;;) {
        // Trailing space goes before the mark is added. This includes a line break, which would
        // push the mark onto a line of its own.
        while (end > 0 && joined.at(end - 1).isSpace()) {
            --end;
        }
        std::vector<PdfSpan> cut = slice(_spans, 0, end);
        // Nothing is left of the text, so the mark stands alone in the first span's style.
        if (cut.empty()) {
            cut.push_back({QString(), _spans.front().style});
        }
        cut.back().text += QChar(0x2026);
        // The test for 0 ends the loop even if the mark alone does not fit.
        if (end == 0 || layOut(cut, width, _wrap).layout->lineCount() <= _maxLines) {
            return cut;
        }
        --end;
    }
}

QString PdfText::plainText() const {
    QString text;
    for (const PdfSpan &span : _spans) {
        text += span.text;
    }
    return text;
}

QSizeF PdfText::measure(double width) const {
    if (_spans.empty()) {
        return {0, 0};
    }
    return layOut(shown(width), width, _wrap).size;
}

void PdfText::paint(QPainter &painter, const QRectF &box) const {
    if (_spans.empty()) {
        return;
    }
    const Laid laid = layOut(shown(box.width()), box.width(), _wrap);
    const double room = box.width() * kScale;
    for (int i = 0; i < laid.layout->lineCount(); ++i) {
        QTextLine line = laid.layout->lineAt(i);
        // May turn negative for an unbroken line wider than the box: with room for 400 units and a
        // line of 500, right alignment gives -100, which is 5 points left of the box, and centring
        // gives -50.
        double x = 0;
        if (_align & Qt::AlignRight) {
            x = room - line.naturalTextWidth();
        } else if (_align & Qt::AlignHCenter) {
            x = (room - line.naturalTextWidth()) / 2;
        }
        line.setPosition(QPointF(x, line.y()));
    }
    painter.save();
    // Moved before scaling, as the box's corner is in points while the layout is in scaled units.
    painter.translate(box.topLeft());
    painter.scale(1 / kScale, 1 / kScale);
    laid.layout->draw(&painter, QPointF(0, 0));
    painter.restore();
}

std::optional<PdfSplit> PdfText::split(double width, double height) const {
    if (_spans.empty() || _maxLines > 0) {
        return std::nullopt;
    }
    const Laid laid = layOut(_spans, width, _wrap);
    // The slack lets lines pass when their measured height is offered back with a rounding
    // difference.
    const double limit = (height + kTextSlack) * kScale;
    int fitting = 0;
    while (fitting < laid.layout->lineCount()) {
        const QTextLine line = laid.layout->lineAt(fitting);
        if (line.y() + line.height() > limit) {
            break;
        }
        ++fitting;
    }
    // With no line or every line fitting, one half would be empty, so there is no split.
    if (fitting == 0 || fitting == laid.layout->lineCount()) {
        return std::nullopt;
    }
    const qsizetype cut = laid.layout->lineAt(fitting).textStart();
    qsizetype headEnd = cut;
    // A forced break ends the head; it would add an empty line there.
    const QString joined = plainText();
    // For "ab\ncd" with room for one line, the second line starts at 3 and the head ends at 2:
    // "ab" and "cd", with the break in neither.
    if (headEnd > 0 && joined.at(headEnd - 1) == QLatin1Char('\n')) {
        --headEnd;
    }
    return PdfSplit{std::make_shared<const PdfText>(slice(_spans, 0, headEnd), _align, _wrap),
                    std::make_shared<const PdfText>(slice(_spans, cut, joined.size()), _align, _wrap)};
}

} // namespace tesmaro
