#pragma once

#include <QString>

namespace tesmaro {

// The interface fonts "Geist" and "GeistMono": variable fonts embedded as resources
// (":/assets/fonts/Geist.ttf", ":/assets/fonts/GeistMono.ttf").
class AppFonts {
public:
    static constexpr char kFamily[] = "Geist";
    static constexpr char kMonoFamily[] = "GeistMono";

    // Registers both fonts with fontconfig so that Qt sees every named weight of the variable
    // fonts (QFontDatabase::addApplicationFont would see only the default instance). Must run
    // before the first use of any font: Qt reads the font list once. fontconfig needs real
    // files, so the resources are copied to the cache folder first. Safe to call again.
    // Answers whether both files were registered.
    static bool load();

    // load() on a thread of its own, so that fontconfig reads its configuration while the
    // application connects to the display; finishLoading() waits for it and answers as load()
    // does. Qt must not look at fonts in between: start before the QApplication is made and
    // finish right after.
    static void startLoading();
    static bool finishLoading();

    // Makes VText::body the application font, so no widget falls back to a system font.
    // Needs the QApplication; call after load().
    static void applyApplicationFont();

    // Whether Qt's font list holds both families (needs the QApplication).
    [[nodiscard]] static bool available();
};

} // namespace tesmaro
