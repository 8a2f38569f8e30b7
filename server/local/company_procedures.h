#pragma once

#include "server/local/sign_in_service.h"
#include "server/local/backend_server.h"

#include <memory>
#include <vector>

namespace tesmaro::test {

// The company procedure of the hosted backend, on the local backend: `create_company` makes an
// "active" company with the client's id `p_id`, named by `p_name` (as given, with `city` and
// `phone`), and an active "owner" membership of the calling user, and answers the company's id.
// A call again with the id of a company the caller already owns answers that id and changes
// nothing (a retry after a lost answer); another's id is a duplicate (23505). A user owns at most
// kCompaniesPerUser companies: another one is refused (400, code "LIMIT", details "companies").
// Every call's parameters are kept, in order.
// `leave_company`(p_company): the calling user's membership of the company goes (active or not,
// the company suspended or not); the owner cannot leave (42501), and a company the caller is no
// member of is not found (500 P0002).
class CompanyProcedures {
public:
    static constexpr int kCompaniesPerUser = 5;

    CompanyProcedures(BackendServer &backend, SignInService &auth);

    [[nodiscard]] const std::vector<Json> &calls() const { return _state->calls; }

private:
    struct State {
        std::vector<Json> calls;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
