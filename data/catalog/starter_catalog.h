#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace tesmaro {

// The constant data behind the built-in demo catalogue and the starter catalogue that a new
// company is seeded with. Both share their colours, glass types, hardware and shutter extras;
// their profile articles differ in codes, waste and thresholds. Names are fixed Albanian texts.
struct StarterCatalog {
    // Face widths and allowances in the order of SystemGeometry's fields.
    struct Geometry {
        double frameFace, mullionFace, sashFace, sashOverlap, thresholdFace, weldAllowance,
            mullionAllowance, glassGapFixed, glassGapSash, reinforcementDeduction;
        bool welded;
    };

    struct Colour {
        std::string_view code;
        std::string_view name;
        std::string_view hex;
        double surchargePct;
        bool foil;
        std::string_view demoId;
    };

    struct Glass {
        std::string_view code;
        std::string_view name;  // the composition
        int panes;
        double thicknessMm;
        std::optional<double> ug;
        double priceM2;
        // The price × 0.6, rounded to cents.
        [[nodiscard]] double costM2() const;
    };

    // A profile article: unit "m", prices per metre, bar length in mm.
    struct Profile {
        std::string_view kind;
        std::string_view name;
        double sellPrice;
        double costPrice;
        std::optional<int> barLengthMm;
    };

    struct DemoProfile {
        Profile profile;
        std::string_view refId;  // the article id is the system id, "-" and this
        std::string_view code;
        double wastePct;
        bool colorDependent;
    };

    struct DemoSystem {
        std::string_view id;
        std::string_view name;
        std::optional<double> uf;
        std::string_view material;
        Geometry geometry;
        std::span<const DemoProfile> profiles;
    };

    struct SeedProfile {
        Profile profile;
        std::string_view codeSuffix;  // the code is the system's prefix, "-" and this
    };

    struct SeedSystem {
        std::string_view brand;
        std::string_view name;
        std::string_view material;
        int sort;
        std::string_view codePrefix;
        Geometry geometry;
        std::span<const SeedProfile> profiles;
    };

    // A hardware article with the norm rule that consumes it.
    struct Hardware {
        std::string_view code;
        std::string_view name;
        std::string_view seedKind;  // the demo gives every one the kind "hardware"
        std::string_view unit;
        double sellPrice;
        double costPrice;
        std::string_view qtyFormula;
        std::optional<std::string_view> opening;  // none: every product
        bool inDemo;
        std::string_view demoId;
        std::string_view demoCode;
        double demoWastePct;
    };

    // Roller shutters, their motors, add-ons and extension profiles.
    struct Extra {
        std::string_view code;
        std::string_view name;
        std::string_view kind;
        std::string_view unit;
        double sellPrice;
        double costPrice;
        bool inDemo;
    };

    struct Panel {
        std::string_view id;  // the built-in panel's id
        std::string_view code;  // the seeded panel article's code
        std::string_view name;
        std::string_view unit;
        double priceM2;
        double costM2;
        double minArea;
    };

    [[nodiscard]] static std::span<const Colour> colours();
    [[nodiscard]] static std::span<const Glass> glasses();
    [[nodiscard]] static std::span<const DemoSystem> demoSystems();
    [[nodiscard]] static std::span<const SeedSystem> seedSystems();
    [[nodiscard]] static std::span<const Hardware> hardware();
    [[nodiscard]] static std::span<const Extra> extras();
    [[nodiscard]] static const Panel &panel();

    static constexpr double glassMinArea = 0.4;
    static constexpr int profileMinStock = 30;
    static constexpr int hardwareMinStock = 10;  // none for the kind "other"
    static constexpr std::string_view warehouseName = "Magazina";

    // Seeded profiles: waste 8 % for glazing beads, 5 % for the rest; reinforcements and
    // thresholds are not colour-dependent.
    [[nodiscard]] static double seedWastePct(std::string_view kind);
    [[nodiscard]] static bool seedColorDependent(std::string_view kind);
};

} // namespace tesmaro
