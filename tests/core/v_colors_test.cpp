/*
 * Holds both VColors palettes to a written-out table and checks which of the two lerp() returns.
 * The colours are repeated here as literals, so changing one in a palette means changing its row
 * too. lerp() is judged by address, because it hands back one of its inputs and never a mixture.
 */
#include "core/v_colors.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// light and dark are 0xRRGGBB without alpha; the test adds the opaque top byte. The name only
// labels failures.
struct Slot {
    const char *name;
    QColor VColors::*member;
    QRgb light;
    QRgb dark;
};

const Slot kColorSlots[] = {
    {"bg", &VColors::bg, 0xF4F2ED, 0x0F1011},
    {"panel", &VColors::panel, 0xFBFAF7, 0x17181B},
    {"surface", &VColors::surface, 0xFFFFFF, 0x1E2023},
    {"sunken", &VColors::sunken, 0xECE9E2, 0x0A0B0C},
    {"line", &VColors::line, 0xE0DCD3, 0x2A2C30},
    {"lineStrong", &VColors::lineStrong, 0xC9C4B8, 0x3A3D42},
    {"text", &VColors::text, 0x17181A, 0xECEAE4},
    {"textSecondary", &VColors::textSecondary, 0x54565B, 0xA3A29C},
    {"textMuted", &VColors::textMuted, 0x6B6D72, 0x83827D},
    {"accent", &VColors::accent, 0xE4521B, 0xFF6B35},
    {"accentStrong", &VColors::accentStrong, 0xC2410C, 0xFF6B35},
    {"onAccent", &VColors::onAccent, 0xFFFFFF, 0x0F1011},
    {"accentInk", &VColors::accentInk, 0xB83E0E, 0xFF8A5C},
    {"accentSoft", &VColors::accentSoft, 0xFBE6DC, 0x2B1810},
    {"primary", &VColors::primary, 0x17181A, 0xECEAE4},
    {"onPrimary", &VColors::onPrimary, 0xFFFFFF, 0x0F1011},
    {"danger", &VColors::danger, 0xB42318, 0xF27A86},
    {"dangerSoft", &VColors::dangerSoft, 0xFBE4E1, 0x2A1416},
    {"warning", &VColors::warning, 0x8A5A00, 0xE3A93B},
    {"warningSoft", &VColors::warningSoft, 0xF7EDD5, 0x29210F},
    {"success", &VColors::success, 0x1F6B45, 0x4FBF86},
    {"successSoft", &VColors::successSoft, 0xE1F0E7, 0x10261B},
    {"info", &VColors::info, 0x2E5C8A, 0x7FA8D6},
    {"infoSoft", &VColors::infoSoft, 0xE3EBF4, 0x121D29},
    {"drawLine", &VColors::drawLine, 0x17181A, 0xECEAE4},
    {"drawDim", &VColors::drawDim, 0x8B8D91, 0x6E6F72},
    {"glass", &VColors::glass, 0xE6ECEC, 0x1A2224},
};

TEST(VColors, EverySlotOfBothPalettesIsOpaqueAndAsListed) {
    // Losing or adding a row stops the build until the count is changed. A new colour member in
    // VColors is not noticed by this, so it needs its own row and a higher count.
    static_assert(std::size(kColorSlots) == 27);
    for (const auto &slot : kColorSlots) {
        SCOPED_TRACE(slot.name);
        const QColor light = VColors::lightPalette().*slot.member;
        const QColor dark = VColors::darkPalette().*slot.member;
        // The OR turns 0xF4F2ED into 0xFFF4F2ED, which is what rgba() returns for an opaque
        // colour, so a translucent slot fails even if its red, green and blue are right.
        EXPECT_EQ(light.rgba(), 0xFF000000u | slot.light) << light.name().toStdString();
        EXPECT_EQ(dark.rgba(), 0xFF000000u | slot.dark) << dark.name().toStdString();
    }
}

TEST(VColors, OnlyTheDarkPaletteIsDark) {
    EXPECT_FALSE(VColors::lightPalette().dark);
    EXPECT_TRUE(VColors::darkPalette().dark);
}

// withTarget false hands lerp() a null target; expectTarget says which palette must come back.
struct LerpCase {
    double t;
    bool withTarget;
    bool expectTarget;
};

TEST(VColors, LerpSwitchesAtHalfWayAndNeverBlends) {
    // 0.4999 and 0.5 fix the edge: exactly half already belongs to the target. In the last row
    // there is no target, so the start palette stays even at 0.9.
    const LerpCase cases[] = {{0.0, true, false}, {0.25, true, false}, {0.4999, true, false}, {0.5, true, true},
                              {0.75, true, true}, {1.0, true, true},   {0.9, false, false}};
    const VColors &a = VColors::lightPalette();
    const VColors &b = VColors::darkPalette();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        const VColors &shown = VColors::lerp(a, c.withTarget ? &b : nullptr, c.t);
        // Comparing addresses is stricter than comparing values, since even an equal copy would
        // fail. It works because both palette functions return references to lasting objects.
        EXPECT_EQ(&shown, c.expectTarget ? &b : &a);
    }
}

} // namespace
} // namespace tesmaro
