#pragma once

#include "engine/pricing_input.h"
#include "engine/quote1.h"

namespace tesmaro {

// The selling price and cost of one unit of a product: profiles per piece role, glass and panels
// per pane, accessories from the norm rules. A bad design (its validation codes, panes measured on
// the system's geometry) or a failing norm formula becomes a warning, never an error; any other
// error raised by a norm reaches the caller.
[[nodiscard]] Quote1 priceProduct(const PricingInput &input);

} // namespace tesmaro
