#pragma once

#include "engine/format_error.h"

#include <optional>
#include <string>

namespace tesmaro {

// One service line of a quote (transport, installation and the like), an element of the
// quotes' "services" column.
struct QuoteService {
    std::string kind = "other";
    std::string name{};
    double qty = 1;
    std::string unit = "paushall";
    double price = 0;  // per unit

    struct Changes {
        std::optional<std::string> name{};
        std::optional<double> price{};
        std::optional<double> qty{};
        std::optional<std::string> unit{};
    };

    [[nodiscard]] static QuoteService fromJson(const Json &json);
    [[nodiscard]] Json toJson() const;
    // A new line with the given values; `kind` and the rest are copied.
    [[nodiscard]] QuoteService copyWith(const Changes &changes) const;
};

} // namespace tesmaro
