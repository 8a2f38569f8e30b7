#pragma once

#include "data/records/order_item.h"
#include "l10n/s.h"

#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace tesmaro {

struct VColors;

// The units of one order position as small chips that wrap: a QR mark, serial/quantity and
// the unit's code, then its stage. Laid out and drawn by the card that shows them: a large
// order has thousands, and a widget each would cost more than the drawing.
class UnitChips {
public:
    static constexpr int kGap = 6;
    static constexpr int kHeight = 24;
    static constexpr int kPaddingX = 7;
    static constexpr int kIcon = 12;
    static constexpr int kInnerGap = 6;
    static constexpr int kRadius = 4;

    struct Chip {
        QString code;   // "1/2 · C1-P-0001-P1-1"
        QString stage;  // the unit's stage, in the screen's language
    };

    UnitChips() = default;
    // One chip per unit of the position, in serial order.
    UnitChips(const OrderItem &item, const S &s);

    [[nodiscard]] const std::vector<Chip> &chips() const { return _chips; }
    // Where each chip lies in a row `width` wide, from its top left corner.
    [[nodiscard]] std::vector<QRectF> boxes(int width) const;
    [[nodiscard]] int heightForWidth(int width) const;
    // Draws the chips laid out at `width` from `origin`.
    void paint(QPainter &painter, QPointF origin, int width, const VColors &palette) const;

private:
    std::vector<Chip> _chips;
    std::vector<double> _widths;
};

} // namespace tesmaro
