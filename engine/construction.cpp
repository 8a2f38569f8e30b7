/*
 * Turns a design tree into boxes, dividers and glass panes, then derives the cut pieces and the
 * visible bars of coupled sashes. Construction::of runs a Walk from the root with the whole frame
 * as first cell; divisions split their cell into further tasks, and leaves turn theirs into a
 * layout and a pane. The cut list and the adapter bars are computed from the finished layouts, so
 * they must come after the walk and before its lists are moved into the result.
 */
#include "engine/construction.h"

#include "engine/cut_list.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <variant>

namespace tesmaro {
namespace {

// Edges closer than this to the frame's outer edge lie on the frame.
constexpr double onFrameTolerance = 0.01;

// One step of the walk: a field to lay out in its cell, or a bar to append in walk order.
struct FieldTask {
    FieldPtr field;
    Box cell;
    std::optional<double> leftInset;  // given to the sashes of an adapter pair
    std::optional<double> rightInset;
};
using WalkTask = std::variant<FieldTask, DividerLayout>;

// Keeps a reference to the geometry, which must therefore outlive the walk. Cells reach to the
// centre line of the bars between them; the faces of frame and bars are taken off only in the
// leaves.
class Walk {
public:
    Walk(const Design &design, const SystemGeometry &geometry)
        : _frame{0, 0, design.width(), design.height()}, _g(geometry),
          _bottomFace(design.threshold() ? geometry.thresholdFace : geometry.frameFace),
          _halfBar(geometry.mullionFace / 2), _meetingInset(geometry.sashOverlap + 2),
          _passive(design.passiveLeafIds()) {}

    // Iterative, so that however deep a tree is nested it cannot exhaust the stack.
    void run(const FieldPtr &root) {
        std::vector<WalkTask> stack{FieldTask{root, _frame, std::nullopt, std::nullopt}};
        while (!stack.empty()) {
            // Moved out before the pop, because division() inserts into the stack and may
            // reallocate it; the local task also keeps the field alive meanwhile.
            auto task = std::move(stack.back());
            stack.pop_back();
            if (auto *divider = std::get_if<DividerLayout>(&task)) {
                dividers.push_back(std::move(*divider));
                continue;
            }
            const auto &field = std::get<FieldTask>(task);
            if (field.field->isLeaf()) {
                leaf(field);
            } else {
                division(*field.field->asDivision(), field.cell, stack);
            }
        }
    }

    std::vector<LeafLayout> layouts;
    std::vector<DividerLayout> dividers;
    std::vector<GlassPane> panes;

private:
    // Cell edges are sums of part sizes, so they are compared with a tolerance rather than
    // exactly. The answer decides whether a side loses the frame's face or half a bar.
    [[nodiscard]] bool leftOnFrame(const Box &c) const { return std::abs(c.x - _frame.x) < onFrameTolerance; }
    [[nodiscard]] bool topOnFrame(const Box &c) const { return std::abs(c.y - _frame.y) < onFrameTolerance; }
    [[nodiscard]] bool rightOnFrame(const Box &c) const {
        return std::abs(c.right() - _frame.right()) < onFrameTolerance;
    }
    [[nodiscard]] bool bottomOnFrame(const Box &c) const {
        return std::abs(c.bottom() - _frame.bottom()) < onFrameTolerance;
    }
    [[nodiscard]] double leftInset(const Box &c) const { return leftOnFrame(c) ? _g.frameFace : _halfBar; }
    [[nodiscard]] double topInset(const Box &c) const { return topOnFrame(c) ? _g.frameFace : _halfBar; }
    [[nodiscard]] double rightInset(const Box &c) const { return rightOnFrame(c) ? _g.frameFace : _halfBar; }
    [[nodiscard]] double bottomInset(const Box &c) const { return bottomOnFrame(c) ? _bottomFace : _halfBar; }

    void leaf(const FieldTask &task) {
        const auto leafPtr = std::static_pointer_cast<const Leaf>(task.field);
        const Box &c = task.cell;
        // In a frame 1000 wide with a face of 70 and a bar of 80 centred at 500, the left cell
        // loses 70 on the left and 40 on the right, leaving a light 390 wide.
        const Box light = c.inset(task.leftInset.value_or(leftInset(c)), topInset(c),
                                  task.rightInset.value_or(rightInset(c)), bottomInset(c));
        std::optional<Box> sash;
        Box glass = light;
        if (leafPtr->opening() != Opening::fixed) {
            const double o = _g.sashOverlap;
            // Negative insets grow the sash over the light, and the sash face then narrows the
            // glass. With an overlap of 8 and a face of 75, a light of 390 gives a sash of 406 and
            // glass of 256.
            sash = light.inset(-o, -o, -o, -o);
            const double f = _g.sashFace;
            glass = sash->inset(f, f, f, f);
        }
        layouts.push_back(LeafLayout{leafPtr, _passive.contains(leafPtr->id()), c, light, sash, glass});
        const double clearance = sash ? _g.glassGapSash : _g.glassGapFixed;
        // The clearance comes off both sides: glass of 256 with a gap of 5 gives a pane of 246.
        // Glass smaller than both gaps gives 0. Each leaf adds one layout and one pane together,
        // which keeps the two lists parallel.
        panes.push_back(GlassPane{leafPtr->id(), std::max(0.0, glass.w - 2 * clearance),
                                  std::max(0.0, glass.h - 2 * clearance), leafPtr->glassId(),
                                  leafPtr->fill() == Fill::panel});
    }

