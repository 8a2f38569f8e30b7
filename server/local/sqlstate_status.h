#pragma once

#include <QString>

namespace tesmaro::test {

// The HTTP status the REST service answers an error code with: PostgreSQL's SQLSTATEs by the REST
// service's documented table (P0001 400, other P0 codes 500, 23503 and 23505 409, 42501 403 for a
// signed-in caller and 401 for the anonymous role, 40xxx 500, …, anything else 400), and the REST
// service's own PGRSTnnn codes by theirs. The local backend answers every refusal through this,
// so that a client that reads a status meets the status the hosted service gives.
[[nodiscard]] int httpStatusOf(const QString &code, bool signedIn, const QString &message = {});

} // namespace tesmaro::test
