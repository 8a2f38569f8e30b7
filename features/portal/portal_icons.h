#pragma once

#include "shared/v_icon.h"

namespace tesmaro {

// The line icons of the customer portal beside the shared ones.
struct PortalIcons {
    // A cube seen from a corner: the drawing opens in three dimensions.
    [[nodiscard]] static VIcon cube() {
        return VIcon(QStringLiteral(R"(<path d="M12 3l8 4.5v9L12 21l-8-4.5v-9z"/><path d="M4 7.5l8 4.5 8-4.5"/><path d="M12 12v9"/>)"));
    }
    [[nodiscard]] static VIcon globe() {
        return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18"/><path d="M12 3c2.5 2.7 3.8 5.7 3.8 9s-1.3 6.3-3.8 9c-2.5-2.7-3.8-5.7-3.8-9S9.5 5.7 12 3z"/>)"));
    }
    // Two chain links apart.
    [[nodiscard]] static VIcon brokenLink() {
        return VIcon(QStringLiteral(R"(<path d="M9 15l-1.5 1.5a3.5 3.5 0 0 1-5-5L6 8"/><path d="M15 9l1.5-1.5a3.5 3.5 0 0 1 5 5L18 16"/><path d="M8 3v3"/><path d="M3 8h3"/><path d="M16 21v-3"/><path d="M21 16h-3"/>)"));
    }
    [[nodiscard]] static VIcon noEntry() {
        return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M7.5 12h9"/>)"));
    }
    [[nodiscard]] static VIcon clock() {
        return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 2"/>)"));
    }
    [[nodiscard]] static VIcon pdf() {
        return VIcon(QStringLiteral(R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/><path d="M12 11v6"/><path d="M9.5 14.5L12 17l2.5-2.5"/>)"));
    }
    // A pen over a line.
    [[nodiscard]] static VIcon signature() {
        return VIcon(QStringLiteral(R"(<path d="M3 20h18"/><path d="M6 16l9.5-9.5 2.5 2.5L8.5 18.5H6z"/>)"));
    }
    // A door frame with its leaf ajar.
    [[nodiscard]] static VIcon door() {
        return VIcon(QStringLiteral(R"(<path d="M5 21V3h10v18"/><path d="M3 21h18"/><path d="M15 4l4 2v15"/><path d="M12 12h.01"/>)"));
    }
    [[nodiscard]] static VIcon checkMark() {
        return VIcon(QStringLiteral(R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)"));
    }
};

} // namespace tesmaro
