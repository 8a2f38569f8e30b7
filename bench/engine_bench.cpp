#include "engine/cut_optimiser.h"
#include "engine/formula.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

constexpr double barLength = 6500;

// Window-like pieces: frame, sash and mullion lengths between 300 and 3000 mm.
std::vector<CutRequest> windowRequests(int count) {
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
        plan = optimiseCuts(requests, barLength);
        benchmark::DoNotOptimize(plan);
    }
    const int lowerBound = cutLowerBound(requests, barLength);
    state.counters["bars"] = static_cast<double>(plan.bars().size());
    state.counters["lower_bound"] = lowerBound;
    state.counters["bars/lower_bound"] = static_cast<double>(plan.bars().size()) / lowerBound;
    state.counters["yield"] = plan.yieldRate();
}
BENCHMARK(optimiseWindowPieces)->Name("optimiseCuts")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The editor's hint, a typical norm quantity, with the variables of a 1000 × 1200 window.
const std::string normFormula = "2*(W+H)/1000 + S";
const FormulaVariables windowVariables{
    {"W", 1000}, {"H", 1200},  {"P", 4.4},   {"A", 1.2},    {"S", 1},  {"F", 0},     {"M", 0},
    {"HN", 1},   {"G", 0.649344}, {"PA", 0}, {"FL", 4.424}, {"SL", 3.976}, {"ML", 0}, {"BL", 3.344},
    {"AD", 0},   {"AL", 0},    {"RL", 7.952}, {"TH", 0},    {"RB", 0}, {"RA", 0},    {"Q", 3},
};

void parseFormula(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(Formula::compile(normFormula));
}
BENCHMARK(parseFormula)->Name("Formula parse (uncached)");

void evaluateCachedFormula(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(Formula::parse(normFormula)->eval(windowVariables));
}
BENCHMARK(evaluateCachedFormula)->Name("Formula cached parse + eval");

void evaluateHeldFormula(benchmark::State &state) {
    const auto formula = Formula::parse(normFormula);
    for (auto _ : state) benchmark::DoNotOptimize(formula->eval(windowVariables));
}
BENCHMARK(evaluateHeldFormula)->Name("Formula eval");

} // namespace
} // namespace tesmaro

BENCHMARK_MAIN();
