#pragma once

#include "server/local/mail_out.h"
#include "server/local/backend_server.h"

namespace tesmaro::test {

// `send_quote_email`(p_request, p_quote, p_to, p_message, p_pdf, p_lang) of the hosted backend,
// on the local backend, once per p_request (HandledRequests): the caller must be an active member
// of the quote's company with a role that makes quotes (else 403 42501; another company's quote
// answers 500 P0002 "quote not found", as a missing one); an address that is no e-mail address, a
// language other than the documents' six, or a PDF that is not base64 of a PDF or is longer than
// kMostPdfCharacters is refused (400 22023). Past the daily limit of the company or of the
// caller over all the caller's companies (kDailyLimit e-mails each a UTC day) it answers
// {"ok": false, "code": "limit"}; otherwise the e-mail goes to MailOut, written in p_lang as the
// hosted backend writes it (the user's message or a greeting, the quote attached, the customer
// link: the web-app address with "/?oferta=" and the quote's public token, and the closing with the
// company's name), is counted, the quote gets its sent_at and, while a draft, the status "sent",
// and it answers {"ok": true}.
class QuoteMail {
public:
    static constexpr int kDailyLimit = 100;
    // 15 MiB of PDF as base64.
    static constexpr int kMostPdfCharacters = 20971520;

    QuoteMail(BackendServer &backend, MailOut &mail);
};

} // namespace tesmaro::test
