/*
 * Converts a quote's service line from and to JSON and makes changed copies. Reading fills null or
 * missing keys with defaults and writing puts out all five, so a line without "qty" goes back with
 * 1.
 */
#include "data/records/quote_service.h"

#include "data/records/row_reader.h"

namespace tesmaro {

QuoteService QuoteService::fromJson(const Json &json) {
    const RowReader row(json);
    return QuoteService{
        .kind = row.textOr("kind", "other"),
        .name = row.textOr("name", ""),
        .qty = row.number("qty", 1),
        .unit = row.textOr("unit", "paushall"),
        .price = row.number("price"),
    };
}

Json QuoteService::toJson() const {
    return {{"kind", kind}, {"name", name}, {"qty", qty}, {"unit", unit}, {"price", price}};
}

// Only an unset change keeps the old value; a price of 0 or an empty name is applied.
QuoteService QuoteService::copyWith(const Changes &changes) const {
    return QuoteService{
        .kind = kind,
        .name = changes.name.value_or(name),
        .qty = changes.qty.value_or(qty),
        .unit = changes.unit.value_or(unit),
        .price = changes.price.value_or(price),
    };
}

} // namespace tesmaro
