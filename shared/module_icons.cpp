#include "shared/module_icons.h"

#include <array>

namespace tesmaro {
namespace {

// Drawn like the shared line icons: a 24 px box, 2 px margins, round strokes.
const std::array<const char *, 9> &elements() {
    static const std::array<const char *, 9> all{
        // 0 dashboard: four panels, a tall and a short one in each column
        R"(<rect x="3" y="3" width="8" height="10" rx="1.5"/><rect x="13" y="3" width="8" height="6" rx="1.5"/>)"
        R"(<rect x="13" y="11" width="8" height="10" rx="1.5"/><rect x="3" y="15" width="8" height="6" rx="1.5"/>)",
        // 1 quotes: a page with a folded corner and a euro sign
        R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5"/>)"
        R"(<path d="M8.5 8.5h3"/><path d="M15.5 12.2a3.3 3.3 0 1 0 0 5.1"/><path d="M9 14.75h4.5"/>)",
        // 2 customers: two people, the second half behind the first
        R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0"/>)"
        R"(<path d="M15.5 4.7a3.5 3.5 0 0 1 0 6.6"/><path d="M18 14.2a6.5 6.5 0 0 1 3.5 5.8"/>)",
        // 3 production: an industrial arm on its base, reaching over with a gripper
        R"(<rect x="3.5" y="18" width="9" height="3" rx="1"/><path d="M8 18 6.4 11.8"/><circle cx="6" cy="10" r="1.8"/>)"
        R"(<path d="M7.7 9.2 14.4 6.2"/><circle cx="16" cy="5.5" r="1.6"/><path d="M16 7.1V10"/>)"
        R"(<path d="M13.5 13.5V10h5v3.5"/>)",
        // 4 stock: a storage box with its lid and a handle
        R"(<rect x="3" y="4" width="18" height="5" rx="1"/><path d="M5 9v10a1.5 1.5 0 0 0 1.5 1.5h11A1.5 1.5 0 0 0 19 19V9"/>)"
        R"(<path d="M10 13h4"/>)",
        // 5 field: a route between two stops
        R"(<circle cx="6" cy="19" r="2"/><path d="M18 8.8c-1.9 0-3.3-1.6-3.3-3.3a3.3 3.3 0 0 1 6.6 0c0 1.7-1.4 3.3-3.3 3.3z"/>)"
        R"(<path d="M8 19h7.5a3 3 0 0 0 0-6h-7a3 3 0 0 1 0-6H12"/>)",
        // 6 finance: a wallet with its clasp
        R"(<path d="M19 7V5.5A1.5 1.5 0 0 0 17.5 4H5a2 2 0 0 0 0 4h14a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H5a2 2 0 0 1-2-2V6"/>)"
        R"(<path d="M20 12h-4a2 2 0 0 0 0 4h4"/><path d="M16.5 14h.01"/>)",
        // 7 catalogue and settings: three tuning sliders with their knobs
        R"(<path d="M4 6h8"/><path d="M16 6h4"/><circle cx="14" cy="6" r="2"/>)"
        R"(<path d="M4 12h2"/><path d="M10 12h10"/><circle cx="8" cy="12" r="2"/>)"
        R"(<path d="M4 18h10"/><path d="M18 18h2"/><circle cx="16" cy="18" r="2"/>)",
        // 8 team: a group of three, the middle one in front
        R"(<circle cx="12" cy="8" r="3"/><path d="M6.5 20a5.5 5.5 0 0 1 11 0"/>)"
        R"(<circle cx="5" cy="9.5" r="2.2"/><path d="M1.5 18a3.8 3.8 0 0 1 4.2-3.8"/>)"
        R"(<circle cx="19" cy="9.5" r="2.2"/><path d="M22.5 18a3.8 3.8 0 0 0-4.2-3.8"/>)",
    };
    return all;
}

} // namespace

VIcon ModuleIcons::of(int moduleIndex) {
    if (moduleIndex < 0 || moduleIndex >= static_cast<int>(elements().size())) {
        return {};
    }
    return VIcon(QString::fromUtf8(elements()[static_cast<std::size_t>(moduleIndex)]));
}

} // namespace tesmaro
