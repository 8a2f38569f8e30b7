/*
 * Times three parts of the pricing engine without a window system: packing cut lengths into bars,
 * turning a formula text into a value, and pricing a complete window. The benchmarks prepare their
 * input before the timed loop and, where they report counters, fill them after it, so neither adds
 * to the measured time. The inputs are fixed in the code, which keeps runs comparable with one
 * another. Results go through DoNotOptimize so that the compiler cannot drop the work that made
 * them.
 */
#include "engine/cut_optimiser.h"
#include "engine/formula.h"
#include "engine/pricing.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

constexpr double barLength = 6500;

// Window-like pieces: frame, sash and mullion lengths between 300 and 3000 mm.
std::vector<CutRequest> windowRequests(int count) {
    // The fixed seed gives the same pieces on every run. The standard fixes the output of mt19937
    // but not that of uniform_int_distribution, so another standard library may yield other
    // lengths and thus other bar counts.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> length(300, 3000);
    std::vector<CutRequest> requests;
    requests.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string label = "P";
        label += std::to_string(i + 1);
        label += " · Korniza";
        requests.push_back(CutRequest{static_cast<double>(length(random)), std::move(label), 45, 45});
    }
    return requests;
}

void optimiseWindowPieces(benchmark::State &state) {
    const auto requests = windowRequests(static_cast<int>(state.range(0)));
    CutPlan plan;
    for (auto _ : state) {
        // The plan lives outside the loop so that the counters below can read the last one. The
        // requests don't change between passes. Assigning also frees the previous plan, and that
        // is part of the measured time.
        plan = optimiseCuts(requests, barLength);
        benchmark::DoNotOptimize(plan);
    }
    // Worked out once, after the timing. The ratio below tells how close the plan comes to the
    // bound: 52 bars against a bound of 50 would give 1.04.
    const int lowerBound = cutLowerBound(requests, barLength);
    state.counters["bars"] = static_cast<double>(plan.bars().size());
    state.counters["lower_bound"] = lowerBound;
    state.counters["bars/lower_bound"] = static_cast<double>(plan.bars().size()) / lowerBound;
    state.counters["yield"] = plan.yieldRate();
}
// Each size is ten times the one before, so the three times show how the cost grows with the
// number of pieces.
BENCHMARK(optimiseWindowPieces)->Name("optimiseCuts")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The editor's hint, a typical norm quantity, with the variables of a 1000 × 1200 window.
const std::string normFormula = "2*(W+H)/1000 + S";
// With these values normFormula gives 2 * 2200 / 1000 + 1 = 5.4. Some entries depend on others: P
// is 2 * (1000 + 1200) / 1000 = 4.4, A is 1.0 * 1.2 and RL is twice SL, so a new W or H means
// working those out again.
const FormulaVariables windowVariables{
    {"W", 1000}, {"H", 1200},  {"P", 4.4},   {"A", 1.2},    {"S", 1},  {"F", 0},     {"M", 0},
    {"HN", 1},   {"G", 0.649344}, {"PA", 0}, {"FL", 4.424}, {"SL", 3.976}, {"ML", 0}, {"BL", 3.344},
    {"AD", 0},   {"AL", 0},    {"RL", 7.952}, {"TH", 0},    {"RB", 0}, {"RA", 0},    {"Q", 3},
};

void parseFormula(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(Formula::compile(normFormula));
}
BENCHMARK(parseFormula)->Name("Formula parse (uncached)");

// Calls parse with the same text on every pass, so the time covers that call and the evaluation.
// The difference from "Formula eval" below is the cost of the parse call alone.
void evaluateCachedFormula(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(Formula::parse(normFormula)->eval(windowVariables));
}
BENCHMARK(evaluateCachedFormula)->Name("Formula cached parse + eval");

void evaluateHeldFormula(benchmark::State &state) {
    // Parsed once before the loop, which leaves only the evaluation in the measured time.
    const auto formula = Formula::parse(normFormula);
    for (auto _ : state) benchmark::DoNotOptimize(formula->eval(windowVariables));
}
BENCHMARK(evaluateHeldFormula)->Name("Formula eval");

// A two-sash 1300 × 1400 window of a PVC series with the norm rules of a full catalogue: what the
// configurator prices on every keystroke and drag. Includes the construction and its pieces.
ArticleRef benchArticle(const std::string &id, Unit unit, double price, bool colorDependent = false) {
    // Only articles sold by the bar get a bar length; those in other units, such as PR-MULL in
    // metres, get none. This local hides the file's constant of the same name, and its 6500 is
    // written separately, so changing one leaves the other as it was.
    const std::optional<int> barLength = unit == Unit::bar ? std::optional(6500) : std::nullopt;
    return ArticleRef(1.2, id, id, id, unit, price, price * 0.6, 5, barLength, colorDependent);
}

