/*
 * Reads a customer from a row of its own or from the object embedded in another row, with kind
 * falling back to "person".
 */
#include "data/records/customer.h"

#include "data/records/row_reader.h"

namespace tesmaro {

Customer Customer::fromJson(const Json &json) {
    const RowReader row(json);
    return Customer{
        .id = row.text("id"),
        .name = row.text("name"),
        .kind = row.textOr("kind", "person"),
        .phone = row.optText("phone"),
        .email = row.optText("email"),
        .address = row.optText("address"),
        .city = row.optText("city"),
        .businessNo = row.optText("business_no"),
        .notes = row.optText("notes"),
    };
}

std::optional<Customer> Customer::embeddedIn(const Json &row) {
    const auto it = row.find("customers");
    // A missing key, a null or an array gives none, so a row without a customer can still be read.
    if (it == row.end() || !it->is_object()) return std::nullopt;
    return RowReader(*it, "customers").as<Customer>();
}

} // namespace tesmaro
