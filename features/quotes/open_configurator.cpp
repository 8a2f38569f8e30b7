/*
 * Decides how a sketch gets to its import page: a stored reading is reopened from its JSON, and
 * without one the user is first asked to choose a file.
 */
#include "features/quotes/open_configurator.h"

#include "features/quotes/sketch_import_page.h"

namespace tesmaro {

QCoro::Task<std::optional<ConfiguredItem>> openConfigurator(QWidget *, ConfiguratorRequest) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<SketchImport>> reviewSketch(QWidget *context, QString quoteId, Repo repo,
                                                    std::optional<Json> read) {
    if (read.has_value()) co_return co_await openSavedSketch(context, std::move(quoteId), std::move(repo), std::move(*read));
    co_return co_await importFromPhoto(context, std::move(quoteId), std::move(repo));
}

} // namespace tesmaro
