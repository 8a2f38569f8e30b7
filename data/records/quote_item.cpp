/*
 * Reads one position of a quote, its add-on lines and its design, and keeps a raw copy of what its
 * price depends on.
 */
#include "data/records/quote_item.h"

#include "data/records/row_reader.h"
#include "data/records/stored_design.h"

namespace tesmaro {
namespace {

std::vector<ItemExtra> extrasOf(const RowReader &row) {
    std::vector<ItemExtra> extras;
    for (const auto &element : row.objects("extras")) extras.push_back(element.as<ItemExtra>());
    return extras;
}

} // namespace

QuoteItem QuoteItem::fromJson(const Json &json) {
    const RowReader row(json);
    // Unlike an order position, a quote position has no branch for a missing design: the row goes
    // to StoredDesign as it is.
    auto stored = StoredDesign::of(row);
    // The values of pricedAs come from the JSON itself, not from the fields parsed here, so
    // defaults filled in on reading do not show in them; a missing one becomes null.
    return QuoteItem{
        .manualPrice = row.isTrue("manual_price"),
        .extras = extrasOf(row),
        .id = row.text("id"),
        .position = row.text("position"),
        .sort = row.wholeOr("sort", 0),
        .kind = row.text("kind"),
        .name = row.textOr("name", ""),
        .qty = row.whole("qty"),
        .design = std::move(stored.design),
        .meta = std::move(stored.meta),
        .unitPrice = row.number("unit_price"),
        .lineTotal = row.number("line_total"),
        .notes = row.optText("notes"),
        .pricedAs = Json{{"design", json.value("design", Json())},
                         {"extras", json.value("extras", Json())},
                         {"qty", json.value("qty", Json())}},
    };
}

} // namespace tesmaro
