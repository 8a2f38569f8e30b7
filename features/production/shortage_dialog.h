#pragma once

#include "features/production/order_material.h"
#include "l10n/s.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <vector>

class QWidget;

namespace tesmaro {

// Asks before cutting an order whose material the stock does not cover: the first twelve
// shortages with what is needed and what is there.
class ShortageDialog {
public:
    ShortageDialog() = delete;

    static constexpr int kRows = 12;

    // True only for "Continue anyway"; Cancel, Escape or a tap outside answer false.
    [[nodiscard]] static QCoro::Task<bool> ask(const QWidget *context, std::vector<OrderMaterial::Shortage> shortages);

    [[nodiscard]] static QString title(const S &s);
    [[nodiscard]] static QString intro(const S &s, int count);
    // "need 2,50 · have 1 m²".
    [[nodiscard]] static QString amounts(const S &s, const OrderMaterial::Shortage &shortage);
    [[nodiscard]] static QString continueText(const S &s);
};

} // namespace tesmaro
