/*
 * Builds each icon from a fragment of SVG shapes held in a raw string. The coordinates fit a field
 * of 24 by 24. A raw string ends at a closing parenthesis followed by a quote, so an attribute
 * ending that way, such as a transform, would need a custom delimiter.
 */
#include "features/admin/admin_action_icons.h"

namespace tesmaro {

VIcon AdminActionIcons::envelope() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3.5 6.5l8.5 6.5 8.5-6.5"/>)"));
}
VIcon AdminActionIcons::bellRinging() {
    return VIcon(QStringLiteral(R"(<path d="M6 16V11a6 6 0 0 1 12 0v5l1.5 2h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0"/><path d="M3 8.5a9 9 0 0 1 2.5-4.5M21 8.5a9 9 0 0 0-2.5-4.5"/>)"));
}
VIcon AdminActionIcons::dots() {
    return VIcon(QStringLiteral(R"(<circle cx="12" cy="5.5" r="1.2"/><circle cx="12" cy="12" r="1.2"/><circle cx="12" cy="18.5" r="1.2"/>)"));
}
// The outline is left open at the top right, where the dot sits.
VIcon AdminActionIcons::unreadMail() {
    return VIcon(QStringLiteral(R"(<path d="M14 5H5a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-6"/><path d="M3.5 7.5l8.5 6 4-2.8"/><circle cx="19" cy="5.5" r="2.5"/>)"));
}
VIcon AdminActionIcons::addCompany() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="4" width="11" height="17" rx="1.5"/><path d="M6.5 8h1.5M9.5 8h1.5M6.5 12h1.5M9.5 12h1.5M7.5 21v-3h2v3"/><path d="M18.5 9v8M14.5 13h8"/>)"));
}
VIcon AdminActionIcons::quoteSheet() {
    return VIcon(QStringLiteral(R"(<path d="M6 3h9l4 4v14H6z"/><path d="M15 3v4h4M9 11h7M9 14.5h7M9 18h4"/>)"));
}
VIcon AdminActionIcons::box() {
    return VIcon(QStringLiteral(R"(<path d="M3.5 7.5L12 3l8.5 4.5v9L12 21l-8.5-4.5z"/><path d="M3.5 7.5L12 12l8.5-4.5M12 12v9"/>)"));
}
// Six steps of 2 units, alternately up and down by 1.5, lead from x=18 back to x=6.
VIcon AdminActionIcons::receipt() {
    return VIcon(QStringLiteral(R"(<path d="M6 2.5h12v19l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5-2 1.5z"/><path d="M9 7.5h6M9 11h6M9 14.5h4"/>)"));
}

} // namespace tesmaro
