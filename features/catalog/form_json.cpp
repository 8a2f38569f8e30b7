/*
 * Converts between the QVariantMap of a form and the JSON of a row. Reading goes through text and
 * number, which turn absent or unusable entries into an empty text or nullopt; the OrNull variants
 * build on them and produce JSON null. In the other direction, initial makes a starting value from
 * a row.
 */
#include "features/catalog/form_json.h"

namespace tesmaro {

std::optional<double> FormJson::number(const QVariantMap &form, const QString &key) {
    const QVariant value = form.value(key);
    // Tested before the conversion so that a blank stays distinct from 0: callers pick their own
    // default with value_or, and a typed 0 survives.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

QString FormJson::text(const QVariantMap &form, const QString &key) {
    const QVariant value = form.value(key);
    return value.isValid() ? value.toString() : QString();
}

Json FormJson::textOrNull(const QVariantMap &form, const QString &key) {
    // Trimmed here but not in text, so an entry of spaces becomes null and " AB " is stored as
    // "AB".
    const QString value = text(form, key).trimmed();
    return value.isEmpty() ? Json(nullptr) : Json(value.toStdString());
}

Json FormJson::numberOrNull(const QVariantMap &form, const QString &key) {
    const auto value = number(form, key);
    return value ? Json(*value) : Json(nullptr);
}

bool FormJson::flag(const QVariantMap &form, const QString &key) {
    return form.value(key).toBool();
}

// Numbers come out as double even when the JSON holds an integer. An array or object gives an
// invalid QVariant, just like a missing key.
QVariant FormJson::initial(const Json &row, const char *key) {
    const auto found = row.find(key);
    if (found == row.end() || found->is_null()) return {};
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    if (found->is_boolean()) return found->get<bool>();
    if (found->is_number()) return found->get<double>();
    return {};
}

Json FormJson::one(const char *key, Json value) {
    Json out = Json::object();
    out[key] = std::move(value);
    return out;
}

Json FormJson::two(const char *key, Json value, const char *key2, Json value2) {
    Json out = one(key, std::move(value));
    out[key2] = std::move(value2);
    return out;
}

FormOptions catalogFormOptions(QVariantMap initial, bool canDelete,
                               std::function<std::optional<QString>(const QVariantMap &)> validate) {
    FormOptions options;
    options.initial = std::move(initial);
    options.canDelete = canDelete;
    options.validate = std::move(validate);
    return options;
}

} // namespace tesmaro
