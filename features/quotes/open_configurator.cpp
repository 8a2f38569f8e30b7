#include "features/quotes/open_configurator.h"

namespace tesmaro {

QCoro::Task<std::optional<ConfiguredItem>> openConfigurator(QWidget *, ConfiguratorRequest) {
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::vector<ConfiguredItem>>> reviewSketch(QWidget *, QString, std::optional<Json>) {
    co_return std::nullopt;
}

} // namespace tesmaro
