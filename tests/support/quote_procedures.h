#pragma once

#include "tests/support/test_backend.h"

#include <memory>

namespace tesmaro::test {

// The quote procedures of the hosted backend, on the local backend: `create_quote_with_id`
// (a new "draft" quote with the given id; an id that exists is refused as a duplicate key, 409)
// and `recalc_quote` (sets the quote's "total" to the sum of qty × price of its positions).
class QuoteProcedures {
public:
    explicit QuoteProcedures(TestBackend &backend);

    [[nodiscard]] int recalcs() const { return _state->recalcs; }

private:
    struct State {
        int recalcs = 0;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
