#pragma once

#include "data/records/item_extra.h"
#include "data/records/item_meta.h"
#include "engine/design.h"
#include "engine/json.h"

#include <optional>
#include <string>
#include <vector>

namespace tesmaro {

// One position of a quote: a `quote_items` row.
struct QuoteItem {
    bool manualPrice = false;
    std::vector<ItemExtra> extras{};
    std::string id{};
    std::string position{};  // "P" followed by a number
    int sort = 0;
    std::string kind{};
    std::string name{};
    int qty = 0;
    Design design;
    ItemMeta meta{};  // stored inside the design object under "meta"
    double unitPrice = 0;
    double lineTotal = 0;
    std::optional<std::string> notes{};
    // What prices the position as the row held it ({"design", "extras", "qty"}, the values as
    // they came): a planned cost priced from them is stored only while the position is still so.
    // Null for a position not read from a row.
    Json pricedAs{};

    [[nodiscard]] static QuoteItem fromJson(const Json &json);
};

} // namespace tesmaro
