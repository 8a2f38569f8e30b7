/*
 * Computes a quote's money from JSON rows, rounding at each step so that the next one starts from
 * whole cents. Position rows become lines, service lines are added to them, and the subtotal then
 * feeds the discount, the VAT and the total in that order. writtenInto puts the four results back
 * into a row.
 */
#include "data/quote_amounts.h"

#include "engine/money.h"

namespace tesmaro {
namespace {

// A missing field, a null and a number written as text all give the fallback instead of an error.
double numberOr(const Json &object, const char *key, double fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

} // namespace

double QuoteAmounts::positionLine(const Json &item) {
    // The products in the order written, so that every side rounds the same binary value.
    return roundCents(numberOr(item, "unit_price", 0) * numberOr(item, "qty", 0) * (1 - numberOr(item, "discount_pct", 0) / 100));
}

double QuoteAmounts::serviceLine(const Json &service) {
    return roundCents(numberOr(service, "qty", 1) * numberOr(service, "price", 0));
}

// Lines of 100 and 50 with a discount_pct of 10 and a vat_rate of 20 give subtotal 150, discount
// 15, VAT 27 (20% of 135) and total 162.
QuoteAmounts QuoteAmounts::of(const Json &quote, const std::vector<double> &positionLines) {
    double sum = 0;
    for (const double line : positionLines) sum += line;
    const auto services = quote.find("services");
    if (services != quote.end() && services->is_array()) {
        for (const Json &service : *services) {
            // An element that is no object adds nothing to the sum.
            if (service.is_object()) sum += serviceLine(service);
        }
    }
    QuoteAmounts amounts;
    amounts.subtotal = roundCents(sum);
    amounts.discount = roundCents(numberOr(quote, "discount_pct", 0) * amounts.subtotal / 100);
    amounts.vat = roundCents(numberOr(quote, "vat_rate", 0) * (amounts.subtotal - amounts.discount) / 100);
    amounts.total = roundCents(amounts.subtotal - amounts.discount + amounts.vat);
    return amounts;
}

QuoteAmounts QuoteAmounts::of(const Json &quote, const std::vector<Json> &items) {
    std::vector<double> lines;
    lines.reserve(items.size());
    for (const Json &item : items) lines.push_back(positionLine(item));
    return of(quote, lines);
}

// Works on its own copy of the row, whose other fields stay as they were.
Json QuoteAmounts::writtenInto(Json quote) const {
    quote["subtotal"] = subtotal;
    quote["discount"] = discount;
    quote["vat"] = vat;
    quote["total"] = total;
    return quote;
}

} // namespace tesmaro
