#pragma once

#include "data/catalog/catalog.h"
#include "features/quotes/editor/draft_pricing.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace tesmaro {

// The chooser above the review cards: system, glass and colours for every draft at once, and
// what the sketch said of the customer and the job. Stateless: a choice is handed back with the
// other three unchanged, and the screen rebuilds.
class DraftMaterials : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString customer{};
        std::shared_ptr<const Catalog> catalog{};
        DraftChoices choices;
        QString notes{};
        std::function<void(DraftChoices)> onChanged{};
    };

    static constexpr int kRadius = 10;
    static constexpr int kSelectWidth = 260;

    explicit DraftMaterials(Config config, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Config _config;
};

} // namespace tesmaro
