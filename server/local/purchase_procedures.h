#pragma once

#include "server/local/backend_server.h"

#include <memory>
#include <vector>

namespace tesmaro::test {

// The purchasing procedure of the hosted backend, on the local backend:
// `create_purchase_order`(p_id, p_company, p_supplier) makes a "draft" order with the client's id
// for one of the company's suppliers, numbered "PO-0001", … per company, with a total of 0, and
// answers its id as text. The same call again answers the same order; another row with that id is
// a duplicate (409 23505). Like the purchase tables it is for the cost roles (owner, admin, accountant) of an
// active membership only (403 42501); a supplier of another company or none is refused (500
// P0002). Every call's parameters are kept, in order, refused ones too.
// `receive_purchase_order`(p_id, p_order) books, for every line with an article, what is open on
// it (ordered less received) as a "purchase" stock move noted with the order's number, marks the
// line received and the order "received", and answers the number of lines booked. Each move's id
// is made from the receipt's id (the client's) and the line's, so the same call again books
// nothing and answers the same; a second receipt finds nothing open. For the cost roles (403
// 42501); an order that does not exist, or is another company's, is refused (P0002). Its calls
// are kept apart.
class PurchaseProcedures {
public:
    explicit PurchaseProcedures(BackendServer &backend);

    [[nodiscard]] const std::vector<Json> &calls() const { return _state->calls; }
    [[nodiscard]] const std::vector<Json> &receipts() const { return _state->receipts; }

private:
    struct State {
        std::vector<Json> calls;
        std::vector<Json> receipts;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
