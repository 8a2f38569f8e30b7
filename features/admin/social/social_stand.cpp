/*
 * Gives each stand of a post its fixed label and colours, naming palette slots instead of finished
 * colours, so that a caller resolves them against the palette in effect when it paints.
 */
#include "features/admin/social/social_stand.h"

namespace tesmaro {

SocialStandLook SocialStandLook::of(SocialStand stand) {
    switch (stand) {
    case SocialStand::planned: return {QStringLiteral("Në plan"), &VColors::textSecondary, &VColors::sunken};
    case SocialStand::late: return {QStringLiteral("Pa dalë"), &VColors::warning, &VColors::warningSoft};
    case SocialStand::manual: return {QStringLiteral("Me dorë"), &VColors::info, &VColors::infoSoft};
    case SocialStand::publishing: return {QStringLiteral("Po del"), &VColors::accentInk, &VColors::accentSoft};
    case SocialStand::published: return {QStringLiteral("U postua"), &VColors::success, &VColors::successSoft};
    case SocialStand::failed: return {QStringLiteral("Dështoi"), &VColors::danger, &VColors::dangerSoft};
    case SocialStand::skipped: return {QStringLiteral("Kapërcyer"), &VColors::textMuted, &VColors::sunken};
    }
    // Reached only by a value outside the enumerators; the chip then has no label and muted
    // colours.
    return {QString(), &VColors::textMuted, &VColors::sunken};
}

} // namespace tesmaro
