// Construction over designs made the way the configurator makes them: random edit operations.
#include "engine/construction.h"
#include "engine/design_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

// Makes random designs by starting from a simple one and applying edit operations. All draws come
// from one generator, so each design depends on the draws before it, and an added or removed draw
// changes all later designs.
class DesignMaker {
public:
    explicit DesignMaker(unsigned seed) : _rng(seed) {}

    Design next() {
        const double width = whole(300, 3200);
        const double height = whole(300, 2600);
        // The height of a shutter-only design includes its box. The extra 250 keeps room below it:
        // at least 550 in total against a box of at most 300.
        if (chance(0.05)) return Design::shutterAlone(shutter(), width, height + 250);
        // The column count varies from 2 to 4, but the opening is drawn once and repeated, so the
        // columns start out alike.
        Design d = chance(0.5) ? Design::single(width, height, opening())
                               : Design::columns(std::vector<Opening>(pick(2, 4), opening()), width, height);
        const int steps = pick(0, 9);
        for (int i = 0; i < steps; ++i) d = step(d);
        return d;
    }

private:
    Design step(const Design &d) {
        const auto leaves = d.leaves();
        const auto divisions = divisionsOf(d.root());
        // Needs at least one leaf, as the range of pick must not be reversed. Shutter-only designs
        // return from next() before any step runs.
        const auto &leafId = leaves[pick(0, static_cast<int>(leaves.size()) - 1)]->id();
        // Thirteen equally likely values. Splitting and coupling own two each, so they come up
        // twice as often as the other operations.
        switch (pick(0, 12)) {
        case 0:
        case 1:
            return DesignOps::split(d, leafId, chance(0.5) ? SplitAxis::vertical : SplitAxis::horizontal, pick(2, 4));
        case 2:
            // Without a division there is nothing to choose from, and pick(0, -1) would be an
            // invalid range, so the step leaves the design as it is.
            if (divisions.empty()) return d;
            {
                const auto &division = *divisions[pick(0, static_cast<int>(divisions.size()) - 1)];
                // The index deliberately runs past both ends. With three parts it goes from −1 to
                // 3, though only 0 and 1 start a pair of neighbours.
                return DesignOps::adapterPair(d, division.id(), pick(-1, static_cast<int>(division.parts().size())),
                                              pick(0, 1));
            }
        case 3:
            if (divisions.empty()) return d;
            return DesignOps::setAdapter(d, divisions[pick(0, static_cast<int>(divisions.size()) - 1)]->id(),
                                         chance(0.7), pick(0, 1));
        case 4:
            return DesignOps::setLeaf(d, leafId, [this](const Leaf &l) {
                return l.copyWith({.opening = opening(), .fill = chance(0.2) ? Fill::panel : Fill::glass});
            });
        // Either 22 % of the height, so 1000 gives 220, or a free size that can exceed the whole
        // design: 2000 against a height of 300.
        case 5: return DesignOps::addTop(d, chance(0.5) ? std::round(d.height() * 0.22) : whole(50, 2000));
        case 6: return DesignOps::merge(d, leafId);
        case 7:
            if (divisions.empty()) return d;
            {
                const auto &division = *divisions[pick(0, static_cast<int>(divisions.size()) - 1)];
                return DesignOps::setPartSize(d, division.id(),
                                              pick(0, static_cast<int>(division.parts().size()) - 1), whole(150, 1500));
            }
        // Half of the calls pass no height, to exercise the resize that is given a width only.
        case 8: return DesignOps::resize(d, whole(300, 3200), chance(0.5) ? std::optional<double>(whole(300, 2600)) : std::nullopt);
        case 9: return d.copyWith({.threshold = !d.threshold()});
        case 10:
        case 11: return couple(d, divisions);
        default:
            return chance(0.5) ? d.copyWith({.shutter = shutter(), .extTop = whole(0, 60), .extLeft = whole(0, 60)})
                               : d.copyWith({.clearShutter = true});
        }
    }

