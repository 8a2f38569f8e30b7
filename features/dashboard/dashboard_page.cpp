#include "features/dashboard/dashboard_page.h"

namespace tesmaro {

DashboardPage::DashboardPage(Config config, QWidget *parent) : QWidget(parent), _config(std::move(config)) {}

} // namespace tesmaro
