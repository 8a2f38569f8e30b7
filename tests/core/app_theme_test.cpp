/*
 * Pins down how buildTheme turns a VColors palette into an AppTheme. A table of member-pointer
 * pairs covers the roles that copy one palette slot in light and dark alike; separate tests cover
 * what differs between the two palettes and the fixed numbers, such as paddings, radii and
 * opacities. Expected colours are mostly read from the palettes themselves, so editing a palette
 * value does not break these tests, while moving a role to a slot of another colour does.
 */
#include "core/app_theme.h"
#include "core/v_text.h"

#include <gtest/gtest.h>

namespace tesmaro {
namespace {

// Pairs a theme role with the palette slot it must equal. Pointers to members let one loop read
// both sides from whichever theme and palette it is given; role only labels failures.
struct RoleCase {
    const char *role;
    QColor AppTheme::*member;
    QColor VColors::*slot;
};

// Colour roles taken straight from a palette slot, the same way in both palettes.
const RoleCase kRoles[] = {
    {"primary", &AppTheme::primary, &VColors::primary},
    {"onPrimary", &AppTheme::onPrimary, &VColors::onPrimary},
    {"secondary", &AppTheme::secondary, &VColors::accentStrong},
    {"onSecondary", &AppTheme::onSecondary, &VColors::onAccent},
    {"error", &AppTheme::error, &VColors::danger},
    {"surface", &AppTheme::surface, &VColors::surface},
    {"onSurface", &AppTheme::onSurface, &VColors::text},
    {"surfaceContainerHighest", &AppTheme::surfaceContainerHighest, &VColors::sunken},
    {"outline", &AppTheme::outline, &VColors::lineStrong},
    {"outlineVariant", &AppTheme::outlineVariant, &VColors::line},
    {"background", &AppTheme::background, &VColors::bg},
    {"dividerColor", &AppTheme::dividerColor, &VColors::line},
    {"cursor", &AppTheme::cursor, &VColors::accent},
    {"selection", &AppTheme::selection, &VColors::accentSoft},
};

TEST(BuildTheme, ColourRolesComeFromTheirSlots) {
    for (const VColors *p : {&VColors::lightPalette(), &VColors::darkPalette()}) {
        const AppTheme theme = buildTheme(*p);
        for (const auto &c : kRoles) {
            // Without the trace a failure would show two colours and no hint of which row or
            // palette they came from.
            SCOPED_TRACE(std::string(c.role) + (p->dark ? " dark" : " light"));
            EXPECT_EQ(theme.*c.member, (*p).*c.slot);
        }
        // Comparing the whole palette also covers the slots that no row of the table names.
        EXPECT_EQ(theme.v, *p);
        EXPECT_EQ(theme.dark, p->dark);
    }
}

TEST(BuildTheme, OnErrorIsThePageBackgroundInDarkAndWhiteInLight) {
    EXPECT_EQ(buildTheme(VColors::darkPalette()).onError, VColors::darkPalette().bg);
    EXPECT_EQ(buildTheme(VColors::lightPalette()).onError, QColor(Qt::white));
}

TEST(BuildTheme, TooltipsInvertAgainstThePalette) {
    const AppTheme light = buildTheme(VColors::lightPalette());
    const AppTheme dark = buildTheme(VColors::darkPalette());
    // Only the light tooltip swaps the page's colours, with bg written on text. The dark one uses
    // the ordinary surface and text pair.
    EXPECT_EQ(light.tooltip.background, VColors::lightPalette().text);
    EXPECT_EQ(light.tooltip.text.color, VColors::lightPalette().bg);
    EXPECT_EQ(dark.tooltip.background, VColors::darkPalette().surface);
    EXPECT_EQ(dark.tooltip.text.color, VColors::darkPalette().text);
    EXPECT_EQ(light.tooltip.text.style, VText::label);
    EXPECT_EQ(light.tooltip.waitMs, 400);
    EXPECT_DOUBLE_EQ(light.tooltip.radius, 4);
}

TEST(BuildTheme, HoverAndHighlightAreTranslucentSunken) {
    const AppTheme theme = buildTheme(VColors::lightPalette());
    // rgb() leaves out the alpha, so the colour and its translucency are checked apart.
    EXPECT_EQ(theme.highlight.rgb(), VColors::lightPalette().sunken.rgb());
    EXPECT_NEAR(theme.highlight.alphaF(), 0.6, 0.01);
    // The tolerance leaves room for alpha kept in 8 bits: 0.7 * 255 is 178.5, and both 178 / 255 =
    // 0.698 and 179 / 255 = 0.702 pass.
    EXPECT_NEAR(theme.hover.alphaF(), 0.7, 0.01);
    EXPECT_FALSE(theme.inkSplash);
    EXPECT_EQ(theme.fontFamily, QStringLiteral("Geist"));
}

TEST(BuildTheme, TextRolesUseTheirStyles) {
    const VColors &p = VColors::darkPalette();
    const AppTheme theme = buildTheme(p);
    EXPECT_EQ(theme.headlineSmall.style, VText::headingL);
    EXPECT_EQ(theme.titleLarge.style, VText::headingM);
    EXPECT_EQ(theme.titleMedium.style, VText::headingS);
    EXPECT_EQ(theme.bodyLarge.style, VText::bodyL);
    EXPECT_EQ(theme.bodyMedium.style, VText::body);
    EXPECT_EQ(theme.bodySmall.style, VText::bodyS);
    // Colours are checked only for bodySmall and labelLarge; a new colour in another text role
    // passes here unnoticed.
    EXPECT_EQ(theme.bodySmall.color, p.textSecondary);
    EXPECT_EQ(theme.labelLarge.style, VText::label);
    EXPECT_EQ(theme.labelLarge.color, p.text);
}

TEST(BuildTheme, InputsDialogsMenusAndScrollbars) {
    const VColors &p = VColors::lightPalette();
    const AppTheme t = buildTheme(p);
    EXPECT_EQ(t.input.fill, p.surface);
    EXPECT_EQ(t.input.paddingH, 12);
    EXPECT_EQ(t.input.paddingV, 11);
    EXPECT_EQ(t.input.label.color, p.textMuted);
    EXPECT_EQ(t.input.floatingLabelText.color, p.textSecondary);
    EXPECT_EQ(t.input.hint.style, VText::body);
    EXPECT_DOUBLE_EQ(t.input.radius, 6);
    EXPECT_DOUBLE_EQ(t.input.enabled.width, 1);
    EXPECT_EQ(t.input.enabled.color, p.lineStrong);
    // Focus must differ from the enabled border in width as well as colour: 1.5 in accent against
    // 1 in lineStrong.
    EXPECT_DOUBLE_EQ(t.input.focused.width, 1.5);
    EXPECT_EQ(t.input.focused.color, p.accent);
    EXPECT_EQ(t.input.error.color, p.danger);
    EXPECT_DOUBLE_EQ(t.scrollbar.thickness, 6);
    // Half the thickness, 3 of 6, so the thumb's ends are fully round.
    EXPECT_DOUBLE_EQ(t.scrollbar.radius, 3);
    EXPECT_EQ(t.scrollbar.thumb, p.lineStrong);
    EXPECT_DOUBLE_EQ(t.dialog.radius, 14);
    EXPECT_EQ(t.dialog.border.color, p.line);
    EXPECT_DOUBLE_EQ(t.menu.radius, 10);
    EXPECT_EQ(t.menu.background, p.surface);
    EXPECT_EQ(t.menuText.style, VText::body);
}

TEST(BuildTheme, StockWidgetsGetThePalette) {
    const VColors &p = VColors::darkPalette();
    const QPalette palette = buildTheme(p).qPalette();
    // color() without a group reads the palette's current group, Active by default, so the
    // disabled and inactive colours are not covered here.
    EXPECT_EQ(palette.color(QPalette::Window), p.bg);
    EXPECT_EQ(palette.color(QPalette::Base), p.surface);
    EXPECT_EQ(palette.color(QPalette::Text), p.text);
    EXPECT_EQ(palette.color(QPalette::Highlight), p.accentSoft);
    EXPECT_EQ(palette.color(QPalette::PlaceholderText), p.textMuted);
}

} // namespace
} // namespace tesmaro
