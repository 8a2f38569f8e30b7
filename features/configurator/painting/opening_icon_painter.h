#pragma once

#include "core/v_colors.h"
#include "engine/opening.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace tesmaro {

// The symbol of an opening at icon size, drawn the way the window drawing marks its sashes but
// with solid lines: a 32 × 24 frame outlined in the text colour around the centre of the size it
// is given; lines from the hinge side's corners to the middle of the handle side for turning
// sashes and doors, from the bottom corners to the top middle for tilting, from the top corners
// to the bottom middle for a top-hung sash, an arrow along the middle for sliding ones and a
// muted "F" for a fixed light. Doors that open outwards carry a "↗" beyond the frame's
// top-right corner.
class OpeningIconPainter {
public:
    static constexpr double kFrameWidth = 32;
    static constexpr double kFrameHeight = 24;
    static constexpr double kFrameStroke = 1.2;
    static constexpr double kSymbolStroke = 0.9;
    static constexpr double kSlideInset = 5;
    static constexpr double kArrowBack = 5;
    static constexpr double kArrowSpread = 4;
    static constexpr double kMarkSize = 9;

    OpeningIconPainter(Opening opening, VColors palette) : _opening(opening), _palette(std::move(palette)) {}

    [[nodiscard]] Opening opening() const { return _opening; }

    // The frame centred in `size`.
    [[nodiscard]] static QRectF frame(QSizeF size);
    // The symbol's lines on `frame`; none for fixed, whose symbol is its letter.
    [[nodiscard]] static std::vector<QLineF> symbolLines(Opening opening, const QRectF &frame);
    // Whether the opening carries the outward mark, and where the mark's top-left corner goes.
    [[nodiscard]] static bool outward(Opening opening);
    [[nodiscard]] static QPointF markOrigin(const QRectF &frame);

    void paint(QPainter &painter, QSizeF size) const;
    // Whether a painter that replaces `old` must paint again.
    [[nodiscard]] bool shouldRepaint(const OpeningIconPainter &old) const;

private:
    Opening _opening;
    VColors _palette;
};

} // namespace tesmaro
