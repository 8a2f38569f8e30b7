#include "engine/design_validation.h"

namespace tesmaro {
namespace {

constexpr double minPart = 250;
constexpr double sumTolerance = 0.5;

// Walks a node with its cell; a division's own codes come before those of its parts.
void check(const Field &field, double cellWidth, double cellHeight, std::vector<std::string> &problems) {
    const auto *division = field.asDivision();
    if (!division) return;
    if (division->adapter() && !division->isAdapter()) problems.push_back("adapter_needs_two_sashes:" + division->id());
    const bool vertical = division->axis() == SplitAxis::vertical;
    double sum = 0;
    for (const auto &part : division->parts()) sum += part.size;
    const double gap = sum - (vertical ? cellWidth : cellHeight);
    if (gap > sumTolerance || gap < -sumTolerance) problems.push_back("parts_do_not_add_up:" + division->id());
    for (const auto &part : division->parts()) {
        if (part.size < minPart) problems.push_back("field_too_small:" + division->id());
        if (vertical) {
            check(*part.field, part.size, cellHeight, problems);
        } else {
            check(*part.field, cellWidth, part.size, problems);
        }
    }
}

} // namespace

std::vector<std::string> validateDesign(const Design &design) {
    std::vector<std::string> problems;
    if (design.width() < minFrameSize || design.height() < minFrameSize) problems.emplace_back("too_small");
    if (design.extLeft() + design.width() + design.extRight() > maxDesignWidth ||
        design.height() + design.above() + design.extBottom() > maxDesignHeight) {
        problems.emplace_back("too_large");
    }
    check(*design.root(), design.width(), design.height(), problems);
    return problems;
}

} // namespace tesmaro
