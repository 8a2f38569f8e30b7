/*
 * Turns a view of the list into its Albanian chip text; the switch has no default, so compilers
 * can warn when a new view lacks a label.
 */
#include "features/admin/social/social_filter.h"

namespace tesmaro {

QString socialFilterLabel(SocialFilter filter) {
    switch (filter) {
    case SocialFilter::upcoming: return QStringLiteral("Në vijim");
    case SocialFilter::today: return QStringLiteral("Sot");
    case SocialFilter::manual: return QStringLiteral("Me dorë");
    case SocialFilter::attention: return QStringLiteral("Duan vëmendje");
    case SocialFilter::published: return QStringLiteral("Të postuara");
    case SocialFilter::all: return QStringLiteral("Të gjitha");
    }
    return {};
}

} // namespace tesmaro
