#pragma once

#include "server/local/backend_server.h"

#include <QByteArray>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tesmaro::test {

// The customer portal's procedures for the portal screen's tests, serving payloads the test adds
// instead of computing them from the tables (server/local/portal_procedures.h does that), with
// the same parameter names and answers, callable without sign-in: `portal_quote` (the payload of the quote with the token, a "sent" quote
// turning "viewed"; null for an unknown token), `portal_decline` (an open quote turns
// "rejected" with the reason; anything else is refused) and `portal_accept` (an open quote
// turns "accepted" with name, time and signature: {"ok": true}; otherwise {"ok": false} with
// the code "expired", "not_open" or "not_found"). A quote is open while "sent" or "viewed"
// and not past its "valid_until" day.
class FakePortal {
public:
    struct Call {
        std::string name;
        Json params;
        QByteArray bearer;  // the Authorization header's token
    };

    explicit FakePortal(BackendServer &backend);

    // Serves `payload` under its quote's "public_token".
    void add(Json payload);
    // The payload served now under `token` (null when none).
    [[nodiscard]] Json payload(const std::string &token) const;
    [[nodiscard]] std::vector<Call> calls() const { return _state->calls; }
    [[nodiscard]] std::vector<Call> callsOf(const std::string &name) const;

private:
    struct State {
        std::map<std::string, Json> quotes;
        std::vector<Call> calls;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace tesmaro::test
