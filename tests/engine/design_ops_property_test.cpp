// Every edit operation over random designs, with the arguments a configurator passes and with ones
// no operation applies to: nothing throws, every result saves and loads back as an equal design,
// parts keep adding up, and a design gains no problem but those its edit may bring.
#include "engine/construction.h"
#include "engine/design_ops.h"
#include "engine/design_validation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tesmaro {
namespace {

using ProblemKinds = std::set<std::string>;

// One edit as the chain made it, and what may come of it.
struct OpsEdit {
    std::string what;    // for the trace
    std::string op;      // the operation's name, for the coverage counts
    Design result;
    // Holds the part of a problem code before its first colon, as opsKindCounts cuts it.
    ProblemKinds mayAdd; // problem kinds that the edit itself may bring
    // Checked with isSameAs, which asks for more than an equal value.
    bool sameBack = false;  // arguments no edit applies to: the very input comes back
    bool equalBack = false; // ... an equal design comes back
};

// A seeded chain of edits, mostly of the kind a user makes, some with arguments out of every range.
class OpsChain {
public:
    // The same seed repeats the same run with the same standard library. What the distributions
    // make of the engine's numbers is not fixed by the standard, so another library can produce
    // other chains.
    explicit OpsChain(unsigned seed) : _rng(seed) {}

    // The chances apply one after the other: 5 % are a shutter alone, 40 % of the rest a single
    // leaf (38 % of all), and the remaining 57 % have two to four columns.
    Design start() {
        const double width = chance(0.2) ? real(300, 3200) : whole(300, 3200);
        const double height = whole(500, 2600);
        if (chance(0.05)) return Design::shutterAlone(Shutter(), width, height + 250);
        if (chance(0.4)) return Design::single(width, height, opening());
        std::vector<Opening> openings;
        for (int i = pick(2, 4); i > 0; --i) openings.push_back(opening());
        return Design::columns(openings, width, height);
    }

    // Lets the caller run a chain beyond its usual number of steps until a burst has finished.
    [[nodiscard]] bool bursting() const { return _burst > 0; }

