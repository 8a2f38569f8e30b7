#pragma once

#include <QString>

namespace tesmaro {

// The application's tooltips as the theme has them: shown after the theme's wait (400 ms), on a
// box with 4 px corners and no outline, in the label style, in the colours of the palette in
// effect (the main text colour behind page-coloured text in the light palette, the surface
// colour in the dark one). Installed once for the whole application; it follows every change
// of the palette. A tooltip shows its text as written, never as markup (names and other texts
// from the backend or the user end up in tooltips).
class VTooltips {
public:
    static void install();
    [[nodiscard]] static bool installed();
    // `text` made ready for QToolTip::showText, which would take markup in it for rich text.
    [[nodiscard]] static QString plain(const QString &text);
};

} // namespace tesmaro
