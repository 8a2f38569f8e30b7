#pragma once

#include "engine/format_error.h"
#include "shared/form_options.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tesmaro {

// Reading the values of a saved form for a backend row (blanks of the form are invalid values).
struct FormJson {
    [[nodiscard]] static std::optional<double> number(const QVariantMap &form, const QString &key);
    [[nodiscard]] static QString text(const QVariantMap &form, const QString &key);
    // The text, or null when the form gave none.
    [[nodiscard]] static Json textOrNull(const QVariantMap &form, const QString &key);
    // The number, or null when the form gave none.
    [[nodiscard]] static Json numberOrNull(const QVariantMap &form, const QString &key);
    [[nodiscard]] static bool flag(const QVariantMap &form, const QString &key);
    [[nodiscard]] static Json of(const QString &text) { return text.toStdString(); }
    // A JSON value of a row as a form's starting value: texts and numbers as they are, null or
    // missing as none.
    [[nodiscard]] static QVariant initial(const Json &row, const char *key);
    // An object of one or two columns, made outside the coroutines that send it (brace lists
    // of JSON inside a coroutine's lambda trip the compiler).
    [[nodiscard]] static Json one(const char *key, Json value);
    [[nodiscard]] static Json two(const char *key, Json value, const char *key2, Json value2);
};

// The options of a catalogue editor's form.
[[nodiscard]] FormOptions catalogFormOptions(QVariantMap initial, bool canDelete,
                                             std::function<std::optional<QString>(const QVariantMap &)> validate = {});

} // namespace tesmaro
