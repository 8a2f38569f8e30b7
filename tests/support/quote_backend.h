#pragma once

#include "tests/support/test_backend.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace tesmaro::test {

// The quote procedures of the hosted backend as the repository relies on them, on the local
// backend: `create_quote_with_id` makes a draft with its number ("Q-0001", …), token and
// defaults (an id that exists is refused as a duplicate key, 409); `recalc_quote` sets each
// position's line total and the quote's totals; `set_quote_total` spreads a new total over the
// positions' unit prices and the services' prices in one proportion, discount and VAT rates kept,
// and recalculates (a quote without a subtotal to spread is refused, 400). Every call is logged
// with its parameters, as the request carried them.
class QuoteBackend {
public:
    struct Call {
        QString name;
        Json params;
    };

    explicit QuoteBackend(TestBackend &backend);

    // The quote ids `recalc_quote` was called with, in order.
    [[nodiscard]] const QStringList &recalcs() const { return _state->recalcs; }
    [[nodiscard]] const QStringList &creations() const { return _state->creations; }
    // Every call of the three procedures, in order.
    [[nodiscard]] const std::vector<Call> &calls() const { return _state->calls; }
    // The parameters of each call of one procedure, in order.
    [[nodiscard]] std::vector<Json> callsOf(const QString &name) const;

private:
    struct State {
        int numbers = 0;
        QStringList recalcs;
        QStringList creations;
        std::vector<Call> calls;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
