#pragma once

#include "server/local/mail_out.h"
#include "server/local/backend_server.h"

namespace tesmaro::test {

class SignInService;

// The team procedures of the hosted backend, on the local backend, each once per `p_request`
// (HandledRequests).
// `invite_member`(p_request, p_company, p_email, p_role): the caller must be an active owner or
// admin of the company (else 403 42501); the address (trimmed, lower-cased) must be an e-mail
// address and the role one of the known roles other than "owner" (else 400 22023). A person whose
// confirmed account has that address joins at once with an active membership of that role and is
// told by e-mail and by a notification of the kind kAddedKind (its data: company_id,
// company_name, role): {"joined": true, "emailed": <sent>}; one who is a member already is
// refused (409 23505). Anyone else gets an invitation, one per company and address (a second one
// replaces the role of the waiting one, so a repeated call stores nothing twice), with an e-mail
// that links to sign-up: {"joined": false, "emailed": <sent>}.
// `resend_invite`(p_request, p_invite): the same rule for the caller; an invitation that is
// missing, taken up or another company's is not found (P0002); an e-mail that cannot go
// out is an error (400 P0001), never an answer that passes for success.
// Every invitation e-mail counts against daily limits (a UTC day): kMailsPerCompany of a company,
// kMailsPerUser of a caller over all the caller's companies and kMailsPerAddress to an address
// from all companies; past one of them the call is refused (400, code kLimitCode, details
// "company", "user" or "address") and nothing is stored.
// When a person confirms the address of a new account, every waiting invitation to that address
// becomes an active membership of its role and is stamped `accepted_at`.
class TeamProcedures {
public:
    static constexpr int kMailsPerCompany = 50;
    static constexpr int kMailsPerUser = 50;
    static constexpr int kMailsPerAddress = 3;
    static constexpr const char *kLimitCode = "LIMIT";
    static constexpr const char *kAddedKind = "added_to_company";

    TeamProcedures(BackendServer &backend, SignInService &auth, MailOut &mail);
};

} // namespace tesmaro::test
