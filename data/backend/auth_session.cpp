/*
 * Converts a session to and from JSON; one reader serves both the service's answers and the stored
 * text.
 */
#include "data/backend/auth_session.h"

#include "data/records/row_reader.h"

namespace tesmaro {

AuthSession AuthSession::fromJson(const Json &json, qint64 nowSeconds) {
    const RowReader row(json);
    AuthSession session;
    session.accessToken = QString::fromStdString(row.text("access_token"));
    session.refreshToken = QString::fromStdString(row.text("refresh_token"));
    session.tokenType = QString::fromStdString(row.textOr("token_type", "bearer"));
    session.expiresIn = row.wholeOr("expires_in", 0);
    const std::optional<double> expiresAt = row.optNumber("expires_at");
    // A given expiry wins; otherwise it counts from now, so 1000 with a lifetime of 3600 gives
    // 4600. The stored form carries the expiry, so a restart does not lengthen the token's life.
    session.expiresAt = expiresAt ? qint64(*expiresAt) : nowSeconds + session.expiresIn;
    const std::optional<RowReader> user = row.optObject("user");
    if (!user) row.fail("user", "required");
    session.user = user->as<AuthUser>();
    return session;
}

Json AuthSession::toJson() const {
    return {{"access_token", accessToken.toStdString()},
            {"token_type", tokenType.toStdString()},
            {"expires_in", expiresIn},
            {"expires_at", expiresAt},
            {"refresh_token", refreshToken.toStdString()},
            {"user", user.toJson()}};
}

} // namespace tesmaro
