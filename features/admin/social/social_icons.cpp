/*
 * Holds the calendar's line icons as SVG fragments and picks one for a post from its "kind"
 * column. The fragments carry shapes only, without size or colour, and are raw strings so that
 * their quotes need no escaping. Their coordinates stay under 24 on both axes, so a new shape
 * should too, to match the others in scale.
 */
#include "features/admin/social/social_icons.h"

#include "features/admin/social/social_calendar.h"

namespace tesmaro {

VIcon SocialIcons::carousel() {
    return VIcon(QStringLiteral(R"(<rect x="6" y="4" width="12" height="16" rx="2"/><path d="M3 7v10"/><path d="M21 7v10"/>)"));
}
VIcon SocialIcons::film() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M7 3v18"/><path d="M17 3v18"/><path d="M3 8h4"/><path d="M3 16h4"/><path d="M17 8h4"/><path d="M17 16h4"/>)"));
}
// Five arcs of one circle, centre (12, 12) and radius 9; the gaps between them read as dashes.
VIcon SocialIcons::stories() {
    return VIcon(QStringLiteral(R"(<path d="M12 3a9 9 0 0 1 6.4 2.6"/><path d="M20.5 9.5a9 9 0 0 1 0 5"/><path d="M18.4 18.4A9 9 0 0 1 12 21"/><path d="M8 20.1a9 9 0 0 1-4.6-4.6"/><path d="M3.4 8.5A9 9 0 0 1 8 3.9"/><circle cx="12" cy="12" r="3"/>)"));
}
VIcon SocialIcons::image() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="3" width="18" height="18" rx="2"/><circle cx="9" cy="9" r="2"/><path d="m21 15-3.1-3.1a2 2 0 0 0-2.8 0L6 21"/>)"));
}
VIcon SocialIcons::send() {
    return VIcon(QStringLiteral(R"(<path d="M22 2 11 13"/><path d="M22 2 15 22l-4-9-9-4z"/>)"));
}
VIcon SocialIcons::edit() {
    return VIcon(QStringLiteral(R"(<path d="M17 3a2.8 2.8 0 0 1 4 4L7.5 20.5 2 22l1.5-5.5z"/>)"));
}
VIcon SocialIcons::copy() {
    return VIcon(QStringLiteral(R"(<rect x="9" y="9" width="13" height="13" rx="2"/><path d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1"/>)"));
}
VIcon SocialIcons::openNew() {
    return VIcon(QStringLiteral(R"(<path d="M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6"/><path d="M15 3h6v6"/><path d="M10 14 21 3"/>)"));
}
VIcon SocialIcons::play() { return VIcon(QStringLiteral(R"(<path d="M6 3l14 9-14 9z"/>)")); }
VIcon SocialIcons::calendar() {
    return VIcon(QStringLiteral(R"(<rect x="3" y="4" width="18" height="18" rx="2"/><path d="M16 2v4"/><path d="M8 2v4"/><path d="M3 10h18"/>)"));
}
VIcon SocialIcons::sync() {
    return VIcon(QStringLiteral(R"(<path d="M21 12a9 9 0 0 0-15-6.7L3 8"/><path d="M3 3v5h5"/><path d="M3 12a9 9 0 0 0 15 6.7l3-2.7"/><path d="M16 16h5v5"/>)"));
}

// The kind is compared exactly, in lower case. A missing, null or unknown kind matches none of the
// names and falls through to the single photo.
VIcon SocialIcons::ofKind(const Json &post) {
    const QString kind = SocialCalendar::text(post, "kind");
    if (kind == QLatin1String("carousel")) return carousel();
    if (kind == QLatin1String("reel")) return film();
    if (kind == QLatin1String("story")) return stories();
    return image();
}

} // namespace tesmaro
