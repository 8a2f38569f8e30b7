#include "shared/v_icons.h"

namespace tesmaro {

VIcon VIcons::check() {
    return VIcon(QStringLiteral(R"(<path d="M20 6.5 9.5 17 4 11.5"/>)"));
}

VIcon VIcons::errorMark() {
    return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 7.5v5.5"/><path d="M12 16.5h.01"/>)"));
}

VIcon VIcons::noNetwork() {
    // Three arcs around the dot at (12, 19), a quarter turn each, and the stroke through them.
    return VIcon(QStringLiteral(R"(<path d="M9.17 16.17A4 4 0 0 1 14.83 16.17"/>)"
                                R"(<path d="M6.34 13.34A8 8 0 0 1 17.66 13.34"/>)"
                                R"(<path d="M3.51 10.51A12 12 0 0 1 20.49 10.51"/>)"
                                R"(<path d="M12 19.5h.01"/><path d="M3 3l18 18"/>)"));
}

VIcon VIcons::refresh() {
    // Five sixths of a circle from the upper right, clockwise, ending in the arrow head.
    return VIcon(QStringLiteral(R"(<path d="M16 5.07A8 8 0 1 1 8 5.07"/><path d="M4.62 4.16 8 5.07 7.09 8.45"/>)"));
}

VIcon VIcons::plus() {
    return VIcon(QStringLiteral(R"(<path d="M12 5v14"/><path d="M5 12h14"/>)"));
}

VIcon VIcons::back() {
    return VIcon(QStringLiteral(R"(<path d="M19 12H5"/><path d="M11 18l-6-6 6-6"/>)"));
}

VIcon VIcons::close() {
    return VIcon(QStringLiteral(R"(<path d="M6 6l12 12"/><path d="M18 6 6 18"/>)"));
}

VIcon VIcons::search() {
    return VIcon(QStringLiteral(R"(<circle cx="11" cy="11" r="7"/><path d="M16.5 16.5 21 21"/>)"));
}

VIcon VIcons::inbox() {
    return VIcon(QStringLiteral(R"(<path d="M3 13h5l1.5 3h5l1.5-3h5"/><path d="M6 5h12l3 8v6H3v-6z"/>)"));
}

VIcon VIcons::document() {
    return VIcon(QStringLiteral(R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/>)"
                                R"(<path d="M14 3v5h5"/><path d="M9 13h6"/><path d="M9 17h6"/>)"));
}

VIcon VIcons::commandKey() {
    // A square with a loop at each corner.
    return VIcon(
        QStringLiteral(R"(<path d="M15 6v12a3 3 0 1 0 3-3H6a3 3 0 1 0 3 3V6a3 3 0 1 0-3 3h12a3 3 0 1 0-3-3z"/>)"));
}

VIcon VIcons::cloudUpload() {
    // A small bump on the left, a big one on top, a middle one on the right; the base is open
    // where the arrow leaves it.
    return VIcon(QStringLiteral(R"(<path d="M9 19H6.5A5 5 0 0 1 6.34 9.02A6 6 0 0 1 18 10.03A4.5 4.5 0 0 1 17.5 19H15"/>)"
                                R"(<path d="M12 13v8"/><path d="M9 16l3-3 3 3"/>)"));
}

VIcon VIcons::cloudOff() {
    return VIcon(QStringLiteral(R"(<path d="M6.5 19A5 5 0 0 1 6.34 9.02A6 6 0 0 1 18 10.03A4.5 4.5 0 0 1 17.5 19Z"/>)"
                                R"(<path d="M3 3l18 18"/>)"));
}

VIcon VIcons::sun() {
    return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="4"/><path d="M12 2v2"/><path d="M12 20v2"/>)"
                                R"(<path d="M4.93 4.93l1.41 1.41"/><path d="M17.66 17.66l1.41 1.41"/><path d="M2 12h2"/>)"
                                R"(<path d="M20 12h2"/><path d="M6.34 17.66l-1.41 1.41"/><path d="M19.07 4.93l-1.41 1.41"/>)"));
}

VIcon VIcons::moon() {
    // The outer arc of a disc of radius 9 and, cut out of it, a disc of radius 7 towards the
    // upper right.
    return VIcon(QStringLiteral(R"(<path d="M20.5 13.9A9 9 0 1 1 10.1 3.5A7 7 0 0 0 20.5 13.9z"/>)"));
}

VIcon VIcons::menu() {
    return VIcon(QStringLiteral(R"(<path d="M4 6h16"/><path d="M4 12h16"/><path d="M4 18h16"/>)"));
}

VIcon VIcons::chevronRight() {
    return VIcon(QStringLiteral(R"(<path d="M9 6l6 6-6 6"/>)"));
}

VIcon VIcons::lock() {
    return VIcon(QStringLiteral(R"(<rect x="4.5" y="10.5" width="15" height="10.5" rx="2"/>)"
                                R"(<path d="M8 10.5V7a4 4 0 0 1 8 0v3.5"/><path d="M12 15v2"/>)"));
}

VIcon VIcons::signOut() {
    return VIcon(QStringLiteral(R"(<path d="M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4"/>)"
                                R"(<path d="M16 17l5-5-5-5"/><path d="M21 12H9"/>)"));
}

VIcon VIcons::trash() {
    return VIcon(QStringLiteral(R"(<path d="M3 6h18"/><path d="M8 6V4a1 1 0 0 1 1-1h6a1 1 0 0 1 1 1v2"/>)"
                                R"(<path d="M5.5 6l1 14a1 1 0 0 0 1 1h9a1 1 0 0 0 1-1l1-14"/>)"
                                R"(<path d="M10 11v6"/><path d="M14 11v6"/>)"));
}

VIcon VIcons::person() {
    return VIcon(QStringLiteral(R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 21a7.5 7.5 0 0 1 15 0"/>)"));
}

} // namespace tesmaro
