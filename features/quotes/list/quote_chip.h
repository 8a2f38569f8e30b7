#pragma once

#include "shared/v_chip.h"

#include <QString>
#include <QWidget>

namespace tesmaro {

// The chip of a quote's status, labelled in the language of `context`; a status it does not know
// shows as its own text in the neutral colours. The caller owns (parents) the chip.
[[nodiscard]] VChip *quoteChip(QWidget *context, const QString &status);

} // namespace tesmaro
