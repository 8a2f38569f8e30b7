#include "engine/design_validation.h"

namespace tesmaro {
namespace {

// Walks the tree with each node's cell; a division's own codes come before those of its parts.
class Checker {
public:
    Checker(const std::vector<GlassPane> &panes, std::vector<std::string> &problems)
        : _panes(panes), _problems(problems) {}

    // `explained`: a short frame or part around the node was reported already, which is what
    // leaves a pane inside it without glass.
    void check(const Field &field, double cellWidth, double cellHeight, bool explained) {
        const auto *division = field.asDivision();
        if (!division) {
            leaf(*field.asLeaf(), explained);
            return;
        }
        if (division->adapter() && !division->isAdapter()) {
            _problems.push_back("adapter_needs_two_sashes:" + division->id());
        }
        const bool vertical = division->axis() == SplitAxis::vertical;
        double sum = 0;
        for (const auto &part : division->parts()) sum += part.size;
        const double gap = sum - (vertical ? cellWidth : cellHeight);
        if (gap > maxPartsGap || gap < -maxPartsGap) _problems.push_back("parts_do_not_add_up:" + division->id());
        for (const auto &part : division->parts()) {
            const bool small = part.size < minFieldSize;
            if (small) _problems.push_back("field_too_small:" + division->id());
            if (vertical) {
                check(*part.field, part.size, cellHeight, explained || small);
            } else {
                check(*part.field, cellWidth, part.size, explained || small);
            }
        }
    }

private:
    // Panes come in leaf order, the order of this walk.
    void leaf(const Leaf &leaf, bool explained) {
        const std::size_t index = _nextPane++;
        if (explained || index >= _panes.size()) return;
        const auto &pane = _panes[index];
        if (!(pane.width > 0 && pane.height > 0)) _problems.push_back("field_too_small:" + leaf.id());
    }

    const std::vector<GlassPane> &_panes;
    std::vector<std::string> &_problems;
    std::size_t _nextPane = 0;
};

} // namespace

std::vector<std::string> validateDesign(const Design &design, const SystemGeometry &geometry) {
    return validateDesign(Construction::of(design, geometry));
}

std::vector<std::string> validateDesign(const Construction &construction) {
    const Design &design = construction.design();
    std::vector<std::string> problems;
    const bool tooSmall = design.width() < minFrameSize || design.height() < minFrameSize;
    if (tooSmall) problems.emplace_back("too_small");
    if (design.extLeft() + design.width() + design.extRight() > maxTotalWidth ||
        design.height() + design.above() + design.extBottom() > maxTotalHeight) {
        problems.emplace_back("too_large");
    }
    // A stand-alone shutter's tree is a placeholder with no panes: it yields no leaf codes.
    Checker(construction.panes(), problems).check(*design.root(), design.width(), design.height(), tooSmall);
    return problems;
}

} // namespace tesmaro
