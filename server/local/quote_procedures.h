#pragma once

#include "server/local/backend_server.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tesmaro::test {

// The quote and order procedures of the hosted backend, on the local backend, computed from the
// columns their contract names. Each runs as the calling user, for the roles ProcedureRoles
// lists (42501 for another role of the company). A quote, unit or customer of a company the user
// is no active member of answers as one that does not exist; a company given as p_company that
// the user is no active member of answers 42501, whether it exists or not.
// - `create_quote_with_id`(p_id, p_company, p_customer, p_title): a "draft" quote with that id, its
//   number ("Q-0001", … per company), public token and the company's defaults (VAT rate,
//   language from its locale, terms as notes, valid for its quote_valid_days, 15 when unset);
//   an id that exists is refused as a duplicate key (409 23505), a malformed one as 22P02, a
//   customer that is missing or another company's as a missing parent (409 23503).
// - `create_quote_for_measurement`(p_id, p_visit, p_customer, p_title): the same quote, for the
//   company of the site measurement p_visit, which must have been sent to the office (400 P0001
//   "the measurement was not sent to the office" otherwise); answers the quote's id. The quote is
//   recorded as the measurement's (internal `measurement_quotes`) but not linked to it until
//   `link_measurement_quote`, once its positions are saved. A measurement that holds a quote, or
//   for which an earlier call made one, answers that quote and makes none (another computer made
//   it, or this call was sent before and its answer lost, or its positions were not all saved). A
//   measurement that does not exist or is another company's answers 500 P0002 "measurement not
//   found".
// - `link_measurement_quote`(p_visit, p_quote): links the measurement to the quote
//   `create_quote_for_measurement` made for it (its `quote_id`), for the same roles; answers
//   nothing. A measurement linked to that quote already is no failure; a quote that is not the one
//   made for the measurement answers 500 P0002 "quote not found", a measurement linked to another
//   quote 400 P0001, a measurement as above P0002 "measurement not found".
// - `recalc_quote`(p_quote): each position's line_total = unit_price × qty rounded to cents; the
//   subtotal adds the services (qty × price, a missing qty counting 1); discount from
//   discount_pct, VAT from vat_rate on the net amount, and the total (QuoteAmounts). A change of a
//   quote's services, discount_pct or vat_rate brings its amounts up to date by itself, and a
//   request's write of them changes nothing (RestTables::keepQuoteAmounts): this call is only a
//   recomputation that changes nothing.
// - `save_quote_item`(p_quote, p_item, p_cost): a position and its cost row in one step, then
//   `recalc_quote`: the `quote_items` row is merged on its id and, unless p_cost is null, the
//   `quote_item_costs` row on its item_id (columns left out keep their stored values), both
//   without reading them back, so every role that makes quotes saves positions while costs stay
//   readable only by the roles that see costs. An edit stamped earlier than the stored rows sets only the
//   columns no later edit has set, of the position and of its cost row alike (each keeps its
//   columns' edit times in edited_at). Label and sort are the backend's: a new position gets the
//   next label and comes last, an existing one keeps both, whatever the call carries. A call
//   without "position" changes a position its caller had and is refused (500 P0002) when that
//   position is gone, rather than bringing it back; so is any save of a position id that was
//   deleted, whatever label it carries. The
//   position must carry the quote's id and company, and an existing position id of another quote
//   or company is refused (42501); a missing quote (or another company's) is a missing parent
//   (409 23503). Add-on lines are stored without their costs (every role with quotes reads the
//   position, the customer's portal too). A planned cost goes only with the design it was priced
//   for: a save that changes a position's design, add-ons or quantity leaves its cost unknown
//   unless it brings the cost of what is then stored, and a cost (or bill) brought with a design
//   that was not stored (an older edit replayed) is not taken. Answers nothing.
// - `fill_item_costs`(p_company, p_costs): for the roles that see costs, the planned costs they
//   priced for positions of the company that had none: each entry {"item_id", "design", "extras",
//   "qty", "unit_cost", "bom"} is stored only while the position is still priced from exactly
//   those values and its cost is unknown (once; never over a known cost or for a changed
//   position), the bill only where the position has none; at most 1000 entries (22023 beyond,
//   or for an entry without its position or unit cost). Answers the ids it stored.
// - `delete_quote_item`(p_quote, p_item): deletes the quote's position (one already gone is no
//   failure), labels the rest "P1", "P2", … with sort 0, 1, … in their order, then
//   `recalc_quote`; answers whether it deleted the position.
// - `set_quote_total`(p_quote, p_total): spreads the new total over the positions (their unit
//   prices and add-on lines, marked as set by hand) and the services, then recalculates; a quote
//   without a subtotal to spread over is refused (400 P0001).
// - `quote_to_order`(p_quote, p_order): a "new" production order of the quote's customer with
//   the client-made id p_order, one order position per quote position (its design, bill of
//   materials and sort) and one unit per piece (code, serial 1…qty); the quote becomes
//   "converted"; answers the order's id. A converted quote is refused (400 P0001
//   "already_converted") unless p_order is the order made from it (a repeat whose answer was
//   lost), which is answered again.
// - `scan_unit`(p_code, p_status): sets the unit's stage (for the roles with the production module:
//   owner, admin, production, sales, accountant; 42501 for the others); its position and the order
//   follow their least advanced unit. A code of another company answers 500 P0002 "unit not
//   found", as a code nobody was given.
// Every call is logged with its parameters as the request carried them, refused ones too.
class QuoteProcedures {
public:
    struct Call {
        QString name;
        Json params;
    };

    explicit QuoteProcedures(BackendServer &backend);

    // How many times the totals were recalculated (`recalc_quote`, or `save_quote_item` after its
    // writes), and for which quotes, in order.
    [[nodiscard]] int recalcs() const { return int(_state->recalced.size()); }
    [[nodiscard]] const QStringList &recalcedQuotes() const { return _state->recalced; }
    // The quote ids `create_quote_with_id` and `create_quote_for_measurement` made, in order.
    [[nodiscard]] const QStringList &creations() const { return _state->creations; }
    // Every call of these procedures, in order, and the parameters of each call of one of them.
    [[nodiscard]] const std::vector<Call> &calls() const { return _state->calls; }
    [[nodiscard]] std::vector<Json> callsOf(const QString &name) const;

private:
    struct State {
        QStringList recalced;
        QStringList creations;
        std::vector<Call> calls;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
