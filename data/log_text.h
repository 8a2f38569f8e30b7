#pragma once

#include <QString>

#include <exception>

namespace tesmaro {

// A failure as a log line may name it: its kind and codes, never its message. Messages of the
// JSON parser quote the text they read (a stored session, a refresh token), the backend's quote
// the values it refused and the store's name the keys it failed on, so none of them is logged.
class LogText {
public:
    // "HTTP 409 23505", "time-out", "transport failure (Connection refused)", "JSON parse error
    // 101", "store failure", "sign-in refusal 400 otp_expired", ...
    [[nodiscard]] static QString kindOf(const std::exception_ptr &error);
    [[nodiscard]] static QString kindOf(const std::exception &error);
};

} // namespace tesmaro
