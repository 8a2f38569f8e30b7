/*
 * Draws the picture of a structure tool: IconFrame outlines the frame and returns its rectangle,
 * and the tool's lines are then placed relative to that rectangle. Merging takes its lines from
 * dashes(), the other tools from accentLines(), and both only compute geometry without touching a
 * painter.
 */
#include "features/configurator/painting/tool_painter.h"

#include "features/configurator/painting/icon_frame.h"

#include <QPainter>

#include <algorithm>

namespace tesmaro {

QRectF ToolPainter::frame(QSizeF size) { return IconFrame::centred(size, {kFrameWidth, kFrameHeight}); }

std::vector<QLineF> ToolPainter::accentLines(ToolIcon icon, const QRectF &f) {
    const auto column = [&f](double share) {
        const double x = f.left() + f.width() * share;
        return QLineF(x, f.top(), x, f.bottom());
    };
    switch (icon) {
    case ToolIcon::cols2:
        return {column(0.5)};
    case ToolIcon::cols3:
        return {column(1.0 / 3), column(2.0 / 3)};
    case ToolIcon::rows2:
        return {QLineF(f.left(), f.center().y(), f.right(), f.center().y())};
    case ToolIcon::top:
        return {QLineF(f.left(), f.top() + kTopLight, f.right(), f.top() + kTopLight)};
    case ToolIcon::merge:
        return {};
    }
    return {};
}

std::vector<QLineF> ToolPainter::dashes(const QRectF &f) {
    std::vector<QLineF> made;
    const double x = f.center().x();
    // A frame 26 high gets seven dashes, starting at 0, 4 and so on to 24; one 25 high would have
    // its last dash cut to 24–25.
    for (double y = f.top(); y < f.bottom(); y += kDashEvery) {
        made.emplace_back(x, y, x, std::min(y + kDash, f.bottom()));
    }
    return made;
}

void ToolPainter::paint(QPainter &painter, QSizeF size) const {
    painter.save();
    const QRectF f = IconFrame::paint(painter, size, {kFrameWidth, kFrameHeight}, _palette.text, kFrameStroke);
    if (_icon == ToolIcon::merge) {
        QPen dash(_palette.textMuted, kDashStroke);
        // The default square cap would lengthen a 2 px dash by half the pen width at both ends,
        // leaving gaps of 1 px instead of 2.
        dash.setCapStyle(Qt::FlatCap);
        painter.setPen(dash);
        for (const QLineF &line : dashes(f)) {
            painter.drawLine(line);
        }
    } else {
        painter.setPen(QPen(_palette.accent, kLineStroke));
        for (const QLineF &line : accentLines(_icon, f)) {
            painter.drawLine(line);
        }
    }
    painter.restore();
}

bool ToolPainter::shouldRepaint(const ToolPainter &old) const {
    return old._icon != _icon || !(old._palette == _palette);
}

} // namespace tesmaro
