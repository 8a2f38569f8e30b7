#pragma once

#include "engine/cut_bar.h"
#include "engine/cut_request.h"
#include "engine/cut_settings.h"

#include <vector>

namespace tesmaro {

// How to cut one profile article's pieces from bars, with the figures production reports.
class CutPlan {
public:
    CutPlan() = default;
    CutPlan(std::vector<CutBar> bars, std::vector<CutRequest> unplaced);

    [[nodiscard]] const std::vector<CutBar> &bars() const noexcept { return _bars; }
    [[nodiscard]] const CutSettings &settings() const noexcept { return _settings; }
    // Requests that no bar can hold (longer than a bar's usable length), in the order given, so
    // that a missing piece can be reported instead of vanishing from the cut list.
    [[nodiscard]] const std::vector<CutRequest> &unplaced() const noexcept { return _unplaced; }

    [[nodiscard]] double totalCut() const;
    [[nodiscard]] double totalStock() const;
    // Per bar in plan order, its remainder when that is long enough to keep.
    [[nodiscard]] std::vector<double> newOffcuts() const;
    // Trims, kerfs and remainders too short to keep.
    [[nodiscard]] double waste() const;
    [[nodiscard]] double yieldRate() const;
    // The bars to take from stock: every bar whose stock is not an offcut.
    [[nodiscard]] std::vector<CutBar> newBars() const;

    friend bool operator==(const CutPlan &, const CutPlan &) = default;

private:
    std::vector<CutBar> _bars;
    CutSettings _settings;
    std::vector<CutRequest> _unplaced;
};

} // namespace tesmaro
