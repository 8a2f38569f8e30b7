#include "engine/design_ops.h"

#include "engine/design_validation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace tesmaro {
namespace {

std::atomic<DesignOps::Clock> idClock{nullptr};
std::atomic<std::uint64_t> idSequence{0};

constexpr double minPartSize = 200;   // smallest part that setPartSize leaves
constexpr double minTopLight = 200;   // smallest top light of addTop
constexpr double minBelowTop = 300;   // smallest height left under a top light
// The most fields a split makes: as many as the widest frame holds at the smallest valid field.
constexpr int maxSplitCount = static_cast<int>(maxTotalWidth / minFieldSize);

std::int64_t systemMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string base36(std::int64_t value) {
    const bool negative = value < 0;
    // Magnitude as unsigned so that the smallest int64 does not overflow.
    auto magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits;
    do {
        digits.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % 36]);
        magnitude /= 36;
    } while (magnitude > 0);
    if (negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

using NodeEdit = std::function<FieldPtr(const FieldPtr &)>;

// Rebuilds the tree with every node of the id replaced by the edit's result (not searched further).
// Untouched subtrees are shared with the old tree.
FieldPtr replaceById(const FieldPtr &node, std::string_view id, const NodeEdit &edit) {
    if (node->id() == id) return edit(node);
    const auto *division = node->asDivision();
    if (!division) return node;
    std::vector<Part> parts;
    parts.reserve(division->parts().size());
    bool changed = false;
    for (const auto &part : division->parts()) {
        auto field = replaceById(part.field, id, edit);
        changed = changed || field != part.field;
        parts.push_back(Part{part.size, std::move(field)});
    }
    if (!changed) return node;
    return std::make_shared<const Division>(division->copyWith({.parts = std::move(parts)}));
}

Design withRoot(const Design &design, FieldPtr root) { return design.copyWith({.root = std::move(root)}); }

FieldPtr renumberNode(const FieldPtr &node, int &count) {
    if (const auto *leaf = node->asLeaf()) {
        auto id = "A" + std::to_string(++count);
        if (leaf->id() == id) return node;
        return std::make_shared<const Leaf>(std::move(id), leaf->opening(), leaf->fill(), leaf->panelModel(),
                                            leaf->glassId());
    }
    const auto *division = node->asDivision();
    std::vector<Part> parts;
    parts.reserve(division->parts().size());
    bool changed = false;
    for (const auto &part : division->parts()) {
        auto field = renumberNode(part.field, count);
        changed = changed || field != part.field;
        parts.push_back(Part{part.size, std::move(field)});
    }
    if (!changed) return node;
    return std::make_shared<const Division>(division->copyWith({.parts = std::move(parts)}));
}

// As validation counts it.
bool addsUp(double sum, double extent) { return sum - extent <= maxPartsGap && sum - extent >= -maxPartsGap; }

// Rescales a subtree from its old cell to its new one. A division whose extent along its axis
// changed (every division, with `roundAll`) scales its parts by new extent / old extent, rounded to
// whole millimetres keeping a total: the new extent itself when the parts added up to the old one,
// so that they add up again, otherwise their old sum times the factor. Each part then hands its new,
// rounded size down as the extent of its own children. Untouched subtrees are shared.
FieldPtr rescale(const FieldPtr &node, CellSize from, CellSize to, bool roundAll) {
    const auto *division = node->asDivision();
    if (!division) return node;
    const bool vertical = division->axis() == SplitAxis::vertical;
    const double oldExtent = vertical ? from.width : from.height;
    const double newExtent = vertical ? to.width : to.height;
    const auto &old = division->parts();
    std::vector<double> sizes;
    sizes.reserve(old.size());
    for (const auto &part : old) sizes.push_back(part.size);
    if (roundAll || newExtent != oldExtent) {
        const double factor = oldExtent != 0 ? newExtent / oldExtent : 1;
        double sum = 0;
        for (double &size : sizes) {
            sum += size;
            size *= factor;
        }
        sizes = DesignOps::roundKeepingTotal(sizes, addsUp(sum, oldExtent) ? newExtent : sum * factor);
    }
    std::vector<Part> parts;
    parts.reserve(sizes.size());
    bool changed = false;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto &part = old[i];
        const CellSize partFrom = vertical ? CellSize{part.size, from.height} : CellSize{from.width, part.size};
        const CellSize partTo = vertical ? CellSize{sizes[i], to.height} : CellSize{to.width, sizes[i]};
        auto field = rescale(part.field, partFrom, partTo, roundAll);
        changed = changed || field != part.field || sizes[i] != part.size;
        parts.push_back(Part{sizes[i], std::move(field)});
    }
    if (!changed) return node;
    return std::make_shared<const Division>(division->copyWith({.parts = std::move(parts)}));
}

