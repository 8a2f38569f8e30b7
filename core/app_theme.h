#pragma once

#include "core/v_colors.h"
#include "core/v_text_style.h"

#include <QColor>
#include <QPalette>
#include <QString>

namespace tesmaro {

// The application theme built from one palette: the roles that stock widgets and shared
// controls read (inputs, tooltips, dialogs, menus, scrollbars), and the palette itself.
struct AppTheme {
    struct TextRole {
        VTextStyle style;
        QColor color;
    };
    struct Border {
        double width;
        QColor color;
    };

    VColors v; // the registered palette, read through VThemeX::v
    bool dark = false;

    // Colour roles.
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;

    QColor background;
    QString fontFamily;
    bool inkSplash = false;
    QColor highlight;
    QColor hover;

    QColor dividerColor;
    double dividerThickness = 1;
    double dividerSpace = 1;

    // Text roles.
    TextRole headlineSmall;
    TextRole titleLarge;
    TextRole titleMedium;
    TextRole bodyLarge;
    TextRole bodyMedium;
    TextRole bodySmall;
    TextRole labelLarge;

    // Input fields.
    struct Input {
        bool dense = true;
        QColor fill;
        int paddingH = 12;
        int paddingV = 11;
        bool floatingLabel = true;
        TextRole label;
        TextRole floatingLabelText;
        TextRole hint;
        double radius = 6;
        Border enabled{1, {}};
        Border focused{1.5, {}};
        Border error{1, {}};
    } input;

    QColor cursor;
    QColor selection;

    struct Tooltip {
        QColor background;
        double radius = 4;
        TextRole text;
        int waitMs = 400;
    } tooltip;

    struct Scrollbar {
        double thickness = 6;
        double radius = 3;
        QColor thumb;
    } scrollbar;

    struct Box {
        QColor background;
        double radius = 0;
        Border border{1, {}};
    };
    Box dialog;
    Box menu;
    TextRole menuText;

    // The same roles for Qt's stock widgets.
    [[nodiscard]] QPalette qPalette() const;
};

// The application theme of palette `p`.
[[nodiscard]] AppTheme buildTheme(const VColors &p);

} // namespace tesmaro
