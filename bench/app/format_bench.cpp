// Money formatting, the figure every price card and document repeats.
#include "core/formatting.h"

#include <benchmark/benchmark.h>

namespace tesmaro {
namespace {

void BM_EuroText(benchmark::State &state) {
    double value = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(euro(value));
        value += 0.01;
    }
}
BENCHMARK(BM_EuroText);

} // namespace
} // namespace tesmaro