// A part's subtree brought from its old size to its new one along the axis; across it nothing
// changes, so any equal extent serves for that side.
FieldPtr rescaleAlong(const FieldPtr &node, SplitAxis axis, double from, double to) {
    return axis == SplitAxis::vertical ? rescale(node, {from, 0}, {to, 0}, false)
                                       : rescale(node, {0, from}, {0, to}, false);
}

// Levels of the tree, the root being level 1.
int depthOf(const Field &node) {
    const auto *division = node.asDivision();
    if (!division) return 1;
    int deepest = 0;
    for (const auto &part : division->parts()) deepest = std::max(deepest, depthOf(*part.field));
    return deepest + 1;
}

bool partsAreLengths(const Field &node) {
    const auto *division = node.asDivision();
    if (!division) return true;
    return std::all_of(division->parts().begin(), division->parts().end(), [](const Part &part) {
        return isDesignLength(part.size) && partsAreLengths(*part.field);
    });
}

// What an operation can change of a design, within what `Design::fromJson` reads back.
bool readsBack(const Design &design) {
    return isDesignLength(design.width()) && isDesignLength(design.height()) && partsAreLengths(*design.root()) &&
           depthOf(*design.root()) <= maxDesignDepth;
}

// An edit is refused, giving the input itself, when it would make a design that could be saved but
// never loaded again.
Design unlessUnreadable(const Design &input, const Design &result) {
    return readsBack(result) || !readsBack(input) ? result : input;
}

bool findCell(const FieldPtr &node, std::string_view id, CellSize cell, CellSize &out) {
    if (node->id() == id) {
        out = cell;
        return true;
    }
    const auto *division = node->asDivision();
    if (!division) return false;
    for (const auto &part : division->parts()) {
        const auto partCell = division->axis() == SplitAxis::vertical ? CellSize{part.size, cell.height}
                                                                       : CellSize{cell.width, part.size};
        if (findCell(part.field, id, partCell, out)) return true;
    }
    return false;
}

std::optional<FieldParent> findParent(const FieldPtr &node, std::string_view id) {
    const auto *division = node->asDivision();
    if (!division) return std::nullopt;
    const auto &parts = division->parts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].field->id() == id) {
            return FieldParent{std::static_pointer_cast<const Division>(node), static_cast<int>(i)};
        }
        if (auto found = findParent(parts[i].field, id)) return found;
    }
    return std::nullopt;
}

bool validPartIndex(const Division &division, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < division.parts().size();
}

// Parts index and index + 1 both exist; counted unsigned, so that no index overflows.
bool validPair(const Division &division, int index) {
    return index >= 0 && static_cast<std::size_t>(index) + 1 < division.parts().size();
}

} // namespace

FieldPtr DesignOps::find(const FieldPtr &root, std::string_view id) {
    if (!root) return nullptr;
    if (root->id() == id) return root;
    if (const auto *division = root->asDivision()) {
        for (const auto &part : division->parts()) {
            if (auto found = find(part.field, id)) return found;
        }
    }
    return nullptr;
}

std::optional<FieldParent> DesignOps::parentOf(const Design &design, std::string_view id) {
    if (design.root()->id() == id) return std::nullopt;
    return findParent(design.root(), id);
}

std::optional<CellSize> DesignOps::sizeOf(const Design &design, std::string_view id) {
    CellSize cell;
    if (!findCell(design.root(), id, CellSize{design.width(), design.height()}, cell)) return std::nullopt;
    return cell;
}

