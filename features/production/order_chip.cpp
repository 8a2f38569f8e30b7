/*
 * Picks a chip's label and colours from a status code. Codes are compared exactly, case included,
 * and the first match decides.
 */
#include "features/production/order_chip.h"

#include "core/v_colors.h"
#include "l10n/strings_scope.h"

namespace tesmaro {

OrderChipColours orderChipColours(const QString &status) {
    if (status == QLatin1String("new") || status == QLatin1String("materials")) {
        return {&VColors::textSecondary, &VColors::sunken};
    }
    if (status == QLatin1String("ready")) return {&VColors::warning, &VColors::warningSoft};
    if (status == QLatin1String("installing")) return {&VColors::info, &VColors::infoSoft};
    if (status == QLatin1String("done")) return {&VColors::success, &VColors::successSoft};
    if (status == QLatin1String("cancelled")) return {&VColors::danger, &VColors::dangerSoft};
    // Reached by the working stages and by an unknown or empty status alike, so a new status needs
    // its own line above only if it wants other colours.
    return {&VColors::accentInk, &VColors::accentSoft};
}

VChip *orderChip(QWidget *context, const QString &status) {
    const OrderChipColours colours = orderChipColours(status);
    // The chip is created without a parent; context serves only to find the language.
    return new VChip(StringsX::s(context).orderStatus(status), colours.color, colours.background);
}

} // namespace tesmaro
