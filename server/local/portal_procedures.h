#pragma once

#include "server/local/backend_server.h"

namespace tesmaro::test {

// The customer portal's procedures of the hosted backend, on the local backend, computed from the
// tables and callable without sign-in. A quote is reached only by its public token, and only once
// it left the drafts; it is open while "sent" or "viewed".
// - `portal_quote`(p_token): the portal payload of the quote: its company (the columns the
//   documents print), the quote, its customer (without the company's notes on them), its
//   positions in order (never their costs), the company's images as base64 by kind, and the
//   systems, glass types and colours the positions name. A "sent" quote turns "viewed" with
//   viewed_at. Null for an unknown token or a draft.
// - `portal_decline`(p_token, p_reason): an open quote turns "rejected" with the reason; anything
//   else is refused (400 P0001 "not_open").
// - `portal_accept`(p_token, p_name, p_signature): an open quote within its valid_until day turns
//   "accepted" with the name, the time and the signature (base64 PNG): {"ok": true}; otherwise
//   {"ok": false} with the code "not_found", "expired", "not_open" or "invalid" (no name, or a
//   signature that is no PNG).
// A decline or an acceptance notifies every active member of the company ("quote_declined" or
// "quote_accepted", with the quote's id under "quote_id").
class PortalProcedures {
public:
    explicit PortalProcedures(BackendServer &backend);
};

} // namespace tesmaro::test
