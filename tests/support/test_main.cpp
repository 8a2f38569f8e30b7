// The one main of every test binary: the offscreen platform is set before anything can create a
// QApplication, also when the binary is run by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#ifdef TESMARO_SANITIZE
#include <sanitizer/lsan_interface.h>
#endif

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
    const int result = RUN_ALL_TESTS();
#ifdef TESMARO_TEST_WITH_QT
    // The results are reported. Tearing down the application now would wind down whatever the
    // last test left in flight (replies, sockets, suspended tasks) against half-destroyed
    // singletons, which under load made an occasional passed run end in a crash.
    std::fflush(nullptr);
#ifdef TESMARO_SANITIZE
    // _Exit skips the leak check at the end of the process; it runs here instead, with the
    // application and its singletons still held, so that only what the tests lost is reported.
    __lsan_do_leak_check();
#endif
    std::_Exit(result);
#endif
    return result;
}
