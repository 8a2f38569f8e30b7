#pragma once

#include "engine/format_error.h"

#include <optional>
#include <string>

namespace tesmaro {

// A `customers` row, or the customer embedded as "customers" in quotes and orders.
struct Customer {
    std::string id{};
    std::string name{};
    std::string kind = "person";  // or "business"
    std::optional<std::string> phone{};
    std::optional<std::string> email{};
    std::optional<std::string> address{};
    std::optional<std::string> city{};
    std::optional<std::string> businessNo{};
    std::optional<std::string> notes{};

    [[nodiscard]] static Customer fromJson(const Json &json);
    // The customer embedded under "customers" in a quote or order row; none unless it is an object.
    [[nodiscard]] static std::optional<Customer> embeddedIn(const Json &row);
};

} // namespace tesmaro
