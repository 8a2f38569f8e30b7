// The counts and measures of a construction, and the variables of the quantity formulas.
#include "engine/construction.h"

#include <algorithm>

namespace tesmaro {
namespace {

template <typename Predicate>
int countLayouts(const std::vector<LeafLayout> &layouts, Predicate predicate) {
    // count_if returns a signed difference type; the cast makes it the int that the public counts
    // return. An empty vector counts as 0.
    return static_cast<int>(std::count_if(layouts.begin(), layouts.end(), predicate));
}

// Sums either the glass panes or the panels, as the flag selects. Sizes are in mm, so the division
// by 1,000,000 gives square metres: a pane of 1000 x 1200 adds 1.2.
double paneArea(const std::vector<GlassPane> &panes, bool panel) {
    double sum = 0;
    for (const auto &pane : panes) {
        if (pane.panel == panel) sum += pane.width * pane.height / 1'000'000;
    }
    return sum;
}

} // namespace

int Construction::sashCount() const {
    return countLayouts(_leafLayouts, [](const LeafLayout &l) { return l.sash.has_value(); });
}

// The exact complement of sashCount(), so the two together equal the number of leaf layouts.
// Change both conditions together.
int Construction::fixedCount() const {
    return countLayouts(_leafLayouts, [](const LeafLayout &l) { return !l.sash.has_value(); });
}

// A passive leaf is left out even when its opening has a handle.
int Construction::handleCount() const {
    return countLayouts(_leafLayouts, [](const LeafLayout &l) { return !l.passive && l.leaf->opening().hasHandle(); });
}

// Keep this condition the same as the one in PieceList::of that adds an adapter piece; otherwise
// the count and the adapter metres disagree.
int Construction::adapterCount() const {
    return countLayouts(_leafLayouts, [](const LeafLayout &l) { return l.passive && l.sash.has_value(); });
}

double Construction::glassArea() const { return paneArea(_panes, false); }

double Construction::panelArea() const { return paneArea(_panes, true); }

// Piece lengths are in mm and the result is in metres. A role with no pieces gives 0.
double Construction::metres(PieceRole role) const {
    double sum = 0;
    for (const auto &piece : _pieces) {
        if (piece.role == role) sum += piece.length;
    }
    return sum / 1000;
}

// Passive leaves count here too, unlike in handleCount().
int Construction::openingCount(std::string_view family) const {
    return countLayouts(_leafLayouts, [family](const LeafLayout &l) { return l.leaf->opening().family() == family; });
}

// The last member of an entry is true for counts, the threshold switch and the quantity, and false
// for measured values. For a window of 1000 x 1200, P is 2200 * 2 / 1000 = 4.4 m and A is 1.2 m².
// FL adds the threshold because that piece takes the place of the bottom frame member.
VariableMap Construction::variables(int qty) const {
    const double w = _design.width();
    const double h = _design.height();
    // A shutter sold alone has no frame: only its own size, box and area count.
    const bool window = !_design.shutterOnly();
    // The shutter area spans the side extensions and the height above the frame as well. Width
    // 1000, no extensions, frame height 1200 and box 200 give 1000 * 1400 / 1,000,000 = 1.4 m².
    const auto &shutter = _design.shutter();
    const double shutterArea =
        shutter ? (w + _design.extLeft() + _design.extRight()) * _design.shutterHeight() / 1'000'000 : 0;
    return VariableMap({
        {"W", w, false},
        {"H", h, false},
        {"P", window ? (w + h) * 2 / 1000 : 0, false},
        {"A", window ? w * h / 1'000'000 : 0, false},
        {"S", static_cast<double>(sashCount()), true},
        {"F", static_cast<double>(fixedCount()), true},
        {"M", static_cast<double>(_dividers.size()), true},
        {"HN", static_cast<double>(handleCount()), true},
        {"G", glassArea(), false},
        {"PA", panelArea(), false},
        {"FL", metres(PieceRole::frame) + metres(PieceRole::threshold), false},
        {"SL", metres(PieceRole::sash), false},
        {"ML", metres(PieceRole::mullion) + metres(PieceRole::transom), false},
        {"BL", metres(PieceRole::bead), false},
        {"AD", static_cast<double>(adapterCount()), true},
        {"AL", metres(PieceRole::adapter), false},
        {"RL", metres(PieceRole::reinforcement), false},
        {"TH", window && _design.threshold() ? 1.0 : 0.0, true},
        {"RB", shutter ? shutter->box() : 0, false},
        {"RA", shutterArea, false},
        {"Q", static_cast<double>(qty), true},
    });
}

} // namespace tesmaro
