#pragma once

#include "engine/format_error.h"

#include <QString>

namespace tesmaro {

// One active membership of the signed-in user: the company and the role held in it.
class Company {
public:
    Company(QString id, QString name, QString role, bool suspended);

    // A `memberships` row with its embedded company {"role", "companies": {"id", "name",
    // "status"}}; fails with RecordError when a value is missing or of the wrong type.
    [[nodiscard]] static Company fromMembership(const Json &row);
    // An entry of the offline copy: {"id", "name", "role", "suspended"}.
    [[nodiscard]] static Company fromCopy(const Json &entry);
    [[nodiscard]] Json toCopy() const;

    [[nodiscard]] const QString &id() const { return _id; }
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &role() const { return _role; }
    // The company's status is "suspended".
    [[nodiscard]] bool suspended() const { return _suspended; }
    // Costs, margins and purchase prices are shown and loaded for owners, admins and accountants.
    [[nodiscard]] bool canSeeCosts() const;

    friend bool operator==(const Company &, const Company &) = default;

private:
    QString _id;
    QString _name;
    QString _role;
    bool _suspended;
};

} // namespace tesmaro
