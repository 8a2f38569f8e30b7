#pragma once

#include "shared/v_icon.h"

#include <QString>

namespace tesmaro {

// One navigation entry of the shell; its index in AppShell::_items is its module index.
struct ShellItem {
    VIcon icon;
    QString label;
};

} // namespace tesmaro
