#pragma once

#include "engine/json.h"

#include <vector>

namespace tesmaro {

// A quote's amounts from what they are made of: each position's line (unit price × pieces), each
// service's (quantity × price, a missing quantity counting 1), their sum (the subtotal), the
// discount from its percentage, VAT on what is left, and the total; every step to the cent, halves
// away from zero. The program's own copies and the local backend compute them here, the hosted
// backend in private.quote_amounts, to the same cent.
struct QuoteAmounts {
    double subtotal = 0;
    double discount = 0;
    double vat = 0;
    double total = 0;

    // A position row's line total. A discount_pct of the position's own counts (only a copy of
    // the program's can hold one; the backend's positions have none).
    [[nodiscard]] static double positionLine(const Json &item);
    // A service line's total, an element of a quote's "services".
    [[nodiscard]] static double serviceLine(const Json &service);
    // From the quote row (its services, discount_pct and vat_rate) and the line totals of its
    // positions.
    [[nodiscard]] static QuoteAmounts of(const Json &quote, const std::vector<double> &positionLines);
    // From the quote row and its position rows.
    [[nodiscard]] static QuoteAmounts of(const Json &quote, const std::vector<Json> &items);

    // The quote row with subtotal, discount, vat and total set to these.
    [[nodiscard]] Json writtenInto(Json quote) const;
};

} // namespace tesmaro
