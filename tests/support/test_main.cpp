// The one main of every test binary. gtest_discover_tests runs the binary to list its tests,
// so the offscreen platform is set before anything can create a QApplication.
#include <gtest/gtest.h>

#include <cstdlib>

#ifdef TESMARO_TEST_WITH_QT
#include "core/app_fonts.h"
#include "core/theme_controller.h"

#include <QApplication>
#endif

int main(int argc, char **argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
#ifdef TESMARO_TEST_WITH_QT
    // As in the program: fonts before the first font use, the application font after.
    tesmaro::AppFonts::load();
    QApplication application(argc, argv);
    tesmaro::AppFonts::applyApplicationFont();
    tesmaro::ThemeController::instance().setPalette(tesmaro::VColors::lightPalette(), false);
#endif
    return RUN_ALL_TESTS();
}
