#pragma once

#include "data/records/item_extra.h"
#include "engine/design.h"
#include "engine/quote1.h"

#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

// What the configurator hands back for one position (and what the sketch import builds for each
// draft): an immutable value owned by whoever receives it.
struct ConfiguredItem {
    std::optional<double> manualPrice;  // unit price in euro typed by the user; none: the catalogue's
    std::vector<ItemExtra> extras;      // shutter and drive, extension profiles, chosen add-ons
    Design design;
    int qty;
    Quote1 result;                      // one piece, with its construction and problem codes
    std::string systemId;
    std::string glassId;
    std::string colorInId;
    std::string colorOutId;
    std::string kind;                   // "window", "balcony_door", "door", "sliding", "fixed", "shutter"
    std::string name;                   // the custom name, else the automatic one
};

} // namespace tesmaro
