#pragma once

#include <QString>

#include <optional>

namespace tesmaro {

// One column of a VTable: its header label (shown upper-cased), its share of the free width
// or a fixed width (which wins over the share), and whether it holds figures (right-aligned).
struct VCol {
    QString label = {};
    int flex = 1;
    std::optional<double> width = {};
    bool numeric = false;
    bool keepCase = false;  // a unit such as "m²" is headed as written, not in capitals

    [[nodiscard]] QString header() const { return keepCase ? label : label.toUpper(); }
};

} // namespace tesmaro
