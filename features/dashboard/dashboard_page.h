#pragma once

#include "data/repo.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

namespace tesmaro {

// Module 0 of the shell: the company's name with the two main actions, the set-up checklist for
// owners and admins, a banner while site measurements wait for a quote, five figures of the
// company and its eight most recent quotes. It keeps no state; the root builds it anew.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    struct Config {
        Repo repo;
        QString companyName;
        std::function<void(QString quoteId)> onOpenQuote;
        std::function<QCoro::Task<>()> onNewQuote;
        std::function<void()> onMeasurements;
        std::function<void()> onAddStaff = {};          // empty = absent
        std::function<void(int tab)> onCatalogTab = {}; // empty = absent
    };

    static constexpr int kNarrowWidth = 700;
    static constexpr int kRecentCount = 8;

    explicit DashboardPage(Config config, QWidget *parent = nullptr);

private:
    Config _config;
};

} // namespace tesmaro