    // Draws one edit and applies it to `d`, which stays as it is; only the random engine and the
    // burst counter move on. The design must have a leaf, because index() cannot draw from an
    // empty list.
    OpsEdit next(const Design &d) {
        if (_burst > 0) {
            // Top lights one above the other, on and on: the tree grows one level each time.
            --_burst;
            return {"addTop 250 (burst)", "addTop", DesignOps::addTop(d, 250), {"field_too_small"}};
        }
        // Takes effect from the next call; this one still draws an ordinary edit. A tree has at
        // least one level, so maxDesignDepth - 1 added levels reach the limit and the remaining
        // steps ask for more than it allows.
        if (chance(0.003)) _burst = maxDesignDepth + 4;

        const auto leaves = d.leaves();
        const auto divisions = divisionsOf(d.root());
        // Marks the edit as one with odd arguments. What that means differs by operation, so each
        // case below works out for itself whether the input must come back.
        const bool wild = chance(0.15);
        // Leaves are numbered "A1", "A2" and so on, so "Z9" matches none of them.
        const std::string leafId = wild && chance(0.3) ? "Z9" : leaves[index(leaves.size())]->id();
        // Points into the tree of `d` and is used only within this call.
        const Division *division = divisions.empty() ? nullptr : divisions[index(divisions.size())];
        // A design without divisions also ends up with "Z9", so the operations on divisions still
        // run and must cope with an unknown id.
        const std::string divisionId = division && !(wild && chance(0.3)) ? division->id() : "Z9";
        const bool unknownLeaf = leafId == "Z9";
        const bool unknownDivision = divisionId == "Z9";

        // Fourteen equal slots: split, resize and the options have two each, the other operations
        // one.
        switch (pick(0, 13)) {
        case 0: {
            const auto to = opening();
            const auto fill = chance(0.2) ? Fill::panel : Fill::glass;
            return {"setLeaf " + leafId + " " + std::string(to.name()), "setLeaf",
                    DesignOps::setLeaf(d, leafId, [&](const Leaf &l) { return l.copyWith({.opening = to, .fill = fill}); }),
                    {"field_too_small", "adapter_needs_two_sashes"}, false, unknownLeaf};
        }
        case 1: {
            const bool flag = chance(0.7);
            // Runs from -1 to 2 and so goes past both ends of a pair of sashes. No result is
            // demanded for that beyond the checks made on each edit.
            const auto passive = chance(0.5) ? std::optional<int>(pick(-1, 2)) : std::nullopt;
            return {"setAdapter " + divisionId, "setAdapter", DesignOps::setAdapter(d, divisionId, flag, passive),
                    {"field_too_small", "adapter_needs_two_sashes"}, false, unknownDivision};
        }
        case 2: {
            const int parts = division ? static_cast<int>(division->parts().size()) : 2;
            // The last index with a neighbour to its right is parts - 2. With three parts the
            // proper draws are 0 and 1, the wild ones -1 or 2 to 5. This needs divisions of at
            // least two parts, or the range would be empty.
            const int at = wild ? (chance(0.5) ? -1 : parts - 1 + pick(0, 3)) : pick(0, parts - 2);
            const bool refused = wild || unknownDivision;
            return {"adapterPair " + divisionId + " " + std::to_string(at), "adapterPair",
                    DesignOps::adapterPair(d, divisionId, at, pick(0, 1)),
                    {"field_too_small", "adapter_needs_two_sashes"}, refused, false};
        }
        case 3:
        case 4: {
            static constexpr int wildCounts[] = {-1, 0, 1, 25, 1000, INT_MAX};
            // All of the wild counts must be turned down, INT_MAX included, so the count has to be
            // judged before anything is built from it.
            const int count = wild ? wildCounts[index(std::size(wildCounts))] : pick(2, 4);
            const auto axis = chance(0.5) ? SplitAxis::vertical : SplitAxis::horizontal;
            return {"split " + leafId + " " + std::to_string(count), "split", DesignOps::split(d, leafId, axis, count),
                    {"field_too_small", "adapter_needs_two_sashes"}, wild || unknownLeaf, false};
        }
        case 5:
            // Nothing may be added: a merge must not raise the number of problems of any kind.
            return {"merge " + leafId, "merge", DesignOps::merge(d, leafId), {}, unknownLeaf, false};
        case 6: {
            // Removing a divider beside a division: that division takes its parent's place. The
            // root, or an unknown id, has no parent to take.
            const bool refused = unknownDivision || divisionId == d.root()->id();
            return {"merge " + divisionId, "mergeDivision", DesignOps::merge(d, divisionId), {}, refused, false};
        }
        case 7: {
            const int parts = division ? static_cast<int>(division->parts().size()) : 2;
            // A wild edit has a wrong index only half the time, but its size is wrong in each
            // case, so it must change nothing either way.
            const int at = wild && chance(0.5) ? (chance(0.5) ? -1 : parts) : pick(0, parts - 1);
            static constexpr double wildSizes[] = {199, -5, 1e6, std::numeric_limits<double>::quiet_NaN(),
                                                   std::numeric_limits<double>::infinity()};
            // Ordinary sizes start at 150, below the 199 that must leave the design equal. Such
            // draws carry no mark, so they are held only to the general checks.
            const double size = wild ? wildSizes[index(std::size(wildSizes))] : (chance(0.3) ? real(150, 1500) : whole(150, 1500));
            return {"setPartSize " + divisionId + " " + std::to_string(at) + " " + std::to_string(size), "setPartSize",
                    DesignOps::setPartSize(d, divisionId, at, size), {"field_too_small"}, false, wild || unknownDivision};
        }
        case 8:
        case 9: {
            static constexpr double wildSizes[] = {-500, 0, std::numeric_limits<double>::quiet_NaN(), 1e300, 100000.5};
            const double width = wild ? wildSizes[index(std::size(wildSizes))] : (chance(0.2) ? real(300, 3200) : whole(300, 3200));
            // The height may be good while the width is wild. The edit must then be refused as a
            // whole and not applied by half.
            const auto height = chance(0.5) ? std::optional<double>(whole(300, 2600)) : std::nullopt;
            return {"resize " + std::to_string(width), "resize", DesignOps::resize(d, width, height),
                    {"too_small", "too_large", "field_too_small"}, wild, false};
        }
        case 10: {
            // NaN answers false to each ordering comparison, so a check for "too small" alone
            // would let it through.
            const double h = wild ? std::numeric_limits<double>::quiet_NaN()
                                  : (chance(0.5) ? std::round(d.height() * 0.22) : whole(50, 2000));
            return {"addTop " + std::to_string(h), "addTop", DesignOps::addTop(d, h), {"field_too_small"}, wild, false};
        }
        case 11:
            // The leaves of a chain are already numbered in order, which is checked after each
            // step, so renumbering has nothing to change.
            return {"renumber", "renumber", DesignOps::renumber(d), {}, false, true};
        default:
            // Position options, as the configurator's side panel changes them.
            if (chance(0.4)) {
                return {"threshold", "options", d.copyWith({.threshold = !d.threshold()}), {"field_too_small"}};
            }
            if (chance(0.5)) {
                // A negative extension is held as none, so these draws cover extensions that are
                // set and ones that fall away.
                return {"shutter", "options",
                        d.copyWith({.shutter = Shutter().copyWith({.box = whole(150, 300)}), .extBottom = whole(-20, 60),
                                    .extTop = whole(0, 60), .extLeft = whole(-20, 60)}),
                        {"too_large"}};
            }
            return {"no shutter", "options", d.copyWith({.clearShutter = true}), {}};
        }
    }

private:
    // Walks the tree with a stack of its own. The pointers are borrowed from `root`, and their
    // order does not matter because the caller picks one at random.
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