// Builds the complete input for one pricing call: the series with an article per piece role, the
// norm rules, the design, two fillings and two colours. Nothing is read from outside, so the
// benchmark needs no catalogue.
PricingInput twoSashWindow() {
    const SystemRef system(
        1.3, "s70", "Series 70", SystemGeometry(), PriceMode::costPlus,
        {{PieceRole::frame, benchArticle("PR-FRAME", Unit::bar, 7.8, true)},
         {PieceRole::sash, benchArticle("PR-SASH", Unit::bar, 9.1, true)},
         {PieceRole::mullion, benchArticle("PR-MULL", Unit::m, 11, true)},
         {PieceRole::transom, benchArticle("PR-MULL", Unit::m, 11, true)},
         {PieceRole::bead, benchArticle("PR-BEAD", Unit::m, 1.2, true)},
         {PieceRole::reinforcement, benchArticle("PR-STEEL", Unit::m, 2.5)},
         {PieceRole::threshold, benchArticle("PR-THR", Unit::m, 14)},
         {PieceRole::adapter, benchArticle("PR-ADP", Unit::m, 6)}});
    // A null condition or opening means the rule has no such limit. The table mixes plain
    // quantities, conditions and openings on purpose of coverage: with W and H as 1300 and 1400,
    // "H > 1200" holds while "H > 1500" does not. The benchmark's registered name states 30 norms,
    // so adding or removing a row calls for a new name too.
    const struct {
        const char *code;
        Unit unit;
        const char *qty;
        const char *condition;
        const char *opening;
    } rules[] = {
        {"D-GOM", Unit::m, "FL + ML + 2*SL", nullptr, nullptr},
        {"D-GOM2", Unit::m, "BL", nullptr, nullptr},
        {"H-TT", Unit::set, "N", nullptr, "tilt_turn"},
        {"H-T", Unit::set, "N", nullptr, "turn"},
        {"H-TILT", Unit::set, "N", nullptr, "tilt"},
        {"H-DOOR", Unit::set, "N", nullptr, "door"},
        {"H-SLIDE", Unit::set, "N", nullptr, "sliding"},
        {"H-TOP", Unit::set, "N", nullptr, "top_hung"},
        {"HANDLE", Unit::pcs, "HN", nullptr, nullptr},
        {"HINGE-XL", Unit::pcs, "S", "H > 1200", nullptr},
        {"LOCK-MID", Unit::pcs, "N", "H > 1500", "tilt_turn"},
        {"SCREW", Unit::pcs, "ceil(P / 0.4) + 4*S", nullptr, nullptr},
        {"DOWEL", Unit::pcs, "ceil(P / 0.6)", nullptr, nullptr},
        {"FOAM", Unit::l, "P * 0.05", nullptr, nullptr},
        {"SILICONE", Unit::l, "P * 0.02", nullptr, nullptr},
        {"TAPE-IN", Unit::m, "P", nullptr, nullptr},
        {"TAPE-OUT", Unit::m, "P", nullptr, nullptr},
        {"DRAIN", Unit::pcs, "2 + 2*M", nullptr, nullptr},
        {"DRAIN-CAP", Unit::pcs, "2 + 2*M", nullptr, nullptr},
        {"MULL-CON", Unit::pcs, "2*M", "M > 0", nullptr},
        {"ADP-SET", Unit::set, "AD", "AD > 0", nullptr},
        {"THR-SET", Unit::set, "TH", "TH", nullptr},
        {"SHIM", Unit::pack, "max(1, round(A * 2))", nullptr, nullptr},
        {"GLAZE-BLOCK", Unit::pcs, "8 * (S + F)", nullptr, nullptr},
        {"COVER-CAP", Unit::pcs, "4*S", nullptr, nullptr},
        {"MICRO-VENT", Unit::pcs, "S", "W > 1000 && H > 1000", nullptr},
        {"SILL-END", Unit::pcs, "2", "W > 600", nullptr},
        {"LABOUR", Unit::pcs, "if(A > 2, 1.5, 1) * Q / Q", nullptr, nullptr},
        {"RAFF-BOX", Unit::pcs, "RA", "RB > 0", nullptr},
        {"PACKING", Unit::m2, "A * 1.1", nullptr, nullptr},
    };
    std::vector<NormRule> norms;
    for (const auto &rule : rules) {
        // The null pointers are turned into empty optionals here, because building a std::string
        // from a null pointer is undefined behaviour.
        norms.emplace_back(benchArticle(rule.code, rule.unit, 1.5, false), rule.qty,
                           rule.condition ? std::optional<std::string>(rule.condition) : std::nullopt,
                           rule.opening ? std::optional<std::string>(rule.opening) : std::nullopt);
    }
    return PricingInput(Design::columns({Opening::tiltTurnLeft, Opening::tiltTurnRight}, 1300, 1400), system, 1,
                        GlassRef(true, 1.1, "g1", "4mm Float / 16 / 4mm Low-E", 38, 22.8, 0.4),
                        GlassRef(false, std::nullopt, "demo-pn", "Panel PVC 24 mm", 45, 26, 0.3),
                        ColorRef("white", "White", 0), ColorRef("anthracite", "Anthracite", 18), std::move(norms));
}

void priceTwoSashWindow(benchmark::State &state) {
    const PricingInput input = twoSashWindow();
    std::size_t lines = 0;
    std::size_t warnings = 0;
    for (auto _ : state) {
        const Quote1 quote = priceProduct(input);
        // The quote is destroyed at the end of each pass, so the two sizes are copied out for the
        // counters.
        lines = quote.lines.size();
        warnings = quote.warnings.size();
        benchmark::DoNotOptimize(quote.total);
    }
    // The norms counter is what went in, the lines and warnings are what came out. A shift in the
    // latter two means the priced work itself has changed, and times from before and after no
    // longer compare directly.
    state.counters["norms"] = static_cast<double>(input.norms.size());
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["warnings"] = static_cast<double>(warnings);
}
BENCHMARK(priceTwoSashWindow)->Name("priceProduct two-sash 1300x1400, 30 norms")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tesmaro

// Expands to a main function, so this source makes a program of its own and can't be linked with
// another main.
BENCHMARK_MAIN();