    // Two neighbouring leaves of a vertical division made sashes and coupled on an adapter.
    Design couple(const Design &d, const std::vector<const Division *> &divisions) {
        std::vector<const Division *> vertical;
        for (const auto *division : divisions) {
            if (division->axis() == SplitAxis::vertical) vertical.push_back(division);
        }
        // Same guard as in step: a design with no vertical division comes back unchanged.
        if (vertical.empty()) return d;
        const auto &division = *vertical[pick(0, static_cast<int>(vertical.size()) - 1)];
        // Stops at the second to last part so that index + 1 exists: with three parts the pair
        // starts at 0 or 1. This relies on a division having at least two parts.
        const int index = pick(0, static_cast<int>(division.parts().size()) - 2);
        Design result = d;
        for (const int i : {index, index + 1}) {
            const auto &field = division.parts()[i].field;
            // Returns the untouched input and not result, so a first leaf that was already changed
            // is dropped when its neighbour turns out to be divided.
            if (!field->isLeaf()) return d;
            // The division still points into d, while the edits collect in result. The two are
            // linked by id alone, so setLeaf has to find the same id in the edited design.
            result = DesignOps::setLeaf(result, field->id(), [](const Leaf &l) {
                return l.copyWith({.opening = Opening::tiltTurnLeft});
            });
        }
        return DesignOps::adapterPair(result, division.id(), index, pick(0, 1));
    }

    // Walks the tree with an explicit stack. The raw pointers are owned by the tree under root, so
    // they are valid only while that design lives. The order does not matter to the callers, which
    // pick at random.
    static std::vector<const Division *> divisionsOf(const FieldPtr &root) {
        std::vector<const Division *> found;
        std::vector<const Field *> stack{root.get()};
        while (!stack.empty()) {
            const Field *field = stack.back();
            stack.pop_back();
            if (const auto *d = field->asDivision()) {
                found.push_back(d);
                for (const auto &part : d->parts()) stack.push_back(part.field.get());
            }
        }
        return found;
    }

    Shutter shutter() { return Shutter().copyWith({.box = whole(150, 300), .raff = chance(0.3)}); }
    Opening opening() { return Opening::values()[pick(0, Opening::count - 1)]; }
    // Both bounds are inclusive, and lo must not be greater than hi.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    double whole(int lo, int hi) { return pick(lo, hi); }
    bool chance(double p) { return std::bernoulli_distribution(p)(_rng); }

    std::mt19937 _rng;
};

::testing::AssertionResult sound(const Box &box, const char *what) {
    // Zero sizes pass, because a collapsed sash has glass of width or height 0. The finite check
    // is what rejects infinity, which would satisfy >= 0.
    if (std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.w) && std::isfinite(box.h) && box.w >= 0 &&
        box.h >= 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << " " << box.toString();
}

// Roles whose pieces are paired with a piece of steel. The property test counts both sides, so a
// new role with steel has to be added here too.
bool reinforced(PieceRole role) {
    return role == PieceRole::frame || role == PieceRole::mullion || role == PieceRole::transom ||
           role == PieceRole::sash || role == PieceRole::adapter;
}

// Validation lets parts miss their extent by 0.5 mm; only an exact fit tiles the frame exactly.
bool partsFitExactly(const Field &field, double w, double h) {
    const auto *d = field.asDivision();
    if (!d) return true;
    // A vertical division shares out the width and passes the height on in full; a horizontal one
    // does the reverse.
    const bool vertical = d->axis() == SplitAxis::vertical;
    double sum = 0;
    for (const auto &part : d->parts()) {
        sum += part.size;
        if (!partsFitExactly(*part.field, vertical ? part.size : w, vertical ? h : part.size)) return false;
    }
    // Parts of 700 and 699.6 in a width of 1400 miss it by 0.4, which validation accepts but this
    // test does not, so such a design skips the area check.
    return std::abs(sum - (vertical ? w : h)) < 1e-9;
}

