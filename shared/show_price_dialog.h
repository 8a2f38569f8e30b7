#pragma once

#include "shared/price_set.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace tesmaro {

// The dialog that sets the unit price of a quote position by hand, over the screen that holds
// `context`. `cataloguePrice` is the catalogue's unit price when known, `overridden` whether the
// price in force is a manual one, `qty` the position's quantity and `current` the unit price in
// force. Answers a PriceSet, PriceReset ("Back to catalogue price", offered only when
// overridden), or none when the user cancelled, tapped outside or pressed Escape. It never
// answers an unreadable or negative amount.
QCoro::Task<std::optional<PriceChoice>> showPriceDialog(const QWidget *context, std::optional<double> cataloguePrice,
                                                        bool overridden, int qty, double current);

} // namespace tesmaro
