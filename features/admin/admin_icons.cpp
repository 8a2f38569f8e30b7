/*
 * Each function wraps a fragment of SVG shapes in a VIcon, built anew at every call and with no
 * shared state. The coordinates all lie between 0 and 24, and the fragments name no colour, so the
 * caller picks one when painting. The raw strings end at the first closing bracket followed by a
 * quote, so that pair must not occur inside a fragment.
 */
#include "features/admin/admin_icons.h"

namespace tesmaro {

// Squares of 7 starting at 4 and 13 leave a gap of 2 (4 + 7 = 11) and the same margin of 4 on both
// sides (13 + 7 = 20).
VIcon AdminIcons::tiles() {
    return VIcon(QStringLiteral(R"(<rect x="4" y="4" width="7" height="7" rx="1.5"/><rect x="13" y="4" width="7" height="7" rx="1.5"/><rect x="4" y="13" width="7" height="7" rx="1.5"/><rect x="13" y="13" width="7" height="7" rx="1.5"/>)"));
}
VIcon AdminIcons::building() {
    return VIcon(QStringLiteral(R"(<rect x="5" y="3" width="14" height="18" rx="1.5"/><path d="M9 7h2M13 7h2M9 11h2M13 11h2M9 15h2M13 15h2M11 21v-3h2v3"/>)"));
}
VIcon AdminIcons::people() {
    return VIcon(QStringLiteral(R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0"/><circle cx="17" cy="9" r="2.5"/><path d="M17 14.5a5 5 0 0 1 4.5 5"/>)"));
}
// Both stars are drawn around a centre: the large one has its points 7 away from 10,10 and the
// small one 3 away from 18,18.
VIcon AdminIcons::sparkles() {
    return VIcon(QStringLiteral(R"(<path d="M10 3l1.8 5.2L17 10l-5.2 1.8L10 17l-1.8-5.2L3 10l5.2-1.8z"/><path d="M18 15l.8 2.2L21 18l-2.2.8L18 21l-.8-2.2L15 18l2.2-.8z"/>)"));
}
VIcon AdminIcons::doorIn() {
    return VIcon(QStringLiteral(R"(<path d="M14 4h4a2 2 0 0 1 2 2v12a2 2 0 0 1-2 2h-4"/><path d="M4 12h10M10 8l4 4-4 4"/>)"));
}
// The shoulder arc stops at 12.5,14.5 to leave room for the lens, and the handle starts just
// outside the lens's rim of radius 3.
VIcon AdminIcons::seeker() {
    return VIcon(QStringLiteral(R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 10-5.5"/><circle cx="17" cy="16" r="3"/><path d="M19.2 18.2L21.5 20.5"/>)"));
}
VIcon AdminIcons::tray() {
    return VIcon(QStringLiteral(R"(<path d="M3 13l3-8h12l3 8v6H3z"/><path d="M3 13h5l1.5 2.5h5L16 13h5"/>)"));
}
VIcon AdminIcons::megaphone() {
    return VIcon(QStringLiteral(R"(<path d="M4 10v4h3l8 5V5L7 10z"/><path d="M18 9.5a3.5 3.5 0 0 1 0 5M8 14l1.5 5"/>)"));
}
// The joining lines end at the rims of the dots, about 2.5 from their centres, so a dot that moves
// needs its line moved too.
VIcon AdminIcons::share() {
    return VIcon(QStringLiteral(R"(<circle cx="6" cy="12" r="2.5"/><circle cx="18" cy="6" r="2.5"/><circle cx="18" cy="18" r="2.5"/><path d="M8.2 10.9l7.6-3.8M8.2 13.1l7.6 3.8"/>)"));
}
VIcon AdminIcons::bolt() { return VIcon(QStringLiteral(R"(<path d="M13 2L4 14h7l-1 8 9-12h-7z"/>)")); }
VIcon AdminIcons::phone() {
    return VIcon(QStringLiteral(R"(<rect x="7" y="2.5" width="10" height="19" rx="2.5"/><path d="M10.5 5h3"/>)"));
}
// The dome's radius of 6 is half the body's width of 12, so it meets both upper corners at y = 9.
VIcon AdminIcons::android() {
    return VIcon(QStringLiteral(R"(<rect x="6" y="9" width="12" height="11" rx="2"/><path d="M6 9a6 6 0 0 1 12 0M8 3.5l1.5 2M16 3.5l-1.5 2"/>)"));
}
VIcon AdminIcons::monitor() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="4" width="18" height="12" rx="1.5"/><path d="M9 20h6M12 16v4"/>)"));
}
// The two curves share their ends at the top and bottom of the circle; only the sweep flag
// differs, which bends one to the right and the other to the left.
VIcon AdminIcons::globe() {
    return VIcon(QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3a14 14 0 0 1 0 18M12 3a14 14 0 0 0 0 18"/>)"));
}
VIcon AdminIcons::envelope() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3.5 6.5L12 13l8.5-6.5"/>)"));
}
VIcon AdminIcons::bellRinging() {
    return VIcon(QStringLiteral(R"(<path d="M7 16V11a5 5 0 0 1 10 0v5l1.5 2h-13z"/><path d="M10.5 20.5h3M3.5 8.5a9 9 0 0 1 2-3.5M20.5 8.5a9 9 0 0 0-2-3.5"/>)"));
}
VIcon AdminIcons::pen() {
    return VIcon(QStringLiteral(R"(<path d="M15.5 4.5l4 4L9 19H5v-4z"/><path d="M13.5 6.5l4 4"/>)"));
}

VIcon AdminIcons::dots() {
    return VIcon(QStringLiteral(R"(<circle cx="12" cy="5.5" r="1.2"/><circle cx="12" cy="12" r="1.2"/><circle cx="12" cy="18.5" r="1.2"/>)"));
}
// The outline is left open between 14,5 and 21,11, so the dot at the corner does not touch it.
VIcon AdminIcons::unreadMail() {
    return VIcon(QStringLiteral(R"(<path d="M14 5H5a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-6"/><path d="M3.5 7.5l8.5 6 4-2.8"/><circle cx="19" cy="5.5" r="2.5"/>)"));
}
VIcon AdminIcons::addCompany() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="4" width="11" height="17" rx="1.5"/><path d="M6.5 8h1.5M9.5 8h1.5M6.5 12h1.5M9.5 12h1.5M7.5 21v-3h2v3"/><path d="M18.5 9v8M14.5 13h8"/>)"));
}
VIcon AdminIcons::quoteSheet() {
    return VIcon(QStringLiteral(R"(<path d="M6 3h9l4 4v14H6z"/><path d="M15 3v4h4M9 11h7M9 14.5h7M9 18h4"/>)"));
}
VIcon AdminIcons::box() {
    return VIcon(QStringLiteral(R"(<path d="M3.5 7.5L12 3l8.5 4.5v9L12 21l-8.5-4.5z"/><path d="M3.5 7.5L12 12l8.5-4.5M12 12v9"/>)"));
}
// The torn foot is six steps of 2 to the left, which add up to the width of 12, and their rises
// and falls of 1.5 cancel out.
VIcon AdminIcons::receipt() {
    return VIcon(QStringLiteral(R"(<path d="M6 2.5h12v19l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5-2 1.5z"/><path d="M9 7.5h6M9 11h6M9 14.5h4"/>)"));
}

} // namespace tesmaro