    Opening opening() { return Opening::values()[index(Opening::count)]; }
    // Both ends are included, and `lo` must not exceed `hi`.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    // Needs a size of at least 1; 0 would ask for a number from 0 to -1.
    std::size_t index(std::size_t size) { return static_cast<std::size_t>(pick(0, static_cast<int>(size) - 1)); }
    double whole(int lo, int hi) { return pick(lo, hi); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(_rng); }

    std::mt19937 _rng;
    // Steps left in the running burst, 0 when there is none.
    int _burst = 0;
};

std::map<std::string, int> opsKindCounts(const std::vector<std::string> &codes) {
    std::map<std::string, int> counts;
    // "parts_do_not_add_up:S2" counts as "parts_do_not_add_up". A code without a colon is taken
    // whole, because substr stops at the end of the text.
    for (const auto &code : codes) ++counts[code.substr(0, code.find(':'))];
    return counts;
}

// A leaf is one level and a division of leaves two, the same way of counting as for
// maxDesignDepth.
int opsLevels(const Field &field) {
    const auto *d = field.asDivision();
    if (!d) return 1;
    int deepest = 0;
    for (const auto &part : d->parts()) deepest = std::max(deepest, opsLevels(*part.field));
    return deepest + 1;
}

// The result is saved and loaded again; now and then through its text, as the repository stores it.
void expectLoadsBackEqual(const Design &result, bool asText) {
    // Catching here turns a failed read into a recorded failure, so the caller can still report
    // the chain, the step and the edit.
    try {
        const auto loaded = Design::fromJson(asText ? Json::parse(result.toJson().dump()) : result.toJson());
        EXPECT_EQ(loaded, result) << "loaded back as " << loaded;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "saved but does not load: " << e.what();
    }
}

// Problems the edit may not bring must not grow in number; no division stops adding up.
void expectNoNewProblems(const std::vector<std::string> &before, const std::vector<std::string> &after,
                         const OpsEdit &edit) {
    // Counts are compared and not codes, because an edit can renumber the leaves and move a
    // problem to another id. Two small fields before and two others after pass; a third fails
    // unless the edit may bring that kind.
    const auto was = opsKindCounts(before);
    for (const auto &[kind, count] : opsKindCounts(after)) {
        if (edit.mayAdd.contains(kind)) continue;
        const auto old = was.find(kind);
        EXPECT_LE(count, old == was.end() ? 0 : old->second) << kind << " after " << ::testing::PrintToString(after);
    }
    // This kind is compared by its whole code. If one division were mended and another broken in
    // the same step, the count would stay equal and hide it.
    const std::set<std::string> earlier(before.begin(), before.end());
    for (const auto &code : after) {
        if (code.rfind("parts_do_not_add_up:", 0) == 0) {
            EXPECT_TRUE(earlier.contains(code)) << code;
        }
    }
}

// Leaves read "A1", "A2", ... in drawing order, and the lookups agree with the construction.
void expectLeavesFound(const Design &d, const Construction &c) {
    const auto leaves = d.leaves();
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const auto &id = leaves[i]->id();
        EXPECT_EQ(id, "A" + std::to_string(i + 1));
        EXPECT_EQ(DesignOps::find(d.root(), id), leaves[i]);
        const auto parent = DesignOps::parentOf(d, id);
        if (d.root()->isLeaf()) {
            EXPECT_FALSE(parent);
        } else {
            // ASSERT leaves only this function. The caller learns of it through HasFailure.
            ASSERT_TRUE(parent) << id;
            // Compares pointers, so the parent must hold this very node and not merely an equal
            // one.
            EXPECT_EQ(parent->division->parts()[static_cast<std::size_t>(parent->index)].field, leaves[i]);
        }
        // A shutter alone skips the comparison of sizes; its ids and parents have been checked by
        // now.
        if (d.shutterOnly()) continue;
        const auto cell = DesignOps::sizeOf(d, id);
        ASSERT_TRUE(cell);
        // The layouts must be in the order of leaves(), as both are read with the same index. The
        // tolerance allows for two calculations that round differently.
        EXPECT_NEAR(cell->width, c.leafLayouts()[i].cell.w, 1e-6) << id;
        EXPECT_NEAR(cell->height, c.leafLayouts()[i].cell.h, 1e-6) << id;
    }
}