    void division(const Division &d, const Box &c, std::vector<WalkTask> &stack) const {
        const auto &parts = d.parts();
        std::vector<WalkTask> ordered;
        if (d.isAdapter()) {
            // Two sashes meeting on a floating bar: no mullion, each stops short of the centre line.
            const double first = parts[0].size;
            // Only the meeting sides get a given inset; the outer sides stay empty so that leaf()
            // derives them from the frame or the neighbouring bar.
            ordered.push_back(FieldTask{parts[0].field, cellBox(c.x, c.y, first, c.h), std::nullopt, _meetingInset});
            ordered.push_back(FieldTask{parts[1].field, cellBox(c.x + first, c.y, parts[1].size, c.h),
                                        _meetingInset, std::nullopt});
        } else {
            const bool vertical = d.axis() == SplitAxis::vertical;
            double offset = vertical ? c.x : c.y;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const double size = parts[i].size;
                const Box cell = vertical ? cellBox(offset, c.y, size, c.h) : cellBox(c.x, offset, c.w, size);
                offset += size;
                if (i + 1 < parts.size()) {
                    // The offset has already moved past this part, so the bar lies on its far
                    // boundary; the last part has none. Bars are numbered from 1, so three parts
                    // of a division "d" give "d.1" and "d.2", each placed ahead of the part it
                    // follows.
                    ordered.push_back(DividerLayout{d.id() + "." + std::to_string(i + 1), d.axis(), bar(c, offset, vertical)});
                }
                ordered.push_back(FieldTask{parts[i].field, cell, std::nullopt, std::nullopt});
            }
        }
        // Pushed in reverse because the stack hands out its last entry first. Each part's subtree
        // is thus finished before the next part starts, which gives the leaves their order.
        stack.insert(stack.end(), std::make_move_iterator(ordered.rbegin()), std::make_move_iterator(ordered.rend()));
    }

    // A part's cell; a negative part size (never valid) gives an empty cell rather than a negative one.
    static Box cellBox(double x, double y, double w, double h) { return {x, y, std::max(0.0, w), std::max(0.0, h)}; }

    // The bar centred on the boundary at `offset`, stopped by the frame or the bars around the cell.
    [[nodiscard]] Box bar(const Box &c, double offset, bool vertical) const {
        const double face = _g.mullionFace;
        if (vertical) {
            // Only the ends are shortened; the width stays the full mullion face. A bar of 80 at
            // offset 500 runs from 460 to 540.
            return Box{offset - _halfBar, c.y, face, c.h}.inset(0, topInset(c), 0, bottomInset(c));
        }
        return Box{c.x, offset - _halfBar, c.w, face}.inset(leftInset(c), 0, rightInset(c), 0);
    }

    Box _frame;
    const SystemGeometry &_g;
    double _bottomFace;
    double _halfBar;
    double _meetingInset;
    std::set<std::string> _passive;
};

} // namespace

Construction::Construction(std::vector<std::string> adapterIds, std::vector<Box> adapterBoxes, Design design,
                           SystemGeometry geometry, std::vector<LeafLayout> leafLayouts,
                           std::vector<DividerLayout> dividers, std::vector<Piece> pieces,
                           std::vector<GlassPane> panes)
    : _adapterIds(std::move(adapterIds)), _adapterBoxes(std::move(adapterBoxes)), _design(std::move(design)),
      _geometry(geometry), _leafLayouts(std::move(leafLayouts)), _dividers(std::move(dividers)),
      _pieces(std::move(pieces)), _panes(std::move(panes)) {}

Construction Construction::of(const Design &design, const SystemGeometry &geometry) {
    // A shutter-only design returns before the walk, so its root is not touched.
    if (design.shutterOnly()) return Construction({}, {}, design, geometry, {}, {}, {}, {});

    Walk walk(design, geometry);
    walk.run(design.root());
    auto pieces = PieceList::of(design, geometry, walk.layouts, walk.dividers);

    std::vector<std::string> adapterIds;
    std::vector<Box> adapterBoxes;
    const auto adapters = design.adapters();
    for (const auto &layout : walk.layouts) {
        if (!layout.passive || !layout.sash) continue;
        const Box &c = layout.cell;
        const Box &s = *layout.sash;
        // The bar sits on the cell edge that the sash comes closest to: the shared centre line.
        const double meeting = std::abs(c.right() - s.right()) < std::abs(c.x - s.x) ? c.right() : c.x;
        adapterBoxes.push_back(Box{meeting - 0.35 * geometry.mullionFace, s.y, 0.7 * geometry.mullionFace, s.h});
        const auto owner = std::find_if(adapters.begin(), adapters.end(), [&layout](const DivisionPtr &d) {
            return d->passiveLeafId() == layout.leaf->id();
        });
        // An empty id is stored when no division claims the leaf, so that ids and boxes keep
        // matching by index.
        adapterIds.push_back(owner != adapters.end() ? (*owner)->id() : std::string());
    }

    return Construction(std::move(adapterIds), std::move(adapterBoxes), design, geometry, std::move(walk.layouts),
                        std::move(walk.dividers), std::move(pieces), std::move(walk.panes));
}

} // namespace tesmaro
