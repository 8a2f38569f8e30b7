#pragma once

#include "engine/json.h"

#include <QString>
#include <QWidget>

namespace tesmaro {

// What the AI readings of sketches cost: four tiles, then the spend by company and by user.
class AdminAi : public QWidget {
    Q_OBJECT
public:
    AdminAi(const Json &insights, bool compact, QWidget *parent = nullptr);

    // "1k / 2k": thousands of input and output tokens, each to the nearest whole number.
    [[nodiscard]] static QString tokens(const Json &total);
    // US cents per reading with two decimals and " ¢"; "—" without readings.
    [[nodiscard]] static QString average(const Json &total);
};

} // namespace tesmaro
