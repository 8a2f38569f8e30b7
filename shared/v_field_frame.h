#pragma once

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace tesmaro {

// The outlined box shared by the text, select and date inputs: the surface fill, a border in
// the strong line colour (the accent, thicker, while focused) and the caption. The caption sits
// inside the box like a placeholder until the input has a value or the focus; then it floats
// on the top border, which opens under it.
struct VFieldFrame {
    static constexpr int kBoxHeight = 44;
    static constexpr int kLabelRoom = 8; // above the box, for the floating caption
    static constexpr int kPaddingX = 12;
    static constexpr double kRadius = 6;

    // `box` is the outlined rectangle; the caption floats over its top edge. `leading` and
    // `trailing` px inside the padding are kept for what the input draws there (a picture, a
    // unit), which the caption at rest stays clear of.
    static void paint(QPainter &painter, const QRectF &box, const std::optional<QString> &label, bool floating,
                      bool focused, double trailing = 0, double leading = 0);
};

} // namespace tesmaro
