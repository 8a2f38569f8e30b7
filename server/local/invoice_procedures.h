#pragma once

#include "server/local/backend_server.h"

#include <memory>
#include <vector>

namespace tesmaro::test {

// The invoicing procedures of the hosted backend, on the local backend. Each runs as the calling
// user, who must hold a finance role (owner, admin, sales, accountant) in the company (403 42501);
// another company's quote or customer answers as a missing one (P0002).
// - `create_invoice`(p_id, p_company, p_customer, p_lines, p_vat_rate, p_due_days, p_notes): one
//   "issued" invoice with the lines {description, qty, unit_price} numbered from 1, each total
//   q × p to the cent; net = the sum, VAT = net × rate %, to the cent, total = net + VAT; the
//   number "F-0001", … per company; issued today, due p_due_days later. A customer of another
//   company is refused (500 P0002).
// - `invoice_from_quote`(p_id, p_quote, p_due_days, p_vat_rate, p_names): the same from the quote's
//   positions and services (in their order) and its customer; its discount, when it comes to a
//   cent or more, is a last line of its own ({position: null, kind: "discount", discount_pct,
//   description "Discount <pct>%", qty 1, unit_price and total minus the discount}), so that the
//   lines add up to the net. The amounts are computed from the positions, services and discount
//   percentage as they stand (QuoteAmounts), whatever the quote's stored figures say. A quote with
//   a live (not cancelled) invoice is refused (400 P0001). A line's description is the text
//   p_names gives it (`items`: position id → text; `services`: texts in the order of the quote's
//   services), the client's naming in the quote's language, else the stored name (a given name of
//   more than 500 characters is refused, 22023).
// Both make the invoice with the client's id p_id and answer it. The same call again (same company,
// customer and quote) answers that invoice without making one or using up a number; another
// invoice with the id is a duplicate (409 23505). (The backend keeps an invoice's `paid` from its payments.)
// Every call is logged with its parameters.
class InvoiceProcedures {
public:
    struct Call {
        QString name;
        Json params;
    };

    explicit InvoiceProcedures(BackendServer &backend);

    [[nodiscard]] const std::vector<Call> &calls() const { return _state->calls; }

private:
    struct State {
        std::vector<Call> calls;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
