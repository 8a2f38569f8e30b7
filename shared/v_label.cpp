/*
 * Breaks text into lines, measures them for the layout and paints them one below the other. Both
 * heightForWidth() and paintEvent() take their lines from lines(), so the measured height matches
 * what is drawn. The results are kept in _hint and _lines; a setter that affects the line breaks
 * must go through changed(), which drops them. Colour and alignment leave the breaks alone and
 * merely repaint.
 */
#include "shared/v_label.h"

#include "shared/v_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tesmaro {
namespace {

// Breaks `text` into lines no wider than `width`, at word boundaries where it can.
QStringList breakLinesIn(const QString &text, const QFont &font, double width, int maxLines) {
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    const QFontMetricsF metrics(font);
    for (const QString &paragraph : paragraphs) {
        if (metrics.horizontalAdvance(paragraph) <= width + 0.01) {
            // Fits as it is; the line breaker could disagree by a rounding at the very edge.
            out << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // A word wider than the whole line is broken inside, so it cannot stick out.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the text is read: until then the line has no final
            // length.
            line.setLineWidth(width);
            out << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (paragraph.isEmpty() && layout.lineCount() == 0) {
            out << QString();
        }
    }
    if (maxLines > 0 && out.size() > maxLines) {
        // The last kept line takes the rest of the text, cut with an ellipsis.
        QString rest = out.mid(maxLines - 1).join(QLatin1Char(' '));
        // With maxLines 2 and five lines, the first stays and the other four, joined by spaces,
        // are elided into the second. simplified() folds the doubled spaces, since wrapped lines
        // still end in the space they broke at.
        out = out.mid(0, maxLines - 1);
        out << QFontMetricsF(font).elidedText(rest.simplified(), Qt::ElideRight, width);
    } else if (maxLines == 1 && !out.isEmpty()) {
        out[0] = QFontMetricsF(font).elidedText(out[0], Qt::ElideRight, width);
    }
    // The space left at a break would push centred or right-aligned text off its place.
    for (QString &line : out) {
        while (line.endsWith(QLatin1Char(' '))) {
            line.chop(1);
        }
    }
    return out;
}

} // namespace

VLabel::VLabel(QString text, const VTextStyle &style, VColorRef color, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _style(style), _color(color) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and wrapped text would get the
    // height of its size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(_text);
}

void VLabel::setText(const QString &text) {
    if (text == _text) {
        return;
    }
    _text = text;
    setAccessibleName(_text);
    changed();
}

void VLabel::setStyle(const VTextStyle &style) {
    _style = style;
    changed();
}

void VLabel::setColor(VColorRef color) {
    _color = color;
    update();
}

void VLabel::setAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped because paintEvent() adds AlignTop itself.
    _alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void VLabel::setMaxLines(int lines) {
    _maxLines = std::max(0, lines);
    changed();
}

void VLabel::setMaxTextWidth(int width) {
    _maxTextWidth = std::max(1, width);
    changed();
}

void VLabel::changed() {
    _hint.reset();
    // -1 marks the kept lines as unknown, so the next lines() call breaks the text anew.
    _linesAt = -1;
    _lines.clear();
    updateGeometry();
    update();
}

int VLabel::layoutWidth(int width) const {
    return std::min(width, _maxTextWidth);
}

QStringList VLabel::lines(int width) const {
    const int at = layoutWidth(width);
    // The kept lines belong to one capped width. With a cap of 200, widths 300 and 500 both lay
    // out at 200 and share them.
    if (at != _linesAt) {
        _lines = breakLines(_text, _style, at, _maxLines);
        _linesAt = at;
    }
    return _lines;
}

QStringList VLabel::breakLines(const QString &text, const VTextStyle &style, double width, int maxLines) {
    return breakLinesIn(text, VPaint::font(style), width, maxLines);
}

QSize VLabel::sizeHint() const {
    if (_hint) {
        return *_hint;
    }
    const QFont font = VPaint::font(_style);
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString &paragraph : _text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    }
    // Rounded up, so that a paragraph 80.3 px wide gets 81 px and stays on one line.
    const int width = std::min(static_cast<int>(std::ceil(widest)), _maxTextWidth);
    // _hint is still empty while heightForWidth() runs, so the lines are really counted here,
    // unless the limit is one line. Later calls can then rely on the stored height.
    _hint = QSize(width, heightForWidth(width));
    return *_hint;
}

QSize VLabel::minimumSizeHint() const {
    // Lets a layout squeeze the label to 24 px, or to its own width if that is smaller, and to the
    // height of one line.
    return {std::min(sizeHint().width(), 24), static_cast<int>(std::ceil(_style.lineHeightPx()))};
}

int VLabel::heightForWidth(int width) const {
    // Without laying the text out where its lines are known: one line at most, or every
    // paragraph fits as it did for the size hint.
    if (_maxLines == 1) {
        return static_cast<int>(std::ceil(_style.lineHeightPx()));
    }
    // A wider label breaks no differently: either each paragraph already fits, or the hint stands
    // at the cap where the text wraps anyway.
    if (_hint && width >= _hint->width()) {
        return _hint->height();
    }
    // A width of 0 or less is laid out as 1, and at least one line is counted. Three lines of 19.5
    // px make 58.5, rounded up to 59.
    const auto count = std::max<qsizetype>(1, lines(std::max(1, width)).size());
    return static_cast<int>(std::ceil(count * _style.lineHeightPx()));
}

void VLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = _color.resolve();
    const int width = layoutWidth(this->width());
    double left = 0;
    if (_alignment & Qt::AlignHCenter) {
        // Past the cap, the text column itself is placed first: in 500 px with a cap of 200 it
        // starts at 150 when centred and at 300 when right-aligned. Each line is then aligned
        // within the column.
        left = (this->width() - width) / 2.0;
    } else if (_alignment & Qt::AlignRight) {
        left = this->width() - width;
    }
    const double lineHeight = _style.lineHeightPx();
    const QStringList shown = lines(this->width());
    for (int i = 0; i < shown.size(); ++i) {
        const QRectF box(left, i * lineHeight, width, lineHeight);
        VPaint::text(painter, box, _style, color, shown[i], _alignment | Qt::AlignTop, false);
    }
}

} // namespace tesmaro