Design DesignOps::setLeaf(const Design &design, std::string_view leafId, const LeafEdit &edit) {
    const auto node = find(design.root(), leafId);
    if (node && !node->isLeaf()) return design;
    return withRoot(design, replaceById(design.root(), leafId, [&](const FieldPtr &match) -> FieldPtr {
                        const auto *leaf = match->asLeaf();
                        if (!leaf) return match;
                        return std::make_shared<const Leaf>(edit(*leaf));
                    }));
}

Design DesignOps::setAdapter(const Design &design, std::string_view divisionId, bool adapter,
                             std::optional<int> passive) {
    return withRoot(design, replaceById(design.root(), divisionId, [&](const FieldPtr &match) -> FieldPtr {
                        const auto *division = match->asDivision();
                        if (!division) return match;
                        return std::make_shared<const Division>(
                            division->copyWith({.adapter = adapter, .passive = passive}));
                    }));
}

Design DesignOps::adapterPair(const Design &design, std::string_view divisionId, int index, int passive) {
    const auto node = find(design.root(), divisionId);
    const auto *found = node ? node->asDivision() : nullptr;
    if (!found || !validPair(*found, index)) return design;
    if (found->parts().size() == 2) return setAdapter(design, divisionId, true, passive);

    const auto pairId = newId("S");
    const auto root = replaceById(design.root(), divisionId, [&](const FieldPtr &match) -> FieldPtr {
        const auto *division = match->asDivision();
        if (!division || !validPair(*division, index)) return match;
        const auto &old = division->parts();
        const auto first = old.begin() + index;
        auto pair = std::make_shared<const Division>(pairId, division->axis(), std::vector<Part>{first, first + 2},
                                                     true, passive);
        std::vector<Part> parts{old.begin(), first};
        parts.push_back(Part{first->size + (first + 1)->size, std::move(pair)});
        parts.insert(parts.end(), first + 2, old.end());
        return std::make_shared<const Division>(division->copyWith({.parts = std::move(parts)}));
    });
    // The coupled pair is one level deeper than before.
    return unlessUnreadable(design, renumber(withRoot(design, root)));
}

Design DesignOps::split(const Design &design, std::string_view leafId, SplitAxis axis, int count) {
    const auto cell = sizeOf(design, leafId);
    if (!cell || count < 2 || count > maxSplitCount) return design;
    const auto node = find(design.root(), leafId);
    const auto *leaf = node->asLeaf();
    if (!leaf) return design;

    const auto sizes = equalParts(count, axis == SplitAxis::vertical ? cell->width : cell->height);
    std::vector<Part> parts;
    parts.reserve(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Only the first field keeps the opening; a field-specific glass is dropped.
        parts.push_back(Part{sizes[i], std::make_shared<const Leaf>(newId("L"), i == 0 ? leaf->opening() : Opening{Opening::fixed},
                                                                     leaf->fill(), leaf->panelModel())});
    }
    const FieldPtr division = std::make_shared<const Division>(newId("S"), axis, std::move(parts));
    const auto root = replaceById(design.root(), leafId,
                                  [&](const FieldPtr &match) { return match->isLeaf() ? division : match; });
    return unlessUnreadable(design, renumber(withRoot(design, root)));
}

Design DesignOps::merge(const Design &design, std::string_view leafId) {
    const auto parent = findParent(design.root(), leafId);
    if (!parent) return design;
    const auto &division = *parent->division;
    const auto &kept = division.parts()[static_cast<std::size_t>(parent->index)];
    // The kept part now fills the division's whole cell: when it is a division itself (the
    // configurator merges around a selected division too), its parts and everything nested along
    // the same axis are scaled to that cell, as a part-size change would, so that they still add up.
    const auto cell = sizeOf(design, division.id());
    FieldPtr survivor = kept.field;
    if (cell) {
        const bool vertical = division.axis() == SplitAxis::vertical;
        survivor = rescaleAlong(kept.field, division.axis(), kept.size, vertical ? cell->width : cell->height);
    }
    const auto root = replaceById(design.root(), division.id(), [&](const FieldPtr &) { return survivor; });
    return unlessUnreadable(design, renumber(withRoot(design, root)));
}

