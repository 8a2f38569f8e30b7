/*
 * Turns one quote row of backend JSON into a QuoteRow. A single RowReader checks the columns: id,
 * number, status and created_at must be there, or a RecordError ends the read and no half-filled
 * quote comes back. Other columns may be null or missing and then give none or a default.
 */
#include "data/records/quote_row.h"

#include "data/records/row_reader.h"

namespace tesmaro {
namespace {

// A null or missing list gives no services. One bad element fails the whole quote, and as() puts
// its place in the error: a text as the third line's quantity is reported under "services[2].qty".
std::vector<QuoteService> servicesOf(const RowReader &row) {
    std::vector<QuoteService> services;
    for (const auto &element : row.objects("services")) services.push_back(element.as<QuoteService>());
    return services;
}

} // namespace

QuoteRow QuoteRow::fromJson(const Json &json) {
    const RowReader row(json);
    return QuoteRow{
        .introText = row.optText("intro_text"),
        .id = row.text("id"),
        .number = row.text("number"),
        .status = row.text("status"),
        .services = servicesOf(row),
        .signatureData = row.optBase64("signature_data"),
        .acceptedAt = row.optTimestamp("accepted_at"),
        .rejectedReason = row.optText("rejected_reason"),
        .total = row.number("total"),
        .subtotal = row.number("subtotal"),
        .discount = row.number("discount"),
        .vat = row.number("vat"),
        .vatRate = row.number("vat_rate"),
        .discountPct = row.number("discount_pct"),
        .createdAt = row.timestamp("created_at"),
        .publicToken = row.textOr("public_token", ""),
        .customer = Customer::embeddedIn(json),
        .title = row.optText("title"),
        .notes = row.optText("notes"),
        .acceptedName = row.optText("accepted_name"),
        .validUntil = row.optDate("valid_until"),
        .templateName = row.textOr("template", "plan"),
        .language = row.textOr("language", "sq"),
        .unsaved = row.isTrue("unsaved"),
    };
}

} // namespace tesmaro
