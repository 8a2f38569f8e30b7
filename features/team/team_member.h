#pragma once

#include "engine/format_error.h"

#include <QString>

#include <optional>

namespace tesmaro {

// One member of the company as the team page shows it, read from a `memberships` row with its
// embedded profile (which, like its fields, may be missing).
struct TeamMember {
    QString userId;
    QString role;
    QString email;       // empty without one
    QString displayName; // the full name, else the e-mail before its "@"
    QString initials;    // of the display name; "?" without one
    bool active = false; // only a JSON true gives access
    bool self = false;   // the signed-in user

    [[nodiscard]] static TeamMember fromRow(const Json &row, const std::optional<QString> &signedIn);
    // The first whole character (as a reader sees it: an emoji or a letter with its marks is
    // never split) of the first two words, upper-cased; "?" when there is none.
    [[nodiscard]] static QString initialsOf(const QString &name);

    [[nodiscard]] bool owner() const { return role == QLatin1String("owner"); }
    // Whether a viewer who manages the team may change this membership: never the owner's or
    // the viewer's own.
    [[nodiscard]] bool editableBy(bool manager) const { return manager && !owner() && !self; }
};

} // namespace tesmaro
