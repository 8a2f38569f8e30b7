#pragma once

#include "engine/cut_plan.h"
#include "engine/cut_request.h"

#include <vector>

namespace tesmaro {

// Cuts the requests from new bars of the given length, best fit decreasing: longest request
// first, each into the open bar that it leaves with the least room (the bar opened first on a
// tie), else into a new bar. Bars come back most used first. A request longer than a bar's usable
// length gets no bar and is listed in CutPlan::unplaced.
[[nodiscard]] CutPlan optimiseCuts(const std::vector<CutRequest> &requests, double barLength);

// The fewest bars that any plan can cut the placeable requests from: neither the total length
// nor the length with a kerf per cut fits into fewer, and two requests longer than half a bar
// less two kerfs never share one.
[[nodiscard]] int cutLowerBound(const std::vector<CutRequest> &requests, double barLength);

} // namespace tesmaro
