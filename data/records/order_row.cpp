/*
 * Reads a production order's row, passing the raw JSON to Customer::embeddedIn, so that an order
 * without an embedded customer is still read.
 */
#include "data/records/order_row.h"

#include "data/records/row_reader.h"

namespace tesmaro {

OrderRow OrderRow::fromJson(const Json &json) {
    const RowReader row(json);
    return OrderRow{
        .id = row.text("id"),
        .number = row.text("number"),
        .status = row.text("status"),
        .createdAt = row.timestamp("created_at"),
        .customer = Customer::embeddedIn(json),
        .dueDate = row.optDate("due_date"),
        .quoteId = row.optText("quote_id"),
    };
}

} // namespace tesmaro
