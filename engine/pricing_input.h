#pragma once

#include "engine/color_ref.h"
#include "engine/design.h"
#include "engine/glass_ref.h"
#include "engine/norm_rule.h"
#include "engine/system_ref.h"

#include <utility>
#include <vector>

namespace tesmaro {

// What one product is priced from.
struct PricingInput {
    Design design;
    SystemRef system;
    int qty;                      // units of the position; reaches the price only as the variable "Q"
    GlassRef glass;               // the position's glass
    GlassRef panel;               // used for every pane with a panel fill
    ColorRef colorIn;
    ColorRef colorOut;
    std::vector<NormRule> norms;  // the system's rules, in catalogue order
    GlassById glassById;          // glasses for panes with a glass id of their own

    PricingInput(Design design, SystemRef system, int qty, GlassRef glass, GlassRef panel, ColorRef colorIn,
                 ColorRef colorOut, std::vector<NormRule> norms, GlassById glassById = {})
        : design(std::move(design)), system(std::move(system)), qty(qty), glass(std::move(glass)),
          panel(std::move(panel)), colorIn(std::move(colorIn)), colorOut(std::move(colorOut)),
          norms(std::move(norms)), glassById(std::move(glassById)) {}
};

} // namespace tesmaro
