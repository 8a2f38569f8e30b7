#pragma once

#include "data/backend/auth_session.h"
#include "data/backend/auth_user.h"

#include <optional>

namespace tesmaro {

// What a sign-in, sign-up or code check answered: a session when the user is now signed in,
// and the user the answer named (also without a session, as a sign-up awaiting confirmation).
struct AuthResponse {
    std::optional<AuthSession> session;
    std::optional<AuthUser> user;
};

} // namespace tesmaro
