/*
 * Asks the one theme controller for its palette at each call.
 */
#include "core/v_theme_x.h"

#include "core/theme_controller.h"

namespace tesmaro {

VColors VThemeX::v() { return ThemeController::instance().palette(); }

} // namespace tesmaro
