#pragma once

#include "engine/cut_request.h"
#include "engine/cut_settings.h"
#include "engine/stock_length.h"

#include <vector>

namespace tesmaro {

// One bar of a cutting plan with its cuts in the order they were placed. Filled only while a plan
// is made; read-only in the plan.
struct CutBar {
    StockPiece stock;
    double usable = 0;  // stock length less both trims
    std::vector<CutRequest> cuts;
    double used = 0;    // sum of the cut lengths, kerf not included

    // May end below 0 by at most one kerf: the first cut of a bar needs no room for its own kerf.
    [[nodiscard]] double remaining() const {
        return usable - used - CutSettings{}.kerf * static_cast<double>(cuts.size());
    }

    friend bool operator==(const CutBar &, const CutBar &) = default;
};

} // namespace tesmaro
