/*
 * Draws the symbol of one opening inside a centred frame. paint lets IconFrame outline the frame
 * and builds everything else on the rectangle it returns: the letter of a fixed light, or the
 * lines that symbolLines works out from the corners and side middles, and the mark that markOrigin
 * places outside it. The geometry functions are static and touch no painter, so they can be called
 * without drawing.
 */
#include "features/configurator/painting/opening_icon_painter.h"

#include "core/v_text.h"
#include "features/configurator/painting/icon_frame.h"
#include "shared/v_paint.h"

#include <QPainter>

namespace tesmaro {
namespace {

const QString kFixedLetter = QStringLiteral("F");
const QString kOutwardMark = QStringLiteral("↗");

} // namespace

QRectF OpeningIconPainter::frame(QSizeF size) { return IconFrame::centred(size, {kFrameWidth, kFrameHeight}); }

bool OpeningIconPainter::outward(Opening opening) {
    return opening == Opening::doorOutLeft || opening == Opening::doorOutRight;
}

QPointF OpeningIconPainter::markOrigin(const QRectF &f) { return {f.right() + 1, f.top() - 10}; }

std::vector<QLineF> OpeningIconPainter::symbolLines(Opening opening, const QRectF &f) {
    const QPointF midLeft(f.left(), f.center().y());
    const QPointF midRight(f.right(), f.center().y());
    const QPointF midTop(f.center().x(), f.top());
    const QPointF midBottom(f.center().x(), f.bottom());
    // Both lines meet in the middle of the side opposite the hinge: on a 32 by 24 frame at the
    // origin, (0, 0) and (0, 24) both run to (32, 12).
    const std::vector<QLineF> hingeLeft{QLineF(f.topLeft(), midRight), QLineF(f.bottomLeft(), midRight)};
    const std::vector<QLineF> hingeRight{QLineF(f.topRight(), midLeft), QLineF(f.bottomRight(), midLeft)};
    const std::vector<QLineF> tilt{QLineF(f.bottomLeft(), midTop), QLineF(f.bottomRight(), midTop)};
    const auto plus = [](std::vector<QLineF> a, const std::vector<QLineF> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto slide = [&f](bool left) {
        const double y = f.center().y();
        const double x1 = f.left() + kSlideInset;
        const double x2 = f.right() - kSlideInset;
        const QPointF tip(left ? x1 : x2, y);
        // The barbs trail behind the tip, so their x offset points against the arrow: on a 32 by
        // 24 frame at the origin slideLeft has its tip at (5, 12) and barbs to (10, 8) and (10,
        // 16).
        const double back = left ? kArrowBack : -kArrowBack;
        return std::vector<QLineF>{QLineF(x1, y, x2, y), QLineF(tip, tip + QPointF(back, -kArrowSpread)),
                                   QLineF(tip, tip + QPointF(back, kArrowSpread))};
    };
    switch (opening) {
    case Opening::fixed:
        return {};
    case Opening::turnLeft:
    case Opening::doorInLeft:
    case Opening::doorOutLeft:
        return hingeLeft;
    case Opening::turnRight:
    case Opening::doorInRight:
    case Opening::doorOutRight:
        return hingeRight;
    case Opening::tiltTurnLeft:
        return plus(hingeLeft, tilt);
    case Opening::tiltTurnRight:
        return plus(hingeRight, tilt);
    case Opening::tilt:
        return tilt;
    case Opening::topHung:
        return {QLineF(f.topLeft(), midBottom), QLineF(f.topRight(), midBottom)};
    case Opening::slideLeft:
        return slide(true);
    case Opening::slideRight:
        return slide(false);
    }
    return {};
}

void OpeningIconPainter::paint(QPainter &painter, QSizeF size) const {
    // IconFrame::paint changes the pen, brush and antialiasing, so the caller's painter state is
    // saved first.
    painter.save();
    const QRectF f = IconFrame::paint(painter, size, {kFrameWidth, kFrameHeight}, _palette.text, kFrameStroke);
    if (_opening == Opening::fixed) {
        VPaint::text(painter, f, VText::dimension, _palette.textMuted, kFixedLetter, Qt::AlignCenter, false);
    } else {
        QPen pen(_palette.text, kSymbolStroke);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        for (const QLineF &line : symbolLines(_opening, f)) {
            painter.drawLine(line);
        }
    }
    if (outward(_opening)) {
        const VTextStyle mark = VText::dimension.withSize(kMarkSize);
        const QPointF at = markOrigin(f);
        VPaint::text(painter, QRectF(at, QSizeF(VPaint::textWidth(mark, kOutwardMark) + 2, mark.lineHeightPx())), mark,
                     _palette.accentInk, kOutwardMark, Qt::AlignLeft | Qt::AlignTop, false);
    }
    painter.restore();
}

// The size is handed to paint and not stored, so a change of size does not show here.
bool OpeningIconPainter::shouldRepaint(const OpeningIconPainter &old) const {
    return old._opening != _opening || !(old._palette == _palette);
}

} // namespace tesmaro
