#pragma once

#include "data/catalog/catalog.h"
#include "data/records/quote_item.h"
#include "engine/construction.h"
#include "engine/thermal.h"
#include "l10n/s.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tesmaro {

// What a portal position card shows of one position, worked out from the position and the
// portal's catalogue alone: the drawing's construction and colours, the size, and the label and
// value of each line under the title. Never changed after it is made.
struct PositionFacts {
    struct Line {
        QString key;  // "system", "glass", "colorIn", "colorOut", "opening", "insulation", "extra", "notes"
        QString label;
        QString value;
    };

    std::shared_ptr<const Construction> construction;
    QString label;   // the position label ("P1")
    QString name;    // the position's name in the interface language
    QString size;    // "1300 × 1580 mm"
    std::vector<Line> lines;
    QColor frameColor;                // the inside colour's value; opaque white without one
    std::optional<QColor> viewColorIn;   // for the 3-D view: none when near white
    std::optional<QColor> viewColorOut;
    std::optional<double> uw;

    // Colours lighter than this reach the 3-D view as none, so that it takes its own.
    static constexpr double kNearWhite = 0.8;

    [[nodiscard]] static PositionFacts of(const QuoteItem &item, const Catalog &catalog, const S &s);
    // The width with the side extension profiles and the height with all above the frame and
    // the bottom extension, to whole millimetres.
    [[nodiscard]] static QString sizeText(const Design &design);
    // Each leaf's opening name once, in leaf order, joined by ", ".
    [[nodiscard]] static QString openingsText(const Design &design, const S &s);
};

} // namespace tesmaro
