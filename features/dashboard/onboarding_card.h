#pragma once

#include "engine/format_error.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tesmaro {


// One entry of the set-up checklist.
struct _Step {
    QString key;
    QString title;
    QString body;
    QString button;
    std::function<void()> action = {};   // none: the row has no button
    std::optional<bool> autoDone = {};   // true when the backend data shows the step done
};

// The set-up checklist of a new company on the dashboard. The ticks and "hidden" are stored with
// the company (companies.onboarding), so every member sees the same state; three steps tick
// themselves from the backend data at load time. Reads and writes go straight to the backend,
// scoped by the company id, not through the cached repository.
class OnboardingCard : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString companyId;
        std::function<void(int)> onCatalogTab;
        std::function<void()> onTeam = {}; // none: the step "team" is left out
        std::function<QCoro::Task<>()> onNewQuote;
    };

    explicit OnboardingCard(Config config, QWidget *parent = nullptr);

    // The steps in list order, with their auto-done flags as loaded.
    [[nodiscard]] std::vector<_Step> steps() const;
    // The stored object as shown now; none until loaded.
    [[nodiscard]] const std::optional<Json> &onboarding() const { return _onboarding; }
    // Whether the card shows its checklist (loaded, not hidden, not all done).
    [[nodiscard]] bool showing() const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _load();
    QCoro::Task<> _mark(QString key, bool value);
    void rebuild();
    [[nodiscard]] bool done(const _Step &step) const;

    Config _config;
    std::optional<Json> _onboarding;
    bool _quoteMade = false;
    bool _teamMade = false;
    bool _companyComplete = false;
    bool _loadStarted = false;
    QWidget *_body = nullptr;
};

} // namespace tesmaro
