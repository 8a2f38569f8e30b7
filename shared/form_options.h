#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tesmaro {

// The optional parts of a form: the starting values by key (any value types; a missing key or
// an invalid QVariant is none), the save button's label ("Save" when none), whether "Delete"
// is offered, and the caller's own check of a result, which answers an error text or none.
struct FormOptions {
    QVariantMap initial = {};
    std::optional<QString> saveLabel = {};
    bool canDelete = false;
    std::function<std::optional<QString>(const QVariantMap &)> validate = {};
};

} // namespace tesmaro