TEST(DesignOpsProperty, EveryEditKeepsADesignSoundAndLoadable) {
    // Changing the seed, or adding or reordering a draw, changes the chains that follow, and with
    // them the counts checked at the end.
    OpsChain chain(20250612);
    std::map<std::string, int> applied;
    int refusedAsked = 0;
    int deepest = 0;
    int validResults = 0;
    int steps = 0;
    for (int n = 0; n < 120; ++n) {
        Design d = chain.start();
        auto problems = validateDesign(d);
        // At least 120 * 20 = 2400 steps in all, plus those a burst needs to finish.
        for (int step = 0; step < 20 || chain.bursting(); ++step, ++steps) {
            const Design input = d;
            // Only a placeholder: the edit is made inside the try block but used after it, and a
            // Design has to be given.
            OpsEdit edit{"", "", input, {}};
            try {
                edit = chain.next(input);
            } catch (const std::exception &e) {
                ADD_FAILURE() << "threw " << e.what() << " on " << input;
                return;
            }
            if (edit.sameBack) {
                EXPECT_TRUE(edit.result.isSameAs(input)) << edit.result;
            }
            if (edit.equalBack) {
                EXPECT_EQ(edit.result, input);
            }
            const bool validBefore = problems.empty();
            refusedAsked += edit.sameBack || edit.equalBack;
            // Counts only edits that changed something. That is why "renumber", which must change
            // nothing, is missing from the list at the end.
            if (!(edit.result == input)) ++applied[edit.op];

            // Built once and used twice, for the validation and for the sizes of the leaves.
            const auto construction = Construction::of(edit.result, SystemGeometry());
            auto after = validateDesign(construction);
            expectLoadsBackEqual(edit.result, steps % 8 == 0);
            expectNoNewProblems(problems, after, edit);
            expectLeavesFound(edit.result, construction);
            if (edit.op == "mergeDivision" && validBefore) {
                EXPECT_TRUE(after.empty()) << ::testing::PrintToString(after);
            }
            if (::testing::Test::HasFailure()) {
                // One broken design tells enough.
                ADD_FAILURE() << "chain " << n << " step " << step << ": " << edit.what << " on " << input;
                return;
            }

            deepest = std::max(deepest, opsLevels(*edit.result.root()));
            validResults += after.empty();
            // The problems must move on together with the design, or the next edit would be blamed
            // for this one's. `after` is empty or unspecified from here on, so the count above has
            // to come first.
            problems = std::move(after);
            d = edit.result;
        }
    }
    // The chain reaches what matters: every operation applied, refusals, the deepest readable tree.
    for (const char *op : {"setLeaf", "setAdapter", "adapterPair", "split", "merge", "mergeDivision", "setPartSize",
                           "resize", "addTop", "options"}) {
        // An operation that was never applied has no entry, and the lookup then gives 0 and fails.
        EXPECT_GT(applied[op], 20) << op;
    }
    EXPECT_GT(refusedAsked, 200);
    // Equality checks both sides: no edit goes beyond the limit, and some burst really gets there.
    EXPECT_EQ(deepest, maxDesignDepth);
    EXPECT_GT(validResults, 800);
}

} // namespace
} // namespace tesmaro
