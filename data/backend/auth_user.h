#pragma once

#include "engine/format_error.h"

#include <QString>

#include <optional>
#include <vector>

namespace tesmaro {

// A user of the sign-in service, as its answers describe one.
struct AuthUser {
    QString id;
    QString email;  // empty when the user has none
    // The user's sign-in identities; none when the answer left the list out. The service answers
    // a sign-up for an address that already has an account with a present but empty list.
    std::optional<std::vector<Json>> identities;
    Json userMetadata = Json::object();

    // Fails with RecordError when "id" is missing or not a text.
    [[nodiscard]] static AuthUser fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    // The metadata entry "full_name" when it is a text, else empty.
    [[nodiscard]] QString fullName() const;
};

} // namespace tesmaro
