#pragma once

#include "features/field/measure_line.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace tesmaro {

// The preview dialog of a usable line: its place, room and kind, its sizes and pieces, a square
// drawing with dimensions and the office's note; "Close" closes it.
class MeasurePreview {
public:
    MeasurePreview() = delete;
    static QCoro::Task<> show(const QWidget *context, int index, MeasureLine line);
    // "P2 · Kitchen · Window, 2 sashes" and "1200 × 1400 mm · 2 pcs · with shutter".
    [[nodiscard]] static QString title(const S &s, int index, const MeasureLine &line);
    [[nodiscard]] static QString facts(const S &s, const MeasureLine &line);
};

} // namespace tesmaro
