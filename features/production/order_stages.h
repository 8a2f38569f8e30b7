#pragma once

#include <array>
#include <string_view>

namespace tesmaro {

// The production stages of orders and units, in their working order. "cancelled" is a status
// but no stage.
class OrderStages {
public:
    OrderStages() = delete;

    static constexpr std::array<std::string_view, 11> kCodes{"new",      "materials", "cutting", "welding",
                                                             "cleaning", "assembly",  "beads",   "glazing",
                                                             "ready",    "installing", "done"};

    // The stage's place in kCodes; -1 for any other status.
    [[nodiscard]] static constexpr int indexOf(std::string_view status) {
        for (std::size_t i = 0; i < kCodes.size(); ++i) {
            if (kCodes[i] == status) return static_cast<int>(i);
        }
        return -1;
    }
};

} // namespace tesmaro
