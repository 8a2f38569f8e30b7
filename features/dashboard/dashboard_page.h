#pragma once

#include "data/repo.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>
#include <vector>

namespace tesmaro {

class MeasurementsBanner;
class OnboardingCard;

// Module 0 of the shell: the company's name with the two main actions, the set-up checklist for
// owners and admins, a banner while site measurements wait for a quote, five figures of the
// company (four, without the won value, for a role that sees no prices) and its eight most
// recent quotes. It keeps no state; the root builds it anew. Its
// content is made when it is first shown (and again on a language change), so its texts are
// those of the screen it is on.
class DashboardPage : public QWidget {
    Q_OBJECT
public:
    struct Config {
        Repo repo;
        QString companyName;
        std::function<void(QString quoteId)> onOpenQuote;
        std::function<QCoro::Task<>()> onNewQuote;      // empty = absent (a role that makes no quotes)
        std::function<void()> onMeasurements;
        std::function<void()> onAddStaff = {};          // empty = absent
        std::function<void(int tab)> onCatalogTab = {}; // empty = absent
        // The role sees selling prices: without them neither the quotes' money figures nor their
        // totals show.
        bool prices = true;
    };

    static constexpr int kNarrowWidth = 700;
    static constexpr int kRecentCount = 8;

    explicit DashboardPage(Config config, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The figures, then the quotes, one after the other.
    [[nodiscard]] static QCoro::Task<std::pair<Json, std::vector<QuoteRow>>> loadFigures(Repo repo);
    // Header, checklist, banner and the loader, made anew (the banner asks its count again).
    void build();
    QCoro::Task<> askMeasurements(QPointer<MeasurementsBanner> banner);
    // Side paddings of the checklist and the banner, narrower on a narrow window.
    void pad();

    Config _config;
    QPointer<QWidget> _content;
    QPointer<OnboardingCard> _card;
    QPointer<MeasurementsBanner> _banner;
};

} // namespace tesmaro
