/*
 * Derives every interface colour, text style and measure from one set of base colours, then
 * translates the result for Qt's own widgets. buildTheme fills a theme by value and keeps the base
 * colours in it; qPalette later reads both those and the derived fields, so it needs a theme that
 * is already filled. The palette is a separate value: changing the theme afterwards does not alter
 * one already returned.
 */
#include "core/app_theme.h"

#include "core/app_fonts.h"
#include "core/v_text.h"

namespace tesmaro {
namespace {

// Works on its own copy, so the caller's colour stays as it was. The alpha is replaced, not
// multiplied: an input that is already half transparent comes out at 0.6 when 0.6 is asked for,
// not at 0.3.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

AppTheme buildTheme(const VColors &p) {
    AppTheme t;
    t.v = p;
    t.dark = p.dark;

    t.primary = p.primary;
    t.onPrimary = p.onPrimary;
    t.secondary = p.accentStrong;
    t.onSecondary = p.onAccent;
    t.error = p.danger;
    // Text on the danger colour is the page background in a dark theme and plain white in a light
    // one.
    t.onError = p.dark ? p.bg : QColor(Qt::white);
    t.surface = p.surface;
    t.onSurface = p.text;
    t.surfaceContainerHighest = p.sunken;
    t.outline = p.lineStrong;
    t.outlineVariant = p.line;

    t.background = p.bg;
    t.fontFamily = QString::fromLatin1(AppFonts::kFamily);
    t.inkSplash = false;
    t.highlight = withAlpha(p.sunken, 0.6);
    t.hover = withAlpha(p.sunken, 0.7);

    t.dividerColor = p.line;
    t.dividerThickness = 1;
    t.dividerSpace = 1;

    t.headlineSmall = {VText::headingL, p.text};
    t.titleLarge = {VText::headingM, p.text};
    t.titleMedium = {VText::headingS, p.text};
    t.bodyLarge = {VText::bodyL, p.text};
    t.bodyMedium = {VText::body, p.text};
    t.bodySmall = {VText::bodyS, p.textSecondary};
    t.labelLarge = {VText::label, p.text};

    t.input.dense = true;
    t.input.fill = p.surface;
    t.input.paddingH = 12;
    t.input.paddingV = 11;
    t.input.floatingLabel = true;
    t.input.label = {VText::bodyS, p.textMuted};
    t.input.floatingLabelText = {VText::label, p.textSecondary};
    t.input.hint = {VText::body, p.textMuted};
    t.input.radius = 6;
    t.input.enabled = {1, p.lineStrong};
    t.input.focused = {1.5, p.accent};
    t.input.error = {1, p.danger};

    t.cursor = p.accent;
    t.selection = p.accentSoft;

    // A light theme inverts its tooltips, with the text colour as background and the page
    // background as text. This choice and the one for the tooltip's text must switch together, or
    // the text could blend into its background.
    t.tooltip.background = p.dark ? p.surface : p.text;
    t.tooltip.radius = 4;
    t.tooltip.text = {VText::label, p.dark ? p.text : p.bg};
    t.tooltip.waitMs = 400;

    t.scrollbar = {6, 3, p.lineStrong};

    t.dialog = {p.surface, 14, {1, p.line}};
    t.menu = {p.surface, 10, {1, p.line}};
    t.menuText = {VText::body, p.text};
    return t;
}

QPalette AppTheme::qPalette() const {
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::WindowText, v.text);
        palette.setColor(group, QPalette::Base, input.fill);
        palette.setColor(group, QPalette::AlternateBase, v.panel);
        palette.setColor(group, QPalette::Text, v.text);
        palette.setColor(group, QPalette::PlaceholderText, v.textMuted);
        palette.setColor(group, QPalette::Button, v.surface);
        palette.setColor(group, QPalette::ButtonText, v.text);
        palette.setColor(group, QPalette::BrightText, onError);
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, v.text);
        palette.setColor(group, QPalette::ToolTipBase, tooltip.background);
        palette.setColor(group, QPalette::ToolTipText, tooltip.text.color);
        palette.setColor(group, QPalette::Link, v.accentInk);
        palette.setColor(group, QPalette::LinkVisited, v.accentInk);
        palette.setColor(group, QPalette::Light, v.surface);
        palette.setColor(group, QPalette::Midlight, v.line);
        palette.setColor(group, QPalette::Mid, v.lineStrong);
        palette.setColor(group, QPalette::Dark, v.lineStrong);
        // Black at alpha 60 of 255, about 24 percent opaque.
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 60));
    }
    // These must follow the loop, which gives the disabled group the same full-strength text as
    // the others and would overwrite them.
    palette.setColor(QPalette::Disabled, QPalette::Text, v.textMuted);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, v.textMuted);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, v.textMuted);
    return palette;
}

} // namespace tesmaro
