#pragma once

#include "tests/support/test_backend.h"

#include <QStringList>

#include <memory>

namespace tesmaro::test {

// The quote procedures of the hosted backend as the repository relies on them, on the local
// backend: `create_quote_with_id` makes a draft with its number ("Q-0001", …), token and
// defaults (an id that exists is refused as a duplicate key, 409), and `recalc_quote` sets each
// position's line total and the quote's totals. Both keep a log of the quotes they were called for.
class QuoteBackend {
public:
    explicit QuoteBackend(TestBackend &backend);

    // The quote ids `recalc_quote` was called with, in order.
    [[nodiscard]] const QStringList &recalcs() const { return _state->recalcs; }
    [[nodiscard]] const QStringList &creations() const { return _state->creations; }

private:
    struct State {
        int numbers = 0;
        QStringList recalcs;
        QStringList creations;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
