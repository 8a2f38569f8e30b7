#pragma once

#include <QString>

#include <chrono>

namespace tesmaro {

// The settings fixed by the build, each overridable at run time by an environment variable
// (TESMARO_BACKEND_URL, TESMARO_BACKEND_KEY, TESMARO_WEB_APP_URL, TESMARO_SUPPORT_EMAIL,
// TESMARO_PIN_PEPPER, TESMARO_STATEMENT_LIMIT_MS) so that tests and local runs can point the
// program at a local backend.
struct BuildSettings {
    [[nodiscard]] static QString backendUrl();
    [[nodiscard]] static QString backendKey();
    [[nodiscard]] static QString webAppUrl();
    [[nodiscard]] static QString supportEmail();
    [[nodiscard]] static QString pinPepper();
    [[nodiscard]] static QString buildId();
    // The User-Agent of the program's requests: its name and build, no browser's words.
    [[nodiscard]] static QString userAgent();
    // The backend's statement time limit: after a write whose answer was lost, the outbox waits
    // this long before it sends again. A value that is no positive number of milliseconds keeps
    // the build's.
    [[nodiscard]] static std::chrono::milliseconds statementLimit();
};

} // namespace tesmaro
