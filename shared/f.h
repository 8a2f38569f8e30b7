#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tesmaro {

// How a field of the generic form is edited.
enum class FKind { text, multiline, number, select, date, toggle };

// One field of the generic form. `key` names its value in the initial and the result map
// (callers use the backend's column names).
struct F {
    QString key;
    QString label;
    FKind kind = FKind::text;
    std::vector<std::pair<QString, QString>> options = {}; // value, label: the choices of a select
    bool required = false;
    std::optional<QString> suffix = {}; // unit after the input: "€", "mm", "kg", "%"
    std::optional<QString> hint = {};   // placeholder while the input is empty
    bool half = false;                  // shares a row with the next field when that is half too
    // A number field whose text is not a number is refused with this text; none reads it as blank.
    std::optional<QString> unreadable = {};
};

} // namespace tesmaro