TEST(ConstructionProperty, SoundForDesignsMadeByTheEditOperations) {
    // A fixed seed, so repeated runs of the same build see the same designs.
    DesignMaker maker(20240611);
    int coupled = 0;
    int withThreshold = 0;
    int shutterOnly = 0;
    int collapsed = 0;
    int tiled = 0;
    for (int n = 0; n < 400; ++n) {
        const Design design = maker.next();
        // Puts the whole design into a failure message, so a failing case can be rebuilt without
        // replaying the generator.
        SCOPED_TRACE("design " + std::to_string(n) + ": " + design.toJson().dump());
        // Run at once so that c can be const. An exception is first recorded as a failure while
        // the trace above is in scope, then thrown on, as there is no construction to return.
        const auto c = [&design] {
            try {
                return Construction::of(design, SystemGeometry());
            } catch (const std::exception &e) {
                ADD_FAILURE() << "threw " << e.what();
                throw;
            }
        }();

        if (design.shutterOnly()) {
            ++shutterOnly;
            EXPECT_TRUE(c.leafLayouts().empty() && c.pieces().empty() && c.panes().empty() &&
                        c.dividers().empty() && c.adapterBoxes().empty() && c.adapterIds().empty());
        } else {
            const auto leaves = design.leaves();
            // Asserted because the loop indexes both lists with the leaf count.
            ASSERT_EQ(c.leafLayouts().size(), leaves.size());
            ASSERT_EQ(c.panes().size(), leaves.size());
            for (std::size_t i = 0; i < leaves.size(); ++i) {
                EXPECT_EQ(c.leafLayouts()[i].leaf->id(), leaves[i]->id());
                EXPECT_EQ(c.panes()[i].leafId, leaves[i]->id());
            }
        }

        double cellArea = 0;
        for (const auto &l : c.leafLayouts()) {
            EXPECT_TRUE(sound(l.cell, "cell"));
            EXPECT_TRUE(sound(l.light, "light"));
            if (l.sash) {
                EXPECT_TRUE(sound(*l.sash, "sash"));
            }
            EXPECT_TRUE(sound(l.glass, "glass"));
            // The comparison with exactly 0 works because a collapsed size is set to 0 and not
            // left as a small remainder.
            if (l.glass.w == 0 || l.glass.h == 0) ++collapsed;
            cellArea += l.cell.w * l.cell.h;
        }
        // The shutter-only test comes first, so the root is not dereferenced for a design without
        // leaves.
        if (!design.shutterOnly() && partsFitExactly(*design.root(), design.width(), design.height())) {
            // The cells tile the frame.
            ++tiled;
            // The tolerance scales with the area: 1000 × 1200 allows a difference of 1.2 mm².
            EXPECT_NEAR(cellArea, design.width() * design.height(), 1e-6 * design.width() * design.height());
        }
        for (const auto &d : c.dividers()) EXPECT_TRUE(sound(d.box, "divider"));
        for (const auto &b : c.adapterBoxes()) EXPECT_TRUE(sound(b, "adapter"));
        EXPECT_EQ(c.adapterIds().size(), c.adapterBoxes().size());
        for (const auto &id : c.adapterIds()) EXPECT_FALSE(id.empty());
        // Adds 1 when the design has at least one adapter, so it counts designs and not adapters.
        coupled += c.adapterCount() > 0;
        withThreshold += design.threshold();

        for (const auto &p : c.panes()) {
            EXPECT_TRUE(std::isfinite(p.width) && std::isfinite(p.height) && p.width >= 0 && p.height >= 0)
                << p.leafId << " " << p.width << " × " << p.height;
        }
        std::size_t reinforcedPieces = 0;
        std::size_t steel = 0;
        for (const auto &p : c.pieces()) {
            EXPECT_TRUE(std::isfinite(p.length) && p.length >= 0) << p.name << " " << p.length;
            EXPECT_TRUE(p.angle1 == 45 || p.angle1 == 90) << p.name;
            EXPECT_EQ(p.angle1, p.angle2) << p.name;
            // Counts the pieces that need steel and the steel itself in one pass. The totals must
            // match afterwards, which means one piece of steel for each reinforced piece.
            reinforcedPieces += reinforced(p.role);
            steel += p.role == PieceRole::reinforcement;
        }
        EXPECT_EQ(steel, reinforcedPieces);

        // Quantities cycle through 1 to 5.
        const auto variables = c.variables(n % 5 + 1);
        EXPECT_EQ(variables.size(), 21u);
        for (const auto &v : variables.entries()) {
            EXPECT_TRUE(std::isfinite(v.value) && v.value >= 0) << v.name << " " << v.value;
        }
    }
    // The generator reaches the cases that matter.
    EXPECT_GT(coupled, 30);
    EXPECT_GT(withThreshold, 10);
    // About 20 of the 400 designs are expected here, at a chance of 5 %, so the minimum leaves
    // wide room for chance.
    EXPECT_GT(shutterOnly, 5);
    EXPECT_GT(collapsed, 5);
    // Without this minimum the area check could be skipped for most designs and the test would
    // still pass.
    EXPECT_GT(tiled, 200);
}

} // namespace
} // namespace tesmaro
