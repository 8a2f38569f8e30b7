#pragma once

#include "engine/json.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

namespace tesmaro {

// The console's first section: four figure tiles that lead to their sections, the charts of
// the last 30 days and the latest app opens.
class AdminOverview : public QWidget {
    Q_OBJECT
public:
    AdminOverview(const Json &data, bool compact, std::function<void(int section)> onSection, QWidget *parent = nullptr);

    // People whose last sign of life is at most 6 whole days before `now` (later ones count).
    [[nodiscard]] static int activeCount(const std::vector<Json> &people, const QDateTime &now);
};

} // namespace tesmaro
