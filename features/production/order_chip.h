#pragma once

#include "shared/v_chip.h"

#include <QString>
#include <QWidget>

namespace tesmaro {

// The chip of a production status, labelled in the language of `context`, coloured by the
// stage's group; a status it does not know shows as its own text in the accent colours, with
// the working stages. The caller owns (parents) the chip.
[[nodiscard]] VChip *orderChip(QWidget *context, const QString &status);

// The chip's label and box colours of a status.
struct OrderChipColours {
    VColorRef color;
    VColorRef background;
};
[[nodiscard]] OrderChipColours orderChipColours(const QString &status);

} // namespace tesmaro
