/*
 * Holds the starter data as compile-time tables and hands them out as read-only views. Geometries
 * and most profile articles are written once and shared: the demo rows wrap them with ids, codes,
 * waste and colour dependence, while the seed rows add only a code suffix and leave waste and
 * colour dependence to `seedWastePct` and `seedColorDependent`. The tables live as long as the
 * program, so the spans and string views taken from them stay valid.
 */
#include "data/catalog/starter_catalog.h"

#include "engine/money.h"

namespace tesmaro {
namespace {

using Geometry = StarterCatalog::Geometry;
using Profile = StarterCatalog::Profile;

// The values are positional: faces of 64 for the frame, 84 for the mullion and 76 for the sash,
// overlap 8, threshold 20, weld allowance 3, mullion allowance 2, glass gaps 12 and 12,
// reinforcement deduction 25. All ten are doubles, so two swapped values still compile.
constexpr Geometry pvc70Geometry{64, 84, 76, 8, 20, 3, 2, 12, 12, 25, true};
// Not welded, hence a weld allowance of 0; the deduction is 0 as well, and neither aluminium
// profile list has a reinforcement.
constexpr Geometry alu65Geometry{54, 74, 72, 6, 20, 0, 2, 12, 12, 0, false};

// Kind, name, sell price, cost price, bar length: this frame sells at 7.80 a metre, costs 4.90 and
// comes in bars of 6.5 m. The kind must be spelled exactly, because the seed rules at the end
// compare it as text.
constexpr Profile pvcFrame{"frame", "Rama PVC 70", 7.80, 4.90, 6500};
constexpr Profile pvcSash{"sash", "Krah PVC 70", 8.60, 5.40, 6500};
constexpr Profile pvcMullion{"mullion", "Mbajtëse PVC 70", 9.20, 5.80, 6500};
constexpr Profile pvcBead{"glazing_bead", "Llajsne PVC", 1.40, 0.80, 6000};
constexpr Profile pvcReinforcement{"reinforcement", "Armaturë çeliku 1.5 mm", 2.10, 1.30, 6000};
constexpr Profile aluFrame{"frame", "Rama alumini 65 termik", 19.50, 12.80, 6500};
constexpr Profile aluSash{"sash", "Krah alumini 65 termik", 21.00, 13.90, 6500};
constexpr Profile aluMullion{"mullion", "Mbajtëse alumini 65", 22.50, 14.60, 6500};
constexpr Profile aluBead{"glazing_bead", "Llajsne alumini", 3.20, 1.90, 6500};
// The demo cuts both systems' thresholds from this one, without a stock bar length.
constexpr Profile demoThreshold{"threshold", "Prag alumini", 14.00, 8.50, std::nullopt};
// The seed's thresholds do have a bar length, 6000 mm, and the aluminium system gets a dearer one
// of its own.
constexpr Profile seedPvcThreshold{"threshold", "Prag alumini", 14.00, 8.50, 6000};
constexpr Profile seedAluThreshold{"threshold", "Prag alumini termik", 16.00, 9.50, 6000};

// Article ids combine the system id and the row's id, so the frame becomes "demo-pvc70-demo-pf".
// That prefix also keeps the threshold's ids apart, as "demo-th" stands in both demo lists.
constexpr std::array<StarterCatalog::DemoProfile, 6> demoPvcProfiles{{
    {pvcFrame, "demo-pf", "D-PVC70-R", 6, true},
    {pvcSash, "demo-ps", "D-PVC70-K", 6, true},
    {pvcMullion, "demo-pm", "D-PVC70-M", 6, true},
    {pvcBead, "demo-pb", "D-PVC70-L", 8, true},
    {pvcReinforcement, "demo-st", "D-ARM-15", 4, false},
    {demoThreshold, "demo-th", "D-PRAG-AL", 3, false},
}};

constexpr std::array<StarterCatalog::DemoProfile, 5> demoAluProfiles{{
    {aluFrame, "demo-af", "D-ALU65-R", 5, true},
    {aluSash, "demo-as", "D-ALU65-K", 5, true},
    {aluMullion, "demo-am", "D-ALU65-M", 5, true},
    {aluBead, "demo-ab", "D-ALU-L", 6, true},
    {demoThreshold, "demo-th", "D-PRAG-AL", 3, false},
}};

// Both demo systems carry the material "pvc", the aluminium one too.
constexpr std::array<StarterCatalog::DemoSystem, 2> demoSystemRows{{
    {"demo-pvc70", "PVC 70 · 5 dhoma (demo)", 1.3, "pvc", pvc70Geometry, demoPvcProfiles},
    {"demo-alu65", "Alumin 65 termik (demo)", std::nullopt, "pvc", alu65Geometry, demoAluProfiles},
}};

// The suffix follows the system's prefix: "R" under "P70" gives the code "P70-R". A suffix has to
// be unique within its own list only.
constexpr std::array<StarterCatalog::SeedProfile, 6> seedPvcProfiles{{
    {pvcFrame, "R"},
    {pvcSash, "K"},
    {pvcMullion, "M"},
    {pvcBead, "L"},
    {pvcReinforcement, "ARM"},
    {seedPvcThreshold, "PRAG"},
}};

constexpr std::array<StarterCatalog::SeedProfile, 5> seedAluProfiles{{
    {aluFrame, "R"},
    {aluSash, "K"},
    {aluMullion, "M"},
    {aluBead, "L"},
    {seedAluThreshold, "PRAG"},
}};

// The profile spans point into the arrays above, so those must be defined first and keep static
// storage. The differing prefixes "P70" and "A65" keep equal suffixes from colliding.
constexpr std::array<StarterCatalog::SeedSystem, 2> seedSystemRows{{
    {"PVC", "PVC 70 · 5 dhoma", "pvc", 0, "P70", pvc70Geometry, seedPvcProfiles},
    {"ALU", "Alumin 65 termik", "aluminium", 1, "A65", alu65Geometry, seedAluProfiles},
}};

// The number is the surcharge in percent and the flag after it marks a foil; white alone has
// neither.
constexpr std::array<StarterCatalog::Colour, 4> colourRows{{
    {"9016", "E bardhë", "#FFFFFF", 0, false, "demo-c-white"},
    {"7016", "Antracit RAL 7016", "#3B4045", 18, true, "demo-c-anth"},
    {"GO", "Dru lisi (Golden Oak)", "#B47A3C", 22, true, "demo-c-oak"},
    {"9005", "E zezë mat RAL 9005", "#1E1E1E", 20, true, "demo-c-black"},
}};

constexpr std::array<StarterCatalog::Glass, 37> glassRows{{
    {"XH-01", "4mm Float / 16 / 4mm Float", 2, 24, 2.6, 27.42},
    {"XH-02", "4mm Float / 16 / 4mm Low-E (CG Premium)", 2, 24, 1.1, 29.97},
    {"XH-03", "4mm Solar (CG Solar) / 16 / 4mm Float", 2, 24, 1.1, 30.81},
    {"XH-04", "4mm Solar (CG Solar) / 16 / 4mm Low-E (CG Premium)", 2, 24, 1.1, 32.51},
    {"XH-05", "4mm Parsoll GREY / 16 / 4mm Low-E (CG Premium)", 2, 24, 1.1, 42.68},
    {"XH-06", "4mm Stopsoll (Kaft, Kalter, Gjelbert) / 16 / 4mm Low-E", 2, 24, 1.1, 50.31},
    {"XH-07", "4mm MATT (Qumeshte) / 16 / 4mm Low-E", 2, 24, 1.1, 35.90},
    {"XH-08", "4mm MATT (Qumeshte) / 16 / 4mm Float", 2, 24, 2.7, 35.05},
    {"XH-09", "4mm Solar / 16 / 4mm MATT (Qumeshte)", 2, 24, 1.1, 37.59},
    {"XH-10", "4mm GRIZ (Qorr) / 16 / 4mm Low-E", 2, 24, 1.1, 32.51},
    {"XH-11", "4mm GRIZ (Qorr) / 16 / 4mm Float", 2, 24, 2.7, 29.97},
    {"XH-12", "4mm Solar / 16 / 4mm GRIZ (Qorr)", 2, 24, 1.1, 33.36},
    {"XH-13", "4mm Solar / 16 / 4mm Float / 16 / 4mm Low-E", 3, 44, 0.5, 46.37},
    {"XH-14", "4mm Solar / 16 / 4mm Float / 16 / 4mm Float", 3, 44, 0.8, 44.68},
    {"XH-15", "4mm Float / 16 / 4mm Float / 16 / 4mm Low-E", 3, 44, 0.9, 42.14},
    {"XH-16", "4mm Low-E / 16 / 4mm Float / 16 / 4mm Low-E", 3, 44, 0.6, 43.83},
    {"XH-17", "4mm Solar / 16 / 4mm MATT (Qumeshte) / 16 / 4mm Low-E", 3, 44, 0.5, 51.46},
    {"XH-18", "4mm Solar / 16 / 4mm MATT (Qumeshte) / 16 / 4mm Float", 3, 44, 0.8, 50.61},
    {"XH-19", "4mm Float / 16 / 4mm MATT (Qumeshte) / 16 / 4mm Low-E", 3, 44, 0.9, 48.07},
    {"XH-20", "4mm Solar / 16 / 4mm GRIZ (Qorr) / 16 / 4mm Low-E", 3, 44, 0.5, 48.07},
    {"XH-21", "4mm Solar / 16 / 4mm GRIZ (Qorr) / 16 / 4mm Float", 3, 44, 0.8, 45.53},
    {"XH-22", "4mm Stopsoll (Kaft, Kalter, Gjelbert) / 16 / 4mm Float / 16 / 4mm Low-E", 3, 44, 1, 43.83},
    {"XH-23", "33.1 Solar / 14 / 4mm Float / 14 / 33.1 Low-E", 3, 44.8, 0.6, 40.44},
    {"XH-24", "4mm Float / 16 / 4mm GRIZ (Qorr) / 16 / 4mm Low-E", 3, 44, 0.9, 49.76},
    {"XH-25", "4mm Float / 16 / 4mm Float / 16 / 4mm Float", 3, 44, 1.7, 45.53},
    {"XH-26", "4mm Low-E / 16 / 4mm MATT (Qumeshte) / 16 / 4mm Low-E", 3, 44, 0.6, 59.93},
    {"XH-27", "4mm Low-E / 16 / 4mm GRIZ (Qorr) / 16 / 4mm Low-E", 3, 44, 0.6, 67.56},
    {"XH-28", "4mm Parsoll GREY / 16 / 4mm Float / 16 / 4mm Low-E", 3, 44, std::nullopt, 70.10},
    {"XH-29", "33.1 Low-E / 14 / 4mm Float / 14 / 33.1 Low-E", 3, 44.8, 0.6, 68.41},
    {"XH-30", "33.1 Float / 14 / 4mm Float / 14 / 33.1 Low-E", 3, 44.8, 0.9, 65.02},
    {"XH-31", "33.1 Solar / 15 / 4mm Float / 15 / 4mm Low-E", 3, 44.4, 0.6, 62.47},
    {"XH-32", "4mm Solar / 15 / 4mm Float / 15 / 33.1 Low-E", 3, 44.4, 0.6, 62.47},
    {"XH-33", "33.1 Float / 15 / 4mm Float / 15 / 4mm Low-E", 3, 44.4, 0.9, 59.08},
    {"XH-34", "33.1 Low-E / 14 / 4mm Float / 14 / 4mm Low-E", 3, 42.4, 0.6, 61.63},
    {"XH-35", "6mm Solar / 16 / 6mm Low-E", 2, 28, 1, 45.22},
    {"XH-36", "6mm Float / 16 / 6mm Low-E", 2, 28, 1.1, 41.83},
    {"XH-37", "6mm Solar / 16 / 6mm Float", 2, 28, 1, 43.53},
}};

// The quantity is kept as formula text and not evaluated here; with S = 2 and M = 1, "1 + S*0.5 +
// M*0.3" comes to 2.3. The four mechanisms and the door lock are each tied to one opening, the
// other rows to none. Rows outside the demo have empty demo ids and codes, so check `inDemo`
// before using those.
constexpr std::array<StarterCatalog::Hardware, 9> hardwareRows{{
    {"DOR", "Dorezë dritareje", "handle", "pcs", 9.00, 4.20, "HN", std::nullopt, true, "demo-hd", "D-DOR", 0},
    {"MEK-HK", "Mekanizëm hap-kip", "hardware", "set", 38.00, 22.00, "N", "tilt_turn", true, "demo-tt", "D-MEK-HK", 0},
    {"MEK-H", "Mekanizëm hapje", "hardware", "set", 26.00, 15.00, "N", "turn", true, "demo-tu", "D-MEK-H", 0},
    {"MEK-K", "Mekanizëm kip", "hardware", "set", 18.00, 10.00, "N", "tilt", false, {}, {}, 0},
    {"MEK-RR", "Mekanizëm rrëshqitës", "hardware", "set", 85.00, 52.00, "N", "sliding", false, {}, {}, 0},
    {"BRAVA", "Bravë dere me cilindër", "hardware", "set", 65.00, 38.00, "N", "door", true, "demo-dl", "D-BRAVA", 0},
    {"GOM", "Gomë EPDM", "gasket", "m", 0.55, 0.28, "FL + ML + 2*SL", std::nullopt, true, "demo-gm", "D-GOM", 5},
    {"VIDA", "Vida dhe kapëse", "consumable", "set", 3.50, 1.40, "1 + S", std::nullopt, true, "demo-vd", "D-VIDA", 0},
    {"PUNA", "Prodhimi (punë)", "other", "pcs", 18.00, 9.00, "1 + S*0.5 + M*0.3", std::nullopt, true, "demo-lb",
     "D-PUNA", 0},
}};

// The demo offers shutters, motors and extension profiles but no add-ons.
constexpr std::array<StarterCatalog::Extra, 12> extraRows{{
    {"ROL-PVC", "Roletë e jashtme PVC", "shutter", "m2", 68.00, 42.00, true},
    {"ROL-ALU", "Roletë e jashtme alumini", "shutter", "m2", 95.00, 61.00, true},
    {"ROL-MOT", "Motor rolete me ndërprerës", "accessory", "pcs", 85.00, 55.00, true},
    {"ROL-MOT-RC", "Motor rolete me telekomandë", "accessory", "pcs", 125.00, 82.00, true},
    {"RRJ", "Rrjetë kundër insekteve", "mosquito_net", "m2", 24.00, 13.00, false},
    {"PRG-B", "Prag i brendshëm PVC", "sill", "m", 15.00, 8.50, false},
    {"PRG-J", "Prag i jashtëm alumini", "sill", "m", 13.00, 7.50, false},
    {"EXT-10", "Profil shtesë 10 mm", "accessory", "m", 2.00, 1.20, true},
    {"EXT-30", "Profil shtesë 30 mm", "accessory", "m", 3.50, 2.10, true},
    {"EXT-50", "Profil shtesë 50 mm", "accessory", "m", 5.00, 3.00, true},
    {"EXT-100", "Profil shtesë 100 mm", "accessory", "m", 9.00, 5.40, true},
    {"EXT-150", "Profil shtesë 150 mm", "accessory", "m", 13.00, 7.80, true},
}};

// One row serves both catalogues: the first text is the demo id, the second the seeded code. It
// sells at 45 and costs 26 per square metre.
constexpr StarterCatalog::Panel kStarterPanel{"demo-pn", "PANEL-24", "Panel PVC 24 mm", "m2", 45, 26, 0.3};

} // namespace

// For XH-01, 27.42 × 0.6 = 16.452, which becomes 16.45.
double StarterCatalog::Glass::costM2() const { return roundCents(priceM2 * 0.6); }

std::span<const StarterCatalog::Colour> StarterCatalog::colours() { return colourRows; }
std::span<const StarterCatalog::Glass> StarterCatalog::glasses() { return glassRows; }
std::span<const StarterCatalog::DemoSystem> StarterCatalog::demoSystems() { return demoSystemRows; }
std::span<const StarterCatalog::SeedSystem> StarterCatalog::seedSystems() { return seedSystemRows; }
std::span<const StarterCatalog::Hardware> StarterCatalog::hardware() { return hardwareRows; }
std::span<const StarterCatalog::Extra> StarterCatalog::extras() { return extraRows; }
const StarterCatalog::Panel &StarterCatalog::panel() { return kStarterPanel; }

// An unknown or misspelt kind falls into the 5 % case. Demo rows carry their own figures, so the
// PVC frame has 6 there and 5 when seeded.
double StarterCatalog::seedWastePct(std::string_view kind) { return kind == "glazing_bead" ? 8 : 5; }

// Works by exclusion, so a new kind counts as colour-dependent until it is named here. The result
// agrees with the flags in the demo rows.
bool StarterCatalog::seedColorDependent(std::string_view kind) {
    return kind != "reinforcement" && kind != "threshold";
}

} // namespace tesmaro
