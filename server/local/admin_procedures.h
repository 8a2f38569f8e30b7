#pragma once

#include "server/local/mail_out.h"
#include "server/local/backend_server.h"

#include <QString>

#include <memory>
#include <vector>

namespace tesmaro::test {

class SignInService;

// The operator console's procedures on the local backend, for the service's operators only
// (anyone else: 403 42501): `admin_overview` (companies with their counts, people without a
// company, contact requests, messages sent), `admin_insights` (people, the last 30 days, the
// 200 latest app opens, AI readings), `admin_send_email` (at most 500 checked addresses a
// call; a button goes with its http(s) link) and `admin_send_push` (to the members of the
// companies named), both once per `p_request` (HandledRequests), delivered through `mail` as
// printed lines and recorded among the messages, `admin_company_detail` (one company's members, opens, AI readings and what was
// made in it) and `admin_update_company` (its status, "active" or "suspended"; a suspended
// company's members lose their access, see RestTables::rolesOf). The AI costs are not recorded
// locally: they read 0.
class AdminProcedures {
public:
    struct Push {
        QStringList companies;
        QString title;
        QString body;
    };

    AdminProcedures(BackendServer &backend, SignInService &auth, MailOut *mail = nullptr);

    [[nodiscard]] const std::vector<Push> &pushes() const { return _state->pushes; }

private:
    struct State {
        Json messages = Json::array();
        std::vector<Push> pushes;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
