#pragma once

#include "server/local/test_auth.h"
#include "server/local/test_backend.h"

#include <memory>
#include <vector>

namespace tesmaro::test {

// The company procedure of the hosted backend, on the local backend: `create_company` makes an
// "active" company named by `p_name` (as given, with `city` and `phone`) and an active "owner"
// membership of the calling user, and answers the company's id. Every call's parameters are
// kept, in order.
class CompanyProcedures {
public:
    CompanyProcedures(TestBackend &backend, TestAuth &auth);

    [[nodiscard]] const std::vector<Json> &calls() const { return _state->calls; }

private:
    struct State {
        std::vector<Json> calls;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
