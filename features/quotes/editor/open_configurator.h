#pragma once

#include "data/repo.h"
#include "features/configurator/page/configured_item.h"
#include "features/quotes/sketch/sketch_import.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tesmaro {

// What the quote editor hands the configurator for one position: nothing preset for a new
// position (the configurator's default design, quantity 1), else the position as stored.
struct ConfiguratorRequest {
    std::optional<Design> design;     // none: the configurator's default
    int qty = 1;
    std::optional<double> manualPrice; // a price set by hand that the configurator keeps
    std::optional<std::string> systemId;
    std::optional<std::string> glassId;
    std::optional<std::string> colorInId;
    std::optional<std::string> colorOutId;
    std::optional<std::string> kind;
    std::optional<std::string> name;
    std::vector<std::string> extraIds; // the article ids of the position's add-ons, in order
    double vatPercent = 0;
    bool showCosts = false;
};

// Opens the configurator full-screen over `context` and answers what it saved, or none when it
// was closed without saving.
using OpenConfigurator = std::function<QCoro::Task<std::optional<ConfiguredItem>>(QWidget *context, ConfiguratorRequest request)>;

// The review of positions read from a photo or PDF sketch: a new reading when `read` is none,
// else the stored reading (its "id", "result", "photo", "created_at"). Answers the positions
// to add, in order, with the id of the reading they came from, or none.
using ReviewSketch = std::function<QCoro::Task<std::optional<SketchImport>>(QWidget *context, QString quoteId,
                                                                            Repo repo, std::optional<Json> read)>;

// The configurator of the application: a ConfiguratorPage on a full-window layer over the screen
// of `context`, closed by its own controls only. Answers the position of "Add to quote", or none
// when the page was closed (or there is no screen to open it on).
[[nodiscard]] QCoro::Task<std::optional<ConfiguredItem>> openConfigurator(QWidget *context, ConfiguratorRequest request);
// The sketch review of the application: the sketch import screen over `context`.
[[nodiscard]] QCoro::Task<std::optional<SketchImport>> reviewSketch(QWidget *context, QString quoteId, Repo repo,
                                                                  std::optional<Json> read);

} // namespace tesmaro
