#pragma once

#include "engine/construction.h"
#include "features/configurator/painting/dimension_chains.h"
#include "features/configurator/painting/window_painter.h"

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <string>

namespace tesmaro::test {

// Hit tests of one canvas as WindowPainter answers them, with the dimension chains placed once:
// helpers that scan a canvas for a point ask thousands of times, and placing the chains for
// every point was most of their time.
class CanvasHits {
public:
    CanvasHits(const Construction &construction, QSizeF size)
        : _construction(construction), _size(size), _fit(WindowPainter::fit(size, construction.design())),
          _chains(DimensionChains::place(construction.design(), _fit)) {}

    [[nodiscard]] std::optional<std::string> field(QPointF point) const {
        return WindowPainter::hit(_construction, _size, point);
    }
    [[nodiscard]] std::optional<DimHit> dimension(QPointF point) const {
        return DimensionChains::hit(_chains, _construction.design(), _fit, point);
    }
    [[nodiscard]] std::optional<DividerHit> divider(QPointF point) const {
        return WindowPainter::dividerHit(_construction, _size, point);
    }

private:
    const Construction &_construction;
    QSizeF _size;
    WindowFit _fit;
    DimPlacement _chains;
};

} // namespace tesmaro::test
