#include "features/configurator/painting/window_fit.h"

#include <algorithm>
#include <cmath>

namespace tesmaro {

WindowFit WindowFit::of(QSizeF size, const Design &design, WindowInsets insets) {
    const double totalWidth = design.extLeft() + design.width() + design.extRight();
    const double totalHeight = design.above() + design.height() + design.extBottom();
    const double w = size.width() - insets.left - insets.right;
    const double h = size.height() - insets.top - insets.bottom;
    // Nothing to fit into, or nothing to fit: no drawing rather than a division by zero.
    if (!(w > 0 && h > 0 && totalWidth > 0 && totalHeight > 0)) return {};
    const double scale = std::min(w / totalWidth, h / totalHeight);
    if (!std::isfinite(scale) || scale <= 0) return {};
    return {scale, QPointF(insets.left + (w - totalWidth * scale) / 2 + design.extLeft() * scale,
                           insets.top + (h - totalHeight * scale) / 2 + design.above() * scale)};
}

} // namespace tesmaro
