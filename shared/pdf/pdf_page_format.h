/*
 * Holds sheet sizes in points, 72 to the inch. mm(210) gives about 595.276 and a4() a rounded
 * 595.28, so the exact comparison finds them unequal.
 */
#pragma once

namespace tesmaro {

// The size of a sheet in points.
struct PdfPageFormat {
    double width = 0;
    double height = 0;

    [[nodiscard]] static constexpr double mm(double millimetres) { return millimetres * 72.0 / 25.4; }
    [[nodiscard]] static constexpr PdfPageFormat a4() { return {595.28, 841.89}; }
    [[nodiscard]] static constexpr PdfPageFormat a4Landscape() { return {841.89, 595.28}; }

    friend constexpr bool operator==(const PdfPageFormat &, const PdfPageFormat &) = default;
};

} // namespace tesmaro