Design DesignOps::setPartSize(const Design &design, std::string_view divisionId, int index, double size) {
    if (!std::isfinite(size)) return design;
    const auto node = find(design.root(), divisionId);
    if (const auto *division = node ? node->asDivision() : nullptr; division && !validPartIndex(*division, index)) {
        return design;
    }
    const auto result = withRoot(design, replaceById(design.root(), divisionId, [&](const FieldPtr &match) -> FieldPtr {
        const auto *division = match->asDivision();
        if (!division || division->parts().size() < 2 || !validPartIndex(*division, index)) return match;
        auto parts = division->parts();
        const auto at = static_cast<std::size_t>(index);
        const auto neighbour = at + 1 < parts.size() ? at + 1 : at - 1;
        const double neighbourSize = parts[neighbour].size - (size - parts[at].size);
        if (size < minPartSize || neighbourSize < minPartSize) return match;
        // Both changed parts take their content along, so that what is inside them still adds up.
        const auto resized = [&](const Part &part, double newSize) {
            return Part{newSize, rescaleAlong(part.field, division->axis(), part.size, newSize)};
        };
        parts[at] = resized(parts[at], size);
        parts[neighbour] = resized(parts[neighbour], neighbourSize);
        return std::make_shared<const Division>(division->copyWith({.parts = std::move(parts)}));
    }));
    return unlessUnreadable(design, result);
}

Design DesignOps::resize(const Design &design, std::optional<double> width, std::optional<double> height) {
    const double newWidth = width.value_or(design.width());
    const double newHeight = height.value_or(design.height());
    if (design.width() == 0 || design.height() == 0) return design;
    // A window has a size above 0; one of 0 could never be scaled back.
    if (!(newWidth > 0 && newHeight > 0 && isDesignLength(newWidth) && isDesignLength(newHeight))) return design;
    auto root = rescale(design.root(), {design.width(), design.height()}, {newWidth, newHeight}, true);
    return unlessUnreadable(design, design.copyWith({.width = newWidth, .height = newHeight, .root = std::move(root)}));
}

Design DesignOps::addTop(const Design &design, double height) {
    const double frame = design.height();
    // Below 500 mm there is no top light of at least 200 over at least 300.
    if (!std::isfinite(height) || !std::isfinite(frame) || frame < minTopLight + minBelowTop) return design;
    const double top = std::clamp(height, minTopLight, frame - minBelowTop);
    const double rest = frame - top;
    // The old content now fills `rest`: its horizontal divisions are scaled so that they still add up.
    auto below = rescale(design.root(), {design.width(), frame}, {design.width(), rest}, false);
    std::vector<Part> parts{Part{top, std::make_shared<const Leaf>(newId("L"), Opening::fixed)},
                            Part{rest, std::move(below)}};
    const auto root = std::make_shared<const Division>(newId("S"), SplitAxis::horizontal, std::move(parts));
    // The old content is one level deeper than before.
    return unlessUnreadable(design, renumber(withRoot(design, root)));
}

Design DesignOps::renumber(const Design &design) {
    int count = 0;
    return withRoot(design, renumberNode(design.root(), count));
}

std::vector<double> DesignOps::roundKeepingTotal(const std::vector<double> &values, double total) {
    std::vector<double> rounded;
    rounded.reserve(values.size());
    double sum = 0;
    for (const double value : values) {
        rounded.push_back(std::round(value));
        sum += rounded.back();
    }
    if (!rounded.empty()) rounded.back() += std::round(total) - sum;
    return rounded;
}

std::vector<double> DesignOps::equalParts(int count, double extent) {
    if (count <= 0) return {};
    return roundKeepingTotal(std::vector<double>(static_cast<std::size_t>(count), extent / count), extent);
}

std::string DesignOps::newId(std::string_view prefix) {
    const auto clock = idClock.load();
    const auto micros = clock ? clock() : systemMicros();
    return std::string(prefix) + base36(micros) + std::to_string(idSequence.fetch_add(1));
}

void DesignOps::setClock(Clock clock) { idClock.store(clock); }

void DesignOps::setSequence(std::uint64_t next) { idSequence.store(next); }

} // namespace tesmaro
