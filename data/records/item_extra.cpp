/*
 * Converts an add-on line between its stored JSON and the struct, and words its caption.
 */
#include "data/records/item_extra.h"

#include "data/records/row_reader.h"

#include <cmath>
#include <cstdio>

namespace tesmaro {
namespace {

// Whole quantities without decimals, others with exactly two and a point.
std::string quantityText(double qty) {
    char buffer[64];
    // Infinity equals its own truncation, so it has to be kept out of this branch. The test for
    // zero turns a negative zero into a plain one, which would otherwise print as "-0".
    if (std::isfinite(qty) && qty == std::trunc(qty))
        std::snprintf(buffer, sizeof buffer, "%.0f", qty == 0 ? 0.0 : qty);
    else
        std::snprintf(buffer, sizeof buffer, "%.2f", qty);
    return buffer;
}

} // namespace

ItemExtra ItemExtra::fromJson(const Json &json) {
    const RowReader row(json);
    return ItemExtra{
        .kind = row.textOr("kind", "other"),
        .name = row.textOr("name", ""),
        .qty = row.number("qty"),
        .unit = row.textOr("unit", "pcs"),
        .price = row.number("price"),
        .articleId = row.optText("article_id"),
    };
}

Json ItemExtra::toJson() const {
    Json json = {{"kind", kind}, {"name", name}, {"qty", qty}, {"unit", unit}, {"price", price}};
    // Without an article the key is left out, not written as null.
    if (articleId) json["article_id"] = *articleId;
    return json;
}

std::string ItemExtra::label() const {
    // One of another unit still shows its quantity: 1 of "m" gives "name · 1 m", and 2.5 gives
    // "name · 2.50 m".
    if (qty == 1 && unit == "pcs") return name;
    return name + " · " + quantityText(qty) + " " + unit;
}

} // namespace tesmaro
