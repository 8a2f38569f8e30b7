#pragma once

#include "shared/v_icon.h"

namespace tesmaro {

// The line icons of the quote screens beside the shared ones.
struct QuoteIcons {
    // A pencil: a value that can be changed by hand, or was.
    [[nodiscard]] static VIcon edit() {
        return VIcon(QStringLiteral(R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>)"));
    }
    // Three dots one above the other: the menu of a row.
    [[nodiscard]] static VIcon more() {
        return VIcon(QStringLiteral(R"(<path d="M12 5h.01"/><path d="M12 12h.01"/><path d="M12 19h.01"/>)"));
    }
};

} // namespace tesmaro
