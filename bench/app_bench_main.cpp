// The main of app_bench: the offscreen platform and the application's fonts, as in the program
// and the tests, before Google Benchmark runs the registered benchmarks.
#include "core/app_fonts.h"
#include "core/theme_controller.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char **argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    tesmaro::AppFonts::load();
    QApplication application(argc, argv);
    tesmaro::AppFonts::applyApplicationFont();
    tesmaro::ThemeController::instance().setPalette(tesmaro::VColors::lightPalette(), false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
