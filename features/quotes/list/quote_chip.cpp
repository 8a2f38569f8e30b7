/*
 * Maps a quote's status to a pair of theme colour slots and builds the chip from them; the slots
 * are members of VColors rather than fixed colours.
 */
#include "features/quotes/list/quote_chip.h"

#include "core/v_colors.h"
#include "l10n/strings_scope.h"

namespace tesmaro {
namespace {

struct ChipColours {
    VColorRef::Slot color;
    VColorRef::Slot background;
};

// Matching is exact and case-sensitive, so "Sent" would get the neutral pair at the end, as does
// an empty status.
ChipColours coloursOf(const QString &status) {
    if (status == QLatin1String("sent") || status == QLatin1String("viewed")) {
        return {&VColors::info, &VColors::infoSoft};
    }
    if (status == QLatin1String("accepted")) {
        return {&VColors::success, &VColors::successSoft};
    }
    if (status == QLatin1String("converted")) {
        return {&VColors::accentInk, &VColors::accentSoft};
    }
    if (status == QLatin1String("rejected") || status == QLatin1String("expired")) {
        return {&VColors::danger, &VColors::dangerSoft};
    }
    return {&VColors::textSecondary, &VColors::sunken};
}

} // namespace

VChip *quoteChip(QWidget *context, const QString &status) {
    const ChipColours colours = coloursOf(status);
    return new VChip(StringsX::s(context).quoteStatus(status), colours.color, colours.background);
}

} // namespace tesmaro
