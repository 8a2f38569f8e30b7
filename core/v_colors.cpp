/*
 * Defines the light and dark palettes and the rule that picks between two of them. Each palette is
 * filled once, on first request, and then handed out by reference for the rest of the process.
 * Choosing returns one of the given palettes itself, not a copy, which ThemeController relies on
 * when it compares addresses.
 */
#include "core/v_colors.h"

namespace tesmaro {
namespace {

// The literals hold no alpha, so the top byte is set here: 0xF4F2ED becomes 0xFFF4F2ED.
QColor rgb(QRgb value) { return QColor::fromRgb(value | 0xFF000000u); }

VColors makeLight() {
    // Slots start as invalid colours, so a slot added to VColors needs a value both here and in
    // makeDark().
    VColors c;
    c.bg = rgb(0xF4F2ED);
    c.panel = rgb(0xFBFAF7);
    c.surface = rgb(0xFFFFFF);
    c.sunken = rgb(0xECE9E2);
    c.line = rgb(0xE0DCD3);
    c.lineStrong = rgb(0xC9C4B8);
    c.text = rgb(0x17181A);
    c.textSecondary = rgb(0x54565B);
    c.textMuted = rgb(0x6B6D72);
    c.accent = rgb(0xE4521B);
    c.accentStrong = rgb(0xC2410C);
    c.onAccent = rgb(0xFFFFFF);
    c.accentInk = rgb(0xB83E0E);
    c.accentSoft = rgb(0xFBE6DC);
    c.primary = rgb(0x17181A);
    c.onPrimary = rgb(0xFFFFFF);
    c.danger = rgb(0xB42318);
    c.dangerSoft = rgb(0xFBE4E1);
    c.warning = rgb(0x8A5A00);
    c.warningSoft = rgb(0xF7EDD5);
    c.success = rgb(0x1F6B45);
    c.successSoft = rgb(0xE1F0E7);
    c.info = rgb(0x2E5C8A);
    c.infoSoft = rgb(0xE3EBF4);
    c.drawLine = rgb(0x17181A);
    c.drawDim = rgb(0x8B8D91);
    c.glass = rgb(0xE6ECEC);
    c.dark = false;
    return c;
}

VColors makeDark() {
    VColors c;
    c.bg = rgb(0x0F1011);
    c.panel = rgb(0x17181B);
    c.surface = rgb(0x1E2023);
    c.sunken = rgb(0x0A0B0C);
    c.line = rgb(0x2A2C30);
    c.lineStrong = rgb(0x3A3D42);
    c.text = rgb(0xECEAE4);
    c.textSecondary = rgb(0xA3A29C);
    c.textMuted = rgb(0x83827D);
    c.accent = rgb(0xFF6B35);
    // Same value as accent here, while the light palette uses a darker shade for it.
    c.accentStrong = rgb(0xFF6B35);
    c.onAccent = rgb(0x0F1011);
    c.accentInk = rgb(0xFF8A5C);
    c.accentSoft = rgb(0x2B1810);
    c.primary = rgb(0xECEAE4);
    c.onPrimary = rgb(0x0F1011);
    c.danger = rgb(0xF27A86);
    c.dangerSoft = rgb(0x2A1416);
    c.warning = rgb(0xE3A93B);
    c.warningSoft = rgb(0x29210F);
    c.success = rgb(0x4FBF86);
    c.successSoft = rgb(0x10261B);
    c.info = rgb(0x7FA8D6);
    c.infoSoft = rgb(0x121D29);
    c.drawLine = rgb(0xECEAE4);
    c.drawDim = rgb(0x6E6F72);
    c.glass = rgb(0x1A2224);
    c.dark = true;
    return c;
}

} // namespace

const VColors &VColors::lightPalette() {
    static const VColors palette = makeLight();
    return palette;
}

const VColors &VColors::darkPalette() {
    static const VColors palette = makeDark();
    return palette;
}

const VColors &VColors::lerp(const VColors &a, const VColors *b, double t) {
    // Half-way already belongs to `b`: 0.49 gives `a`, 0.5 gives `b`. The result refers to an
    // argument, so it lives only as long as that palette does.
    if (b == nullptr || t < 0.5) {
        return a;
    }
    return *b;
}

} // namespace tesmaro
