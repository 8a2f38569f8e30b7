#pragma once

#include "core/v_colors.h"

#include <QLineF>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace tesmaro {

// The structure tools of the side panel, in their order.
enum class ToolIcon { cols2, cols3, rows2, top, merge };

// The picture of a structure tool: a 22 × 26 frame outlined in the text colour around the
// centre of the size it is given, with the tool's lines in the accent colour (two or three
// columns, two rows, a top light) or, for merging, a dashed muted line down the middle.
class ToolPainter {
public:
    static constexpr double kFrameWidth = 22;
    static constexpr double kFrameHeight = 26;
    static constexpr double kFrameStroke = 1.3;
    static constexpr double kLineStroke = 1.5;
    static constexpr double kDashStroke = 1;
    static constexpr double kDash = 2;
    static constexpr double kDashEvery = 4;
    static constexpr double kTopLight = 6; // below the frame's top edge

    ToolPainter(ToolIcon icon, VColors palette) : _icon(icon), _palette(std::move(palette)) {}

    [[nodiscard]] ToolIcon icon() const { return _icon; }

    // The frame centred in `size`.
    [[nodiscard]] static QRectF frame(QSizeF size);
    // The accent lines of `icon` on `frame`; none for merge.
    [[nodiscard]] static std::vector<QLineF> accentLines(ToolIcon icon, const QRectF &frame);
    // The dashes of the merge tool on `frame`, top to bottom, the last one cut at the bottom edge.
    [[nodiscard]] static std::vector<QLineF> dashes(const QRectF &frame);

    void paint(QPainter &painter, QSizeF size) const;
    // Whether a painter that replaces `old` must paint again.
    [[nodiscard]] bool shouldRepaint(const ToolPainter &old) const;

private:
    ToolIcon _icon;
    VColors _palette;
};

} // namespace tesmaro
