/*
 * Turns the sign-in service's JSON for a user into an AuthUser and back, under the same keys, so
 * that fromJson can read what toJson wrote.
 */
#include "data/backend/auth_user.h"

#include "data/records/row_reader.h"

namespace tesmaro {

AuthUser AuthUser::fromJson(const Json &json) {
    const RowReader row(json);
    AuthUser user;
    user.id = QString::fromStdString(row.text("id"));
    user.email = QString::fromStdString(row.textOr("email", ""));
    if (const Json *identities = row.find("identities"); identities != nullptr && identities->is_array()) {
        user.identities = std::vector<Json>(identities->begin(), identities->end());
    }
    // Metadata that is missing, null or otherwise no object leaves the default empty object in
    // place.
    if (const Json *metadata = row.find("user_metadata"); metadata != nullptr && metadata->is_object()) {
        user.userMetadata = *metadata;
    }
    return user;
}

Json AuthUser::toJson() const {
    Json json = {{"id", id.toStdString()}, {"email", email.toStdString()}};
    // An unset list is left out, since writing [] would read back as present but empty.
    if (identities) json["identities"] = Json(*identities);
    json["user_metadata"] = userMetadata;
    return json;
}

QString AuthUser::fullName() const {
    const auto found = userMetadata.find("full_name");
    if (found == userMetadata.end() || !found->is_string()) return {};
    return QString::fromStdString(found->get<std::string>());
}

} // namespace tesmaro
