#pragma once

#include "server/local/backend_server.h"

#include <QString>

namespace tesmaro::test {

// The social calendar's backend side on the local backend: its single `social_account` row is
// there from the start (as the hosted schema's migration makes it), and the "social" server
// function answers that checking the connection and publishing need the hosted backend's
// services: 501 not_available_locally with a message that says so.
class SocialFunction {
public:
    explicit SocialFunction(BackendServer &backend);

    [[nodiscard]] static QString notAvailableText();
};

} // namespace tesmaro::test
