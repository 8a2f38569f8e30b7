#pragma once

#include "server/local/rest_tables.h"

#include <QString>

#include <optional>

namespace tesmaro::test {

// The calls that must happen once (the e-mails and push messages a call sends, invitations) name
// themselves with an id the client makes, `p_request`, as on the hosted backend: the first call
// with an id claims it (in its transaction, so that a call that fails keeps no claim), and a
// repeat of the id, by the user or by the network after a lost answer, answers what the first
// call answered and does nothing more.
class HandledRequests {
public:
    // What the caller's call of this id to the procedure answered before (null for a procedure
    // that returns nothing); none for a new id, which this call then holds. No id is 400 23502;
    // an id another user or procedure used is 409 23505.
    [[nodiscard]] static std::optional<Json> earlier(RestTables &tables, const Json &params, const QString &user,
                                                     const QString &procedure);
    // Keeps the answer of the call for its repeats; answers it.
    static Json keep(RestTables &tables, const Json &params, Json answer);
};

} // namespace tesmaro::test
