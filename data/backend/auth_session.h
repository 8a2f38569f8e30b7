#pragma once

#include "data/backend/auth_user.h"
#include "engine/format_error.h"

#include <QString>

namespace tesmaro {

// A signed-in session of the sign-in service: the tokens, when the access token expires, and
// the user. Kept in the local store as the JSON that toJson writes.
struct AuthSession {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    int expiresIn = 0;
    qint64 expiresAt = 0;  // seconds since the epoch
    AuthUser user;

    // Reads the service's session answer; `nowSeconds` dates an answer that gives only
    // "expires_in". Fails with RecordError when a token or the user is missing.
    [[nodiscard]] static AuthSession fromJson(const Json &json, qint64 nowSeconds);
    [[nodiscard]] Json toJson() const;
    // Milliseconds from `nowMs` until the access token expires (negative once it has).
    [[nodiscard]] qint64 msUntilExpiry(qint64 nowMs) const { return expiresAt * 1000 - nowMs; }
};

} // namespace tesmaro
