#pragma once

#include <QColor>

namespace tesmaro {

// The palette: 27 named colours and the dark flag. There are exactly two palettes, light and
// dark, both constant; every screen and painter draws with the slots of the one in effect.
struct VColors {
    QColor bg;            // page background
    QColor panel;         // raised panels: side rail, page headers, tab bars, cards
    QColor surface;       // inputs, tables, dialogs, menus, selected segment, secondary buttons
    QColor sunken;        // sunken and hover fills, segmented track, disabled buttons
    QColor line;          // hairline dividers and borders
    QColor lineStrong;    // stronger borders: inputs, secondary buttons, ruler ticks, scrollbar
    QColor text;          // main text
    QColor textSecondary; // secondary text, unselected tabs and segments, ghost buttons
    QColor textMuted;     // labels, hints, units, section labels, key caps
    QColor accent;        // focus border, cursor, active tab, badges
    QColor accentStrong;  // background of accent buttons
    QColor onAccent;      // text on accent buttons
    QColor accentInk;     // accent-coloured text and icons
    QColor accentSoft;    // text selection, avatars, unread rows
    QColor primary;       // background of primary buttons
    QColor onPrimary;     // text on primary buttons
    QColor danger;
    QColor dangerSoft;
    QColor warning;
    QColor warningSoft;
    QColor success;
    QColor successSoft;
    QColor info;
    QColor infoSoft;
    QColor drawLine; // stroke colour of window drawings
    QColor drawDim;  // secondary drawing colour
    QColor glass;    // glass tint of window drawings
    bool dark = false;

    [[nodiscard]] static const VColors &lightPalette();
    [[nodiscard]] static const VColors &darkPalette();

    // The palette in effect at fraction t of a theme change from `a` to `b`: `a` below half-way,
    // from half-way on `b` when there is one, else `a`. Palettes are never blended.
    [[nodiscard]] static const VColors &lerp(const VColors &a, const VColors *b, double t);

    [[nodiscard]] bool operator==(const VColors &other) const = default;
};

} // namespace tesmaro
