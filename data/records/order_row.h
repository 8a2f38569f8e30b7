#pragma once

#include "data/records/customer.h"
#include "engine/format_error.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace tesmaro {

// A production order: an `orders` row with its embedded customer.
struct OrderRow {
    std::string id{};
    std::string number{};
    std::string status{};
    QDateTime createdAt{};
    std::optional<Customer> customer{};
    std::optional<QDateTime> dueDate{};
    std::optional<std::string> quoteId{};

    [[nodiscard]] static OrderRow fromJson(const Json &json);
};

} // namespace tesmaro
